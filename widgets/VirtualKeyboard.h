#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWidget>
#include <QRect>
#include <QSize>

namespace software_keyboard {

// The on-screen keyboard of touch panels. Qt's virtual keyboard input method
// (selected before the application exists, setVirtualKeyboardImModule) does
// the typing; this object shows its panel in a frameless, always-on-top
// window of its own, sized for the active layout and placed beside the
// focused field without covering it.
//
// It comes up only for a field focused by touch: when the last mouse press
// anywhere came from a real mouse it stays hidden. A press on any widget
// outside the keyboard while it shows hides it on the next event-loop turn,
// after the press has been delivered.
//
// A child of the application and an event filter on it; consumes nothing.
class VirtualKeyboard : public QObject
{
    Q_OBJECT
public:
    explicit VirtualKeyboard(QObject *parent = nullptr);
    ~VirtualKeyboard() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Follows the input method's visibility: shows the keyboard (sized and
    // placed) when a field wants it after a touch, hides it otherwise.
    void toggleKeyboard();
    void updatePosition();
    void show();
    void hide();

    QQuickWidget *keyboardWidget() const { return m_keyboardWidget; }
    QObject *keyboardItem() const { return m_keyboardItem; }
    QObject *keyboardStyle() const { return m_keyboardStyle; }
    // The window's size for the active layout; (-1, -1) until the panel has loaded.
    QSize designSize() const { return m_designSize; }
    bool lastPressFromMouse() const { return m_lastPressFromMouse; }

    // Window size by the keyboard's "layoutType": "digits" 300 x 300,
    // "numbers" 550 x 300, any other 700 x 250.
    static QSize designSizeFor(const QString &layoutType);

    // Where a keyboard of the size goes for a focused field: beside it, the
    // preferred side first (above a text editor's cursor line, below any other
    // field), else at the bottom or the top of the available area, always
    // inside that area. Rectangles in screen coordinates.
    static QPoint placement(const QRect &focus, const QRect &available, const QSize &size, bool textEditor);

public slots:
    // Takes the design size of the active layout and hands it to the style.
    void updateSize();

private:
    void onStatusChanged(int status);
    void hideOnTouchOutside(QObject *receiver);

    QPointer<QQuickWidget> m_keyboardWidget;
    QPointer<QObject> m_keyboardItem;
    QPointer<QObject> m_keyboardStyle;
    QSize m_designSize{-1, -1};
    bool m_lastPressFromMouse = false;
};

} // namespace software_keyboard
