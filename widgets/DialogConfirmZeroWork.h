#pragma once

#include <QMessageBox>

// The question that guards every zeroing of work coordinates while the
// setting "confirmZeroWork" is on: "Do you really want to zero work
// coordinate %1?" with the axes named, Yes then No. Only No refuses (Escape
// answers No), so a closed box that gave no answer is no refusal.
class DialogConfirmZeroWork : public QMessageBox
{
    Q_OBJECT
public:
    explicit DialogConfirmZeroWork(const QString &text, QWidget *parent = nullptr);

    // Whether the zeroing may go on: at once when the setting is off,
    // otherwise after the question, run modally without a parent.
    static bool confirm(const QString &text);
};
