/*
 * Keeps macro variables as dynamic properties of a child object and tracks the tool in the spindle
 * through a tool change. beginChange saves the tool and its known flag, then marks the tool
 * unknown. reportChangedTool records what was put in meanwhile, and endChange settles the result
 * from what was saved and reported; outside a running change both do nothing.
 */
#include "execution/ScriptVars.h"

QDebug operator<<(QDebug debug, const Coordinates &coordinates)
{
    // Gives the caller's stream its spacing back on return, which nospace() changes.
    QDebugStateSaver saver(debug);
    debug.nospace() << "Coordinates{ " << coordinates.toVector() << " }";
    return debug;
}

QDebug operator<<(QDebug debug, const ParserState &state)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("ParserState{feed:%1, spindleSpeed:%2, coordinateSystem:%3}")
                           .arg(QString::number(state.feed()), QString::number(state.spindleSpeed()),
                                state.coordinateSystem());
    return debug;
}

ScriptVars::ScriptVars(QObject *parent)
    : QObject(parent)
    , m_storage(new QObject(this))
{
}

void ScriptVars::savevar(const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return;
    // An invalid value removes the property: the variable is gone.
    m_storage->setProperty(name.toUtf8().constData(), value);
    // Emitted even when the value equals the stored one.
    emit varChanged(name, value);
}

QVariant ScriptVars::readvar(const QString &name) const
{
    if (name.isEmpty())
        return QVariant();
    return m_storage->property(name.toUtf8().constData());
}

void ScriptVars::setToolState(int tool, bool known)
{
    if (m_currentTool == tool && m_toolKnown == known)
        return;
    m_currentTool = tool;
    m_toolKnown = known;
    emit toolChanged();
}

void ScriptVars::setNewTool(int tool)
{
    const bool changed = m_newTool != tool || !m_toolRequested;
    m_newTool = tool;
    m_toolRequested = true;
    if (changed)
        emit toolChanged();
}

void ScriptVars::setTool(int tool)
{
    const bool changed = m_newTool != tool || m_toolRequested;
    m_newTool = tool;
    m_toolRequested = false;
    // setToolState emits toolChanged itself, so the other branch signals only when nothing but the
    // request changed: one signal per call at most.
    if (m_currentTool != tool || !m_toolKnown)
        setToolState(tool, true);
    else if (changed)
        emit toolChanged();
}

void ScriptVars::restoreTools(int current, int requested, bool isRequested)
{
    m_newTool = requested;
    m_toolRequested = isRequested;
    m_currentTool = current;
    emit toolChanged();
}

void ScriptVars::beginChange()
{
    m_changeRunning = true;
    m_changeMoved = false;
    m_reportedTool.reset();
    m_toolBeforeChange = m_currentTool;
    // Has to be read before the flag is cleared below, or endChange could only restore "unknown".
    m_knownBeforeChange = m_toolKnown;
    m_toolKnown = false;
    emit toolChanged();
}

void ScriptVars::reportChangedTool(int tool)
{
    if (!m_changeRunning)
        return;
    m_reportedTool = tool;
    m_currentTool = tool;
    emit toolChanged();
}

void ScriptVars::endChange(bool completed, std::optional<int> silent)
{
    if (!m_changeRunning)
        return;
    m_changeRunning = false;
    if (completed) {
        // For a change begun with tool 2: reports of 3 and then 5 leave 5, no report with silent 4
        // leaves 4, and neither leaves 2 with a pending request still pending.
        if (!m_reportedTool && !silent) {
            m_currentTool = m_toolBeforeChange;
        } else {
            // A change that put a tool in also answers the request.
            m_currentTool = m_reportedTool ? *m_reportedTool : *silent;
            m_newTool = m_currentTool;
            m_toolRequested = false;
        }
        m_toolKnown = true;
    } else if (!m_changeMoved && !m_reportedTool) {
        m_currentTool = m_toolBeforeChange;
        m_toolKnown = m_knownBeforeChange;
    } else {
        m_toolKnown = false;
    }
    emit toolChanged();
}
