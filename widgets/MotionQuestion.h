#pragma once

#include <QMessageBox>

class QAbstractButton;
class QDialog;

// The one behaviour of every question whose answer may move the machine
// (start a run or a probe, move to a line, home and resume an interrupted
// run, go on past a limit, a pause or a tool change, zero a work offset the
// next run starts from, the alarm box's Home):
// - its safe answer, the one that keeps the machine still (Cancel, else No,
//   else Abort; a "Close" button is added to a box that has none of them),
//   is the default button, the escape button and holds the focus (the
//   other buttons take none, by Tab or by a click), so Return, Space,
//   Escape and the window's close button all give it;
// - a button's letter answers only with Alt: a plain letter (the operator
//   typing on, meant for a field the box took the keyboard from) does
//   nothing, where a message box would press the button of that letter;
// - only a key pressed after the box appeared answers it (FreshKeysOnly):
//   the key that asked, held on, a key still held from an earlier question
//   and every auto-repeat are ignored.
// The other answers take a click, or Alt and the button's letter.
// The caller's text names what will run. FileDialog::askBeforeMotion asks
// such a question of the widgets, AUserInterface::askBeforeMotion of code
// without widgets; both end here.
namespace motion_question {

// The box's button that keeps the machine still; null when it has none.
QAbstractButton *safeButton(QMessageBox *box);

// Makes the box such a question; call it after its buttons are added and
// right before it is shown: the keys down at this moment are the ones it
// ignores until they come up and go down again. The guards live as long as
// the box. The caller may name the button that keeps the machine still
// (one of the box's own, such as an alarm box's Ok that only dismisses it);
// without one it is safeButton's, else a "Close" button (reject role) made
// here. Returns that button.
QAbstractButton *prepare(QMessageBox *box, QAbstractButton *safe = nullptr);

// A form whose button moves the machine (a move to typed coordinates, a
// trace, a calibration move): Return, in a field or anywhere, presses no
// button. None of the form's own push buttons is a default or auto-default
// one, at every show too (a button box makes its first accept button the
// default when it is shown); a click, or Space on the focused button,
// still presses it. Call it once, from the form's constructor.
void keepFormFromDefault(QDialog *form);

} // namespace motion_question
