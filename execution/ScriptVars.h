#pragma once

#include "core/Vector.h"

#include <QDebug>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// Six coordinates as macros read them ($.wc, $.mc, $.prb): single-precision
// values, shown to scripts as read-only doubles.
class Coordinates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double x READ x CONSTANT)
    Q_PROPERTY(double y READ y CONSTANT)
    Q_PROPERTY(double z READ z CONSTANT)
    Q_PROPERTY(double a READ a CONSTANT)
    Q_PROPERTY(double b READ b CONSTANT)
    Q_PROPERTY(double c READ c CONSTANT)
public:
    explicit Coordinates(QObject *parent = nullptr) : QObject(parent) {}
    explicit Coordinates(const Vector6D &v, QObject *parent = nullptr) : QObject(parent) { set(v); }
    Coordinates(const Coordinates &other) : QObject(nullptr) { *this = other; }
    Coordinates &operator=(const Coordinates &other)
    {
        for (int i = 0; i < 6; ++i)
            m_values[i] = other.m_values[i];
        return *this;
    }

    double x() const { return m_values[0]; }
    double y() const { return m_values[1]; }
    double z() const { return m_values[2]; }
    double a() const { return m_values[3]; }
    double b() const { return m_values[4]; }
    double c() const { return m_values[5]; }
    void setX(double v) { m_values[0] = float(v); }
    void setY(double v) { m_values[1] = float(v); }
    void setZ(double v) { m_values[2] = float(v); }
    void setA(double v) { m_values[3] = float(v); }
    void setB(double v) { m_values[4] = float(v); }
    void setC(double v) { m_values[5] = float(v); }
    void set(const Vector6D &v)
    {
        for (int i = 0; i < 6; ++i)
            m_values[i] = float(v[i]);
    }
    Vector6D toVector() const
    {
        Vector6D v;
        for (int i = 0; i < 6; ++i)
            v[i] = m_values[i];
        return v;
    }

private:
    float m_values[6] = {0, 0, 0, 0, 0, 0};
};

QDebug operator<<(QDebug debug, const Coordinates &coordinates);

// The parser state that macros read as "$.gc": f (feed), s (spindle speed)
// and cs (the coordinate system word), as the controller's parser state and
// the tool control last reported them.
class ParserState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int f READ feed CONSTANT)
    Q_PROPERTY(int s READ spindleSpeed CONSTANT)
    Q_PROPERTY(QString cs READ coordinateSystem CONSTANT)
public:
    explicit ParserState(QObject *parent = nullptr) : QObject(parent) {}
    ParserState(const ParserState &other) : QObject(nullptr) { *this = other; }
    ParserState &operator=(const ParserState &other)
    {
        m_feed = other.m_feed;
        m_spindleSpeed = other.m_spindleSpeed;
        m_coordinateSystem = other.m_coordinateSystem;
        return *this;
    }

    int spindleSpeed() const { return m_spindleSpeed; }
    void setSpindleSpeed(int speed) { m_spindleSpeed = speed; }
    int feed() const { return m_feed; }
    void setFeed(int feed) { m_feed = feed; }
    // The word of the selected work coordinate system ("G54" ...).
    QString coordinateSystem() const { return m_coordinateSystem; }
    void setCoordinateSystem(const QString &code) { m_coordinateSystem = code; }

private:
    int m_feed = 0;
    int m_spindleSpeed = 0;
    QString m_coordinateSystem;
};

// "ParserState{feed:%1, spindleSpeed:%2, coordinateSystem:%3}".
QDebug operator<<(QDebug debug, const ParserState &state);

// The state behind the macro API that every run shares, one per main window
// (the third service of MainProviderInheritable): the variables macros keep
// with $.savevar / $.readvar, the last probe result ($.prb), the parser
// state ($.gc) and the current and the requested tool ($.tc, $.tn).
//
// Variables are dynamic properties of a storage object (an invalid value
// removes one); every accepted save emits varChanged, which the main window
// writes through to the "script_vars" table.
class ScriptVars : public QObject
{
    Q_OBJECT
public:
    explicit ScriptVars(QObject *parent = nullptr);

    // Ignored for an empty name.
    void savevar(const QString &name, const QVariant &value);
    // Invalid (undefined in scripts) for an empty or unknown name.
    QVariant readvar(const QString &name) const;

    Coordinates *probeCoordinates() { return &m_probe; }
    const Coordinates *probeCoordinates() const { return &m_probe; }
    void setProbeCoordinates(const Vector6D &position) { m_probe.set(position); }
    ParserState *parserState() { return &m_parserState; }

    // The tool in the spindle ($.tc): what the last completed change put
    // there. It is known unless a change was cut off in the middle, or the
    // board was never told (the main window keeps it per board, across
    // resets and reconnects); the T of the board's "$G" answer is only its
    // last selection and never sets it. While unknown it holds the best
    // guess: the tool last reported by the change that was cut off.
    int currentTool() const { return m_currentTool; }
    bool isToolKnown() const { return m_toolKnown; }
    // Known, as the main window read it back from the board's record, or
    // as a completed change or the operator left it.
    void setCurrentTool(int tool) { setToolState(tool, true); }
    // The tool and whether it is known at once; toolChanged when either differs.
    void setToolState(int tool, bool known);
    // The tool requested next ($.tn): the last T word of the program (or
    // the console) that selected one, or the tool a task asks for.
    int newTool() const { return m_newTool; }
    void setNewTool(int tool);
    // Whether a tool was requested since the last completed change: an M6
    // without one has nothing to change to.
    bool isToolRequested() const { return m_toolRequested; }
    // A change completed: the tool now in the spindle (known), which is then
    // also the requested one, and no further request is pending.
    void setTool(int tool);
    // Puts back what setNewTool or setTool replaced.
    void restoreTools(int current, int requested, bool isRequested);

    // A run that may change the tool in the spindle (a tool-change macro)
    // brackets itself with these. Meanwhile the tool is not known: a run
    // that never ends (the program or the link lost in the middle) leaves
    // it so. The run reports each tool it put in (its T lines the board
    // took) and whether it sent anything that could have changed the
    // spindle's content. Its end decides:
    //   completed: the last tool it reported, else `silent` when given (a
    //     bound change that reported nothing put in the requested tool),
    //     either of which also answers the request; else the tool it began
    //     with; known in every case;
    //   not completed before anything that could change the spindle was
    //     sent: the tool it began with, as known as it was;
    //   not completed after: unknown, its last report (or the tool it began
    //     with) the guess.
    void beginChange();
    bool isChangeRunning() const { return m_changeRunning; }
    void reportChangedTool(int tool);
    void noteChangeMoved() { m_changeMoved = true; }
    void endChange(bool completed, std::optional<int> silent = std::nullopt);

signals:
    void varChanged(QString name, QVariant value);
    // The tool in the spindle, whether it is known, the requested tool or
    // a change's bracket changed.
    void toolChanged();

private:
    QObject *m_storage;
    Coordinates m_probe;
    ParserState m_parserState;
    int m_currentTool = 0;
    bool m_toolKnown = true;
    int m_newTool = 0;
    bool m_toolRequested = false;
    bool m_changeRunning = false;
    bool m_changeMoved = false;
    int m_toolBeforeChange = 0;
    bool m_knownBeforeChange = true;
    std::optional<int> m_reportedTool;
};
