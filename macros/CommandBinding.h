#pragma once

#include <QDebug>
#include <QList>
#include <QString>
#include <QUuid>

// A command word of G-code programs (M6, a head's activation command) bound
// to an ordered list of macros: a running program's line that holds the
// word is replaced by those macros' scripts. A plain value; the manager
// owns the bindings it holds.
class CommandBinding
{
public:
    // A fresh random id, every other field at its default.
    CommandBinding();
    CommandBinding(const QUuid &id, int baseId, int index, const QString &command, const QList<QUuid> &macros,
                   bool enabled, bool global, int controllerId);

    QUuid id() const { return m_id; }
    void setId(const QUuid &id) { m_id = id; }
    // Row id in "macrocalls"; 0 = not stored yet.
    int baseId() const { return m_baseId; }
    void setBaseId(int baseId) { m_baseId = baseId; }
    // Row on the "Macro calls" page.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // A regular expression as the user typed it: never escaped, so "M0?6"
    // finds M6 and M06.
    QString command() const { return m_command; }
    void setCommand(const QString &command) { m_command = command; }
    QList<QUuid> macros() const { return m_macros; }
    void setMacros(const QList<QUuid> &macros) { m_macros = macros; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isGlobal() const { return m_global; }
    void setGlobal(bool global) { m_global = global; }
    int controllerId() const { return m_controllerId; }
    void setControllerId(int controllerId) { m_controllerId = controllerId; }

private:
    QUuid m_id;
    int m_baseId = 0;
    int m_index = 0;
    QString m_command;
    QList<QUuid> m_macros;
    bool m_enabled = true;
    bool m_global = true;
    int m_controllerId = 0;
};

// Braced ids joined by "," without blanks.
QString uuidListToString(const QList<QUuid> &ids);
// Split at ",", empty parts skipped; a part that is no id gives the null id.
QList<QUuid> uuidListFromString(const QString &text);
bool bindingIndexLess(const CommandBinding *a, const CommandBinding *b);
// "CommandBinding{id:%1, command:%2, macros:%3, enabled:%4}".
QDebug operator<<(QDebug debug, const CommandBinding &binding);

class SettingsBase;

// The rows of "macrocalls", one per binding. The readers' bindings belong
// to the caller. A global binding (controller id 0) is inserted with
// controller_id NULL; another with the controller id passed, not its own;
// an update changes command, index, macros and enabled only.
QList<CommandBinding *> readMacroCalls();
void writeMacroCall(CommandBinding *binding, int controllerId, SettingsBase *db = nullptr);
void deleteMacroCallRow(int rowId);
