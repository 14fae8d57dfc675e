/*
 * Holds the macro record, its debug output and the hot-key handling of MacroAction. Hot keys are
 * compared as portable text that splitHotKeys cuts into single keys, so stored sequences and typed
 * texts take the same path.
 */
#include "macros/Macro.h"

#include <QRegularExpression>

Macro::Macro() = default;

// The flags keep their defaults from the class: not hidden, global, shown, controller 0.
Macro::Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
             const QString &script)
    : m_id(id)
    , m_baseId(baseId)
    , m_index(index)
    , m_name(name)
    , m_description(description)
    , m_script(script)
{
}

Macro::Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
             const QString &script, bool hidden, bool global, bool shown, int controllerId)
    : m_id(id)
    , m_baseId(baseId)
    , m_index(index)
    , m_name(name)
    , m_description(description)
    , m_script(script)
    , m_hidden(hidden)
    , m_global(global)
    , m_controllerId(controllerId)
    , m_shown(shown)
{
}

Macro::~Macro() = default;

bool Macro::isUserMacro() const
{
    // A property that was never set reads as an invalid variant, which gives false.
    return property("user_macro").toBool();
}

QDebug operator<<(QDebug debug, const Macro &macro)
{
    // Restores the caller's quoting and spacing, which noquote changes below.
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("Macro{id:%1, index:%2, name:%3, description:%4, script:%5, hidden:%6}")
                           .arg(macro.id().toString(), QString::number(macro.index()), macro.name(),
                                macro.description(), macro.script(), QString::number(macro.isHidden() ? 1 : 0));
    return debug;
}

// For example, "Ctrl+A, F5|F6" gives Ctrl+A, F5 and F6.
QStringList splitHotKeys(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,|]"));
    QStringList keys;
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString key = part.simplified();
        key.remove(QLatin1Char('"'));
        keys << key;
    }
    return keys;
}

MacroAction::MacroAction(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
                         const QString &script, const QKeySequence &hotKey)
    : Macro(id, baseId, index, name, description, script)
    , m_hotKey(hotKey)
{
}

MacroAction::MacroAction(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
                         const QString &script, bool hidden, bool global, bool shown, int controllerId,
                         const QKeySequence &hotKey)
    : Macro(id, baseId, index, name, description, script, hidden, global, shown, controllerId)
    , m_hotKey(hotKey)
{
}

QString MacroAction::toolTipText() const
{
    const QString description = this->description();
    const QString key = m_hotKey.toString(QKeySequence::PortableText);
    // "Park" with F5 gives "Park (F5)". Below, at least one part is empty, so joining them needs
    // no separator.
    if (!description.isEmpty() && !key.isEmpty())
        return QStringLiteral("%1%2%3").arg(description, QStringLiteral(" ("), key + QLatin1Char(')'));
    return QStringLiteral("%1%2%3").arg(description, key, QString());
}

QString MacroAction::conflictingKey(const QString &keys) const
{
    // The portable form does not depend on the interface language and separates the keys of a
    // sequence with commas, which splitHotKeys cuts at. The match is exact and case-sensitive: for
    // a macro on F5, "F4|F5" returns "F5", but "f5" returns nothing.
    const QStringList own = splitHotKeys(m_hotKey.toString(QKeySequence::PortableText));
    const QStringList given = splitHotKeys(keys);
    for (const QString &key : given) {
        if (own.contains(key))
            return key;
    }
    return QString();
}

QKeySequence macroHotKey(const Macro *macro)
{
    // The cast gives null for a null macro too, so callers need no check.
    const auto *action = qobject_cast<const MacroAction *>(macro);
    return action ? action->hotKey() : QKeySequence();
}
