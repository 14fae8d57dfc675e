#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// A command binding: a G-code command word of a program (such as M6) tied to
// the macros that run in its place. Identified by its QUuid; base id is its
// row in "macrocalls" (0 while not stored). A binding belongs to one
// controller, or to none (global, controller id 0).
class CommandBinding
{
public:
    // A fresh random id, base id 0, index 0, enabled and global, no command
    // and no macros.
    CommandBinding();
    CommandBinding(const QUuid &id, int baseId, int index, const QString &command, const QList<QUuid> &macros,
                   bool enabled, bool global, int controllerId);

    QUuid id() const { return m_id; }
    void setId(const QUuid &id) { m_id = id; }
    int baseId() const { return m_baseId; }
    void setBaseId(int id) { m_baseId = id; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    QString command() const { return m_command; }
    void setCommand(const QString &command) { m_command = command; }
    QList<QUuid> macros() const { return m_macros; }
    void setMacros(const QList<QUuid> &macros) { m_macros = macros; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isGlobal() const { return m_global; }
    void setGlobal(bool global) { m_global = global; }
    int controllerId() const { return m_controllerId; }
    void setControllerId(int id) { m_controllerId = id; }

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

// The ids in braced text form joined by "," without blanks.
QString uuidListToString(const QList<QUuid> &ids);
// Empty parts skipped; a part that is no id gives the null id.
QList<QUuid> uuidListFromString(const QString &text);
