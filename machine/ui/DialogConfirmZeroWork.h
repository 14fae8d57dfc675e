#pragma once

#include <QMessageBox>

// The question that guards every zeroing of work coordinates while the
// setting "confirmZeroWork" is on: "Do you really want to zero work
// coordinate %1?" with the axes named, Yes then No. The next run starts from
// the zero it writes, so it is asked as every question in front of motion
// (motion_question::prepare): No is the default, the escape button and has
// the focus, a plain letter answers nothing and a key held from before it
// opened (the hot key that asked) never answers it. Only Yes zeroes.
class DialogConfirmZeroWork : public QMessageBox
{
    Q_OBJECT
public:
    explicit DialogConfirmZeroWork(const QString &text, QWidget *parent = nullptr);

    // Runs the question modally; whether it was answered Yes.
    static bool ask(const QString &text, QWidget *parent = nullptr);
    // Whether the zeroing may go on: at once when the setting is off,
    // otherwise after the question, run modally without a parent.
    static bool confirm(const QString &text);
};
