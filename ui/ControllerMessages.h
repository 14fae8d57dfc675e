#pragma once

#include "core/Error.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class IControlFunctions;
class QMessageBox;
class QWidget;

// The board's alarms and errors as the operator sees them, each answer a box
// of its own, window-modal over the main window (over the controller
// properties dialog while that is on screen).
//
// - "ALARM:" answers: one box each with the buttons of its code
//   (alarmMessageButtons). Home and Reset act on the machine, so only a click
//   or their Alt letter presses them; Escape and the close button dismiss
//   the box with no button, and only keys pressed after it opened answer
//   (motion_question::prepare).
// - "error:" answers of a known code: a box, unless that code's box is still
//   open; an unknown code always gets one.
// - a firmware older than the program supports: "Attention!" with "Exit",
//   which quits the application when the box closes.
// boxOpened hands out every box as it opens.
class ControllerMessages : public QObject
{
    Q_OBJECT
public:
    ControllerMessages(QWidget *window, IControlFunctions *functions, QObject *parent = nullptr);

    void onResponseError(const error::Error &error);
    QMessageBox *showAlarmMessage(int code);
    // Null when that code's box is open already.
    QMessageBox *showErrorMessage(int code);
    bool isErrorShown(int code) const { return m_shownErrors.value(code, false); }
    void showBadFirmware(int major, int minor, int micro);

signals:
    void boxOpened(QMessageBox *box);

private:
    QWidget *messageParent();
    QMessageBox *openBox(QMessageBox *box);

    QPointer<QWidget> m_window;
    IControlFunctions *m_functions;
    QMap<int, bool> m_shownErrors;
};
