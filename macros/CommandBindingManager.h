#pragma once

#include "execution/ICommandBindings.h"
#include "macros/CommandBinding.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

// Every command binding of all controllers, read from "macrocalls", with
// one compiled pattern per binding that has a command, kept in step with
// the bindings (rebuilt on every change, never while lines are matched).
//
// The pattern of a command c is "(\b|L)(c)(\b|T)": L is \D when c starts
// with a digit, else \d; T is \D when c ends with a digit, else \d; the
// command is not escaped, the search ignores case. So M6 is found in
// "G0M6T1" and "M6.1" but not in "M60" or "XM6".
//
// A program line (comments removed, after the executor's transformers) is
// replaced by the first binding, in ascending id order, whose pattern is
// found in it, that is enabled, that belongs to this controller or to all
// (a binding of another controller never runs here) and whose known macros
// give a non-empty script; the page's order plays no part. The replacement
// is a macro executor of the joined scripts; a tool word of the line
// becomes the run's $.tn first.
class CommandBindingManager : public QObject, public ICommandBindings
{
    Q_OBJECT
public:
    explicit CommandBindingManager(QObject *parent = nullptr);
    ~CommandBindingManager() override;

    // The application's manager; null when there is none.
    static CommandBindingManager *instance();

    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner,
                                       QObject *runContext) override;
    // The binding that replaces the line, or null (the rule above).
    CommandBinding *matchingBinding(const QString &line, QString *script = nullptr) const;

    // Writes every binding; a new one is inserted for the current controller
    // (global ones with controller_id NULL).
    void saveBindings();
    // Deletes the rows and the bindings of these ids.
    void deleteBindings(const QStringList &ids);
    // Take ownership; the patterns follow at once.
    void addBinding(CommandBinding *binding);
    void replaceBinding(CommandBinding *binding);
    void setBindings(const QList<CommandBinding *> &bindings);
    void removeBinding(const QUuid &id);
    void clearBindings();

    CommandBinding *binding(const QUuid &id) const { return m_bindings.value(id, nullptr); }
    bool contains(const QUuid &id) const { return m_bindings.contains(id); }
    CommandBinding *bindingByBaseId(int baseId) const;
    // Any binding (any controller, enabled or not) with exactly this command.
    bool hasCommand(const QString &command) const;
    // The global ones and the current controller's, by index.
    QList<CommandBinding *> visibleBindings() const;
    const QMap<QUuid, QRegularExpression> &regExps() const { return m_regExps; }
    void rebuildRegExps();
    void clearRegExps()
    {
        m_regExps.clear();
        m_anyPattern = QRegularExpression();
    }

    static QString patternOf(const QString &command);

public slots:
    // Replaces every binding by the rows of "macrocalls".
    void loadBindings();

signals:
    void bindingsLoaded();

private:
    static bool isVisible(const CommandBinding *binding, int controllerId);

    QMap<QUuid, CommandBinding *> m_bindings;
    QMap<QUuid, QRegularExpression> m_regExps;
    // All valid patterns in one alternation: most program lines hold no
    // bound word, and one search tells so.
    QRegularExpression m_anyPattern;
};
