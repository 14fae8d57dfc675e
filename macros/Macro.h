#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

// One macro: a named script identified by its QUuid, stored in the "macros"
// table under its row id (base id, 0 while not stored). A macro belongs to
// one controller, or to none (global, controller id 0). Hidden macros get no
// button; the working heads' activation and deactivation macros are hidden
// user macros of their controller.
//
// Placeholder of the macro record until the macro subsystem is built: the
// fields the executive nodes, the task programs and the main executor use.
class Macro : public QObject
{
    Q_OBJECT
public:
    Macro() = default;
    Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
          const QString &script);
    Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
          const QString &script, bool hidden, bool global, bool show, int controllerId);

    QUuid id() const { return m_id; }
    void setId(const QUuid &id) { m_id = id; }
    int baseId() const { return m_baseId; }
    void setBaseId(int id) { m_baseId = id; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString script() const { return m_script; }
    void setScript(const QString &script) { m_script = script; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool isGlobal() const { return m_global; }
    void setGlobal(bool global) { m_global = global; }
    int controllerId() const { return m_controllerId; }
    void setControllerId(int id) { m_controllerId = id; }
    bool isShown() const { return m_show; }
    void setShown(bool show) { m_show = show; }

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
    bool m_show = true;
};

// The object type of every macro the program holds. The hot key it adds
// belongs to the input devices, which are not built on it yet.
class MacroAction : public Macro
{
    Q_OBJECT
public:
    using Macro::Macro;
};
