/*
 * Shows a gamepad's signals with a combo box each and writes every choice straight to the
 * gamepad's bindings. Setting a gamepad rebuilds the rows and then selects the current bindings in
 * them. Each name item keeps its signal id under Qt::UserRole, and lookups go by that id because
 * row numbers run against the signal order.
 */
#include "input/ui/GamepadTable.h"

#include "core/ObjectHelpers.h"
#include "input/Actions.h"
#include "input/MacroLinks.h"

#include <QComboBox>
#include <QHeaderView>

GamepadTable::GamepadTable(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->setStretchLastSection(true);
    setColumnCount(2);
    setHorizontalHeaderLabels({tr("Button"), tr("Action")});
    // The action map is taken once, at construction. Without a registry it stays empty, and the
    // combo boxes offer only "-" and the user macros.
    if (hotkey::Actions *registry = hotkey::Actions::instance())
        m_actions = registry->actions();
}

const QList<int> &GamepadTable::allowedActions()
{
    using hotkey::HotKeys;
    // For the combo boxes only membership counts; their order comes from the keys of m_actions.
    static const QList<int> allowed{
        HotKeys::EMPTY,           HotKeys::JOG_FEED_XY_NEXT,  HotKeys::JOG_FEED_XY_PREV,    HotKeys::JOG_FEED_Z_NEXT,
        HotKeys::JOG_FEED_Z_PREV, HotKeys::JOG_STEP_NEXT,     HotKeys::JOG_STEP_PREV,       HotKeys::JOG_STOP,
        HotKeys::JOG_X_LEFT,      HotKeys::JOG_X_RIGHT,       HotKeys::JOG_Y_BACK,          HotKeys::JOG_Y_AHEAD,
        HotKeys::JOG_Z_DOWN,      HotKeys::JOG_Z_UP,          HotKeys::JOG_A_BACK,          HotKeys::JOG_A_AHEAD,
        HotKeys::JOG_XY_WORK_ZERO, HotKeys::FEED_PLUS,        HotKeys::FEED_MINUS,          HotKeys::SPINDLE_ON_OFF,
        HotKeys::SPINDLE_SLOW_DOWN, HotKeys::SPINDLE_SPEED_UP, HotKeys::GCODE_SEND_PAUSE,   HotKeys::GCODE_ABORT,
        HotKeys::GCODE_SAFE_POSITION, HotKeys::GCODE_ZERO_XY, HotKeys::GCODE_ZERO_Z,        HotKeys::GCODE_PROBE_Z,
        HotKeys::W_HOME,          HotKeys::M_HOME};
    return allowed;
}

void GamepadTable::setGamepad(Gamepad *gamepad)
{
    m_gamepad = gamepad;
    fillRows();
    showBindings();
}

QComboBox *GamepadTable::comboAt(int row) const
{
    return qobject_cast<QComboBox *>(cellWidget(row, 1));
}

int GamepadTable::rowOf(int signal) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row, 0) && item(row, 0)->data(Qt::UserRole).toInt() == signal)
            return row;
    }
    return -1;
}

void GamepadTable::fillRows()
{
    // Dropping the rows also deletes their combo boxes, and with them the connections that write
    // bindings.
    setRowCount(0);
    if (!m_gamepad)
        return;
    for (const Gamepad::SignalEntry &entry : m_gamepad->signalEntries()) {
        insertRow(0);
        auto *name = new QTableWidgetItem(entry.name);
        name->setData(Qt::UserRole, int(entry.id));
        setItem(0, 0, name);
        setCellWidget(0, 1, createActionCombo(entry.id));
    }
    resizeColumnsToContents();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
}

QComboBox *GamepadTable::createActionCombo(int signal)
{
    auto *combo = new QComboBox(this);
    combo->addItem(QStringLiteral("-"), 0);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (allowedActions().contains(it.key()) && it.value())
            combo->addItem(it.value()->name(), it.key());
    }
    for (const macro_links::MacroChoice &macro : macro_links::userMacros())
        combo->addItem(tr("Macro \"%1\"").arg(macro.name), macro.id);
    // Connected only after the items are in: the first item added to an empty combo box becomes
    // current and emits currentIndexChanged, which would overwrite the binding with 0. The lambda
    // reads m_gamepad when a choice is made, so a gamepad destroyed meanwhile is skipped.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo, signal]() {
        if (m_gamepad)
            m_gamepad->setBinding(signal, combo->currentData(Qt::UserRole));
    });
    blockWheelEvents({combo});
    return combo;
}

void GamepadTable::showBindings()
{
    if (!m_gamepad || !m_gamepad->gamepadActions())
        return;
    // A copy, because setCurrentIndex below triggers the combo box's handler, which writes the
    // shown value back to the gamepad while this loop is still reading.
    const QMap<int, QVariant> bindings = m_gamepad->gamepadActions()->bindings();
    for (int row = 0; row < rowCount(); ++row) {
        QComboBox *combo = comboAt(row);
        const QVariant binding = bindings.value(item(row, 0)->data(Qt::UserRole).toInt());
        // A macro's id comes back from the database as its braced text.
        const QUuid macro = GamepadAction::macroIdOf(binding);
        // Macro items hold the id itself, so a macro binding is searched by its parsed id, not by
        // the stored text. A null id means the binding is no macro and is searched as it is.
        const int index = macro.isNull()
            ? combo->findData(binding, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)
            : combo->findData(macro, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A binding that is not among the choices leaves the combo box on "-" and, as no index
        // changes, stays untouched in the gamepad.
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
}

// A signal without a row leaves the current selection as it was.
void GamepadTable::highlightCell(Gamepad::Signals signal)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row, 0)->data(Qt::UserRole).toInt() == int(signal)) {
            setCurrentCell(row, 0);
            scrollToItem(item(row, 0), QAbstractItemView::EnsureVisible);
        }
    }
}
