#pragma once

#include "core/Vector.h"

#include <QObject>
#include <QString>
#include <QVariant>

// The parser state that macros read as "$.gc": what the controller's parser
// state and the tool control last reported.
class ParserState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int spindleSpeed() const { return m_spindleSpeed; }
    void setSpindleSpeed(int speed) { m_spindleSpeed = speed; }
    int feed() const { return m_feed; }
    void setFeed(int feed) { m_feed = feed; }
    // The word of the selected work coordinate system ("G54" ...).
    QString coordinateSystem() const { return m_coordinateSystem; }
    void setCoordinateSystem(const QString &code) { m_coordinateSystem = code; }

private:
    int m_spindleSpeed = 0;
    int m_feed = 0;
    QString m_coordinateSystem;
};

// The state behind the macro API, shared by the main window, the executors
// and the tool control (the third service of MainProviderInheritable).
// Until the macros are built it holds what the main window keeps in step
// with the controller: the parser state, the current and the next tool, the
// last probe result, and the stored variables by name.
class ScriptVars : public QObject
{
    Q_OBJECT
public:
    explicit ScriptVars(QObject *parent = nullptr) : QObject(parent), m_parserState(new ParserState(this)) {}

    ParserState *parserState() const { return m_parserState; }

    int currentTool() const { return m_currentTool; }
    // The tool requested next ($.tn): by a tool word of a line that macros
    // replace, or by a tool change.
    int newTool() const { return m_newTool; }
    void setNewTool(int tool) { m_newTool = tool; }
    // The tool now in the spindle, which is then also the requested one.
    void setTool(int tool)
    {
        m_currentTool = tool;
        m_newTool = tool;
    }

    // The coordinates of the last "PRB:" answer ("prb").
    const Vector6D &probeCoordinates() const { return m_probe; }
    void setProbeCoordinates(const Vector6D &position) { m_probe = position; }

    QVariant var(const QString &name) const { return m_vars.value(name); }
    // Emits varChanged when the value differs.
    void setVar(const QString &name, const QVariant &value)
    {
        if (m_vars.contains(name) && m_vars.value(name) == value)
            return;
        m_vars.insert(name, value);
        emit varChanged(name, value);
    }
    // Sets a stored value without announcing it.
    void loadVar(const QString &name, const QVariant &value) { m_vars.insert(name, value); }

signals:
    void varChanged(QString name, QVariant value);

private:
    ParserState *m_parserState;
    int m_currentTool = 0;
    int m_newTool = 0;
    Vector6D m_probe;
    QVariantMap m_vars;
};
