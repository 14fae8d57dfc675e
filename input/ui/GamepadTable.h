#pragma once

#include "input/Gamepad.h"

#include <QMap>
#include <QPointer>
#include <QTableWidget>

class QComboBox;

namespace hotkey {
class Action;
}

// The bindings of one gamepad: a row per signal (in the reverse of the
// gamepad's signal list) with its name and a combo box of the choices:
// "-", the hot-key actions a gamepad may start (in id order), and
// "Macro "name"" per user macro. A choice changes the gamepad's binding at
// once; it acts from the next binding and is stored only by Apply. The
// combo boxes ignore the mouse wheel. The user macros are taken anew each
// time the rows are built, so a reload of the macros leaves no stale ones.
class GamepadTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit GamepadTable(QWidget *parent = nullptr);

    // The action ids offered, "-" (0) first.
    static const QList<int> &allowedActions();

    // None clears the rows.
    void setGamepad(Gamepad *gamepad);
    Gamepad *gamepad() const { return m_gamepad; }
    QComboBox *comboAt(int row) const;
    // The row of the signal; -1 when there is none.
    int rowOf(int signal) const;

public slots:
    // Selects the signal's row and scrolls to it.
    void highlightCell(Gamepad::Signals signal);

private:
    void fillRows();
    void showBindings();
    QComboBox *createActionCombo(int signal);

    QMap<int, hotkey::Action *> m_actions;
    QPointer<Gamepad> m_gamepad;
};
