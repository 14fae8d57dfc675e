#pragma once

#include "execution/ICommandBindings.h"
#include "macros/CommandBinding.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>

// The command bindings of every controller, under their ids; the manager
// owns them. They are stored in the table "macrocalls".
//
// Placeholder until the macro subsystem is built: it loads, stores and
// deletes the bindings (the executive nodes keep their heads' activation and
// deactivation bindings here), but programs do not match them yet: every
// program line is sent as written. Pointers to held bindings are valid
// until the next load or the removal of that id.
class CommandBindingManager : public QObject, public ICommandBindings
{
    Q_OBJECT
public:
    explicit CommandBindingManager(QObject *parent = nullptr);
    ~CommandBindingManager() override;

    // The application's manager; null without one.
    static CommandBindingManager *instance();

    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner,
                                       QObject *runContext) override
    {
        Q_UNUSED(line)
        Q_UNUSED(owner)
        Q_UNUSED(runContext)
        return {};
    }

    // Takes ownership; replaces (and deletes) a held binding of the same id.
    void addBinding(CommandBinding *binding);
    CommandBinding *binding(const QUuid &id) const { return m_bindings.value(id); }
    // The first binding in id order with that row id; null for none.
    CommandBinding *bindingByBaseId(int baseId) const;
    // Whether any binding's command is exactly the text (case-sensitive).
    bool hasCommand(const QString &command) const;
    const QMap<QUuid, CommandBinding *> &bindings() const { return m_bindings; }

    // Deletes each binding's row and the binding (ids in QUuid text form).
    void deleteBindings(const QStringList &ids);
    // Stores every binding for the current controller: a stored one is
    // updated, a new one inserted (and given its row id).
    void saveBindings();

public slots:
    // Replaces every binding by the rows of "macrocalls".
    void loadBindings();

signals:
    void bindingsLoaded();

private:
    void clear();

    QMap<QUuid, CommandBinding *> m_bindings;
};
