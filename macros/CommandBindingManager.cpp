/*
 * Finds the binding whose command occurs in a program line and turns its macros into the executor
 * that runs in the line's place. Bindings lie in a map by id, with a second map of compiled
 * patterns under the same ids and one joined pattern as a quick filter. Loading, adding and
 * removing change the first map and then rebuild the patterns, so matching only reads. Pointers
 * handed out stay the manager's own and die when their binding is removed, replaced or reloaded.
 */
#include "macros/CommandBindingManager.h"

#include "core/MainProvider.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "macros/MacroExecutor.h"
#include "macros/MacroManager.h"
#include "program/GcodeLineLexer.h"

#include <algorithm>

namespace {
CommandBindingManager *g_instance = nullptr;
}

CommandBindingManager::CommandBindingManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("CommandBindingManager"));
    g_instance = this;
}

CommandBindingManager::~CommandBindingManager()
{
    qDeleteAll(m_bindings);
    // A newer manager may have taken the pointer over; deleting an older one must not clear it.
    if (g_instance == this)
        g_instance = nullptr;
}

CommandBindingManager *CommandBindingManager::instance()
{
    if (MainProvider *provider = MainProvider::instance()) {
        if (CommandBindingManager *manager = provider->commandBindingManager())
            return manager;
    }
    return g_instance;
}

// The command must not be empty, since its first and last characters are read; rebuildRegExps
// skips empty ones. M6 gives "(\b|\d)(M6)(\b|\D)": in "G0M6T1" the 0 satisfies the left group and
// the T the right, while in "M60" the 0 after the 6 is neither a word boundary nor a non-digit.
QString CommandBindingManager::patternOf(const QString &command)
{
    const QString lead = command.at(0).isDigit() ? QStringLiteral("\\D") : QStringLiteral("\\d");
    const QString trail = command.at(command.size() - 1).isDigit() ? QStringLiteral("\\D") : QStringLiteral("\\d");
    // One pass: a "%1" inside the command is not filled again.
    return QStringLiteral("(\\b|%1)(%2)(\\b|%3)").arg(lead, command, trail);
}

void CommandBindingManager::rebuildRegExps()
{
    clearRegExps();
    QStringList valid;
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        const QString command = it.value()->command();
        if (command.isEmpty())
            continue;
        QRegularExpression pattern(patternOf(command), QRegularExpression::CaseInsensitiveOption);
        pattern.optimize();
        m_regExps.insert(it.key(), pattern);
        // An invalid pattern never matches; it stays out of the alternation.
        if (pattern.isValid())
            valid << QStringLiteral("(?:%1)").arg(pattern.pattern());
    }
    if (!valid.isEmpty()) {
        m_anyPattern = QRegularExpression(valid.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
        m_anyPattern.optimize();
    }
}

bool CommandBindingManager::isVisible(const CommandBinding *binding, int controllerId)
{
    return binding->isGlobal() || binding->controllerId() == controllerId;
}

CommandBinding *CommandBindingManager::matchingBinding(const QString &line, QString *script) const
{
    if (m_regExps.isEmpty())
        return nullptr;
    // Program lines are the program's own text: their UTF-16 needs no check.
    constexpr auto unchecked = QRegularExpression::DontCheckSubjectStringMatchOption;
    // Should the joined pattern not compile although its parts do, as when two commands name the
    // same group, this filter is skipped and the bindings are searched one by one.
    if (m_anyPattern.isValid() && !m_anyPattern.match(line, 0, QRegularExpression::NormalMatch, unchecked).hasMatch())
        return nullptr;
    // Read on each call, so a change of controller needs no rebuild of the patterns.
    const int controller = MacroManager::currentControllerId();
    MacroManager *macros = MacroManager::instance();
    for (auto it = m_regExps.cbegin(); it != m_regExps.cend(); ++it) {
        CommandBinding *binding = m_bindings.value(it.key(), nullptr);
        if (!binding || !isVisible(binding, controller))
            continue;
        if (!it.value().match(line, 0, QRegularExpression::NormalMatch, unchecked).hasMatch() || !binding->isEnabled())
            continue;
        QStringList scripts;
        const QList<QUuid> ids = binding->macros();
        for (const QUuid &id : ids) {
            if (!macros || !macros->contains(id))
                continue;
            const QString text = macros->macro(id)->script().trimmed();
            if (!text.isEmpty())
                scripts << text;
        }
        // A binding whose macros are all unknown or blank does not swallow the line: the search
        // goes on, and script stays untouched unless a binding is returned.
        if (scripts.isEmpty())
            continue;
        if (script)
            *script = scripts.join(QLatin1Char('\n'));
        return binding;
    }
    return nullptr;
}

ProgramExecutor::SPtr CommandBindingManager::bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner,
                                                          QObject *runContext)
{
    QString script;
    if (!matchingBinding(line, &script))
        return {};
    auto executor = SharedPtrDelayedDelete::create<MacroExecutor>(owner);
    executor->feedFromText(script);
    // The tool number goes to the run before the executor is handed back, so the macros already
    // find it when they start.
    const std::pair<int, bool> tool = extractToolNumber(line.toUpper());
    if (tool.second) {
        if (ScriptVars *vars = ProgramExecutionContext::heldBy<ScriptVars>(runContext))
            vars->setNewTool(tool.first);
    }
    return executor;
}

void CommandBindingManager::loadBindings()
{
    clearBindings();
    const QList<CommandBinding *> read = readMacroCalls();
    for (CommandBinding *binding : read) {
        // Of two rows with the same id the later one wins; the earlier object is deleted here
        // because the insert would drop its only pointer.
        if (CommandBinding *old = m_bindings.value(binding->id(), nullptr))
            delete old;
        m_bindings.insert(binding->id(), binding);
    }
    rebuildRegExps();
    // Emitted last, so that listeners find bindings and patterns already in step.
    emit bindingsLoaded();
}

void CommandBindingManager::saveBindings()
{
    const int controller = MacroManager::currentControllerId();
    for (CommandBinding *binding : qAsConst(m_bindings))
        writeMacroCall(binding, controller);
}

void CommandBindingManager::deleteBindings(const QStringList &ids)
{
    for (const QString &text : ids) {
        // Text that is no id becomes the null id, which normally finds no binding and is passed
        // over.
        const QUuid id(text);
        CommandBinding *binding = m_bindings.take(id);
        if (!binding)
            continue;
        deleteMacroCallRow(binding->baseId());
        delete binding;
    }
    rebuildRegExps();
}

void CommandBindingManager::addBinding(CommandBinding *binding)
{
    if (!binding)
        return;
    // Adding the object already held deletes nothing and just recompiles, which an edited command
    // needs before it can match.
    CommandBinding *old = m_bindings.value(binding->id(), nullptr);
    m_bindings.insert(binding->id(), binding);
    // The map let go of the earlier object under that id.
    if (old && old != binding)
        delete old;
    rebuildRegExps();
}

void CommandBindingManager::replaceBinding(CommandBinding *binding)
{
    addBinding(binding);
}

// Merges into the held bindings: those absent from the list stay. Null entries are ignored by
// addBinding.
void CommandBindingManager::setBindings(const QList<CommandBinding *> &bindings)
{
    for (CommandBinding *binding : bindings) {
        if (binding && contains(binding->id()))
            replaceBinding(binding);
        else
            addBinding(binding);
    }
}

// Only memory changes: a stored row stays in the table, and the next loadBindings brings it back.
// deleteBindings removes both.
void CommandBindingManager::removeBinding(const QUuid &id)
{
    delete m_bindings.take(id);
    rebuildRegExps();
}

void CommandBindingManager::clearBindings()
{
    qDeleteAll(m_bindings);
    m_bindings.clear();
    rebuildRegExps();
}

// Bindings not stored yet share base id 0, so asking for 0 gives the first of them in id order.
CommandBinding *CommandBindingManager::bindingByBaseId(int baseId) const
{
    for (CommandBinding *binding : m_bindings) {
        if (binding->baseId() == baseId)
            return binding;
    }
    return nullptr;
}

bool CommandBindingManager::hasCommand(const QString &command) const
{
    // Compared as text and case-sensitively, unlike the line search: with "M6" held, "m6" is not
    // found.
    for (const CommandBinding *binding : m_bindings) {
        if (binding->command() == command)
            return true;
    }
    return false;
}

QList<CommandBinding *> CommandBindingManager::visibleBindings() const
{
    const int controller = MacroManager::currentControllerId();
    QList<CommandBinding *> list;
    for (CommandBinding *binding : m_bindings) {
        if (isVisible(binding, controller))
            list << binding;
    }
    // The map yields ascending ids, and the stable sort keeps that order among bindings that
    // compare equal.
    std::stable_sort(list.begin(), list.end(), bindingIndexLess);
    return list;
}
