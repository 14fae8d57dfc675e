#pragma once

#include <QDebug>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

// One macro: a named script that the operator or the program runs against
// the controller. Its id is unique over the user, probe and tool-change
// tables; the base id is its row id in its table, 0 until it is stored (the
// next write then inserts). Objects are never copied: code that must outlive
// a reload of the manager keeps the id and looks the macro up again.
//
// The dynamic property "user_macro" (bool) marks a user macro; the manager
// sets it, it is no field of the record.
class Macro : public QObject
{
    Q_OBJECT
public:
    Macro();
    Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
          const QString &script);
    Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
          const QString &script, bool hidden, bool global, bool shown, int controllerId);
    ~Macro() override;

    QUuid id() const { return m_id; }
    void setId(const QUuid &id) { m_id = id; }
    int baseId() const { return m_baseId; }
    void setBaseId(int baseId) { m_baseId = baseId; }
    // Order key of the macro lists (ascending); probe and tool-change macros
    // get -1 when loaded, so they come first.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString script() const { return m_script; }
    void setScript(const QString &script) { m_script = script; }
    // No button on the macro panel, no row on the user macros page.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    // Belongs to no controller.
    bool isGlobal() const { return m_global; }
    void setGlobal(bool global) { m_global = global; }
    // Row id of the owning controller; 0 = any controller.
    int controllerId() const { return m_controllerId; }
    void setControllerId(int controllerId) { m_controllerId = controllerId; }
    // The macro panel shows a button only for a shown macro that is not hidden.
    bool isShown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }
    // Built at run time, never stored; only such macros are removed by
    // MacroManager::removeTemporaryMacro.
    bool isTemporary() const { return m_temporary; }
    void setTemporary(bool temporary) { m_temporary = temporary; }

    // Whether the manager marked it as one of the user macros.
    bool isUserMacro() const;

    // How a run of it is framed (MacroProgram). A user's macro runs as
    // written: it may change the board's modes on purpose. The library's
    // macros move in machine millimetres whatever the board was left in, so
    // their runs read the board's modes, run in G21 and give the modes back
    // (Millimetres); those that move tools in or out of the spindle also need
    // the tool in the spindle known first and decide it when they end
    // (ToolMacro), and the tool changes proper put in the requested tool
    // (ToolChange). A copy made to run one (a panel's) takes its frame.
    enum class RunFrame { None, Millimetres, ToolMacro, ToolChange };
    RunFrame runFrame() const { return m_runFrame; }
    void setRunFrame(RunFrame frame) { m_runFrame = frame; }

private:
    QUuid m_id;
    int m_baseId = 0;
    int m_index = 0;
    QString m_name;
    QString m_description;
    QString m_script;
    bool m_hidden = false;
    bool m_global = true;
    int m_controllerId = 0;
    bool m_shown = true;
    bool m_temporary = false;
    RunFrame m_runFrame = RunFrame::None;
};

// "Macro{id:%1, index:%2, name:%3, description:%4, script:%5, hidden:%6}".
QDebug operator<<(QDebug debug, const Macro &macro);

// The single keys of a hot-key text: split at "," and "|", empty parts
// dropped, white space reduced, double quotes removed, in order.
QStringList splitHotKeys(const QString &text);

// A macro with a keyboard hot key. Every macro object the program makes is
// one, so code that holds a Macro may cast to it.
class MacroAction : public Macro
{
    Q_OBJECT
public:
    MacroAction() = default;
    MacroAction(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
                const QString &script, const QKeySequence &hotKey = QKeySequence());
    MacroAction(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
                const QString &script, bool hidden, bool global, bool shown, int controllerId,
                const QKeySequence &hotKey = QKeySequence());

    QKeySequence hotKey() const { return m_hotKey; }
    void setHotKey(const QKeySequence &hotKey) { m_hotKey = hotKey; }

    // The button tool tip: the description, then the hot key in parentheses
    // when both are there; otherwise whichever of them is not empty.
    QString toolTipText() const;
    // The first key of the text that is also one of this macro's hot keys;
    // empty when none is.
    QString conflictingKey(const QString &keys) const;

signals:
    // Asks for this macro to be run (an input device's button bound to it);
    // the argument is the id in braced text form.
    void executeMacro(QString id);

private:
    QKeySequence m_hotKey;
};

// The hot key of a macro object (every held macro is a MacroAction); empty
// for a plain Macro.
QKeySequence macroHotKey(const Macro *macro);
