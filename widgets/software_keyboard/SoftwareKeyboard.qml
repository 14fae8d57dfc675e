import QtQuick 2.0
import QtQuick.VirtualKeyboard 2.1
import QtQuick.VirtualKeyboard.Settings 2.1

// The keyboard panel shown in the program's own frameless window; the window
// follows the panel's size.
Item {
    id: root
    width: inputPanel.width
    height: inputPanel.height

    Component.onCompleted: {
        VirtualKeyboardSettings.activeLocales = ["en_US", "ru_RU"]
    }

    InputPanel {
        id: inputPanel
        anchors.fill: parent
        visible: true
    }
}
