#pragma once

#include "core/Vector.h"
#include "program/ParseLimits.h"

#include <QString>

class GCodeModel;
class ParserLineSource;
class SharedParse;

// Turns a program's lines into the toolpath model the 3D view draws, for a
// gantry machine (straight XYZ paths), a machine with a rotary A axis (the
// path wrapped around the rotary axis) or a lathe (the path drawn as a spiral
// on the turning workpiece). Configured before each parse; parse() runs on the
// worker thread of the job that builds the model.
class GcodeViewParse
{
public:
    enum Kind { Gantry = 0, Rotary = 1, Lathe = 2 };

    struct Settings
    {
        qint32 kind = Gantry;
        double initialSpindleSpeed = 0.0;
        // The direction about which the A axis turns. A zero axis would scale
        // the path instead of turning it, so an unconfigured parse uses X.
        Vector3D rotaryAxis{1.0f, 0.0f, 0.0f};
        // X 0 .. C 5: the program axis whose value is the spindle angle in
        // degrees; -1 when the spindle turns by speed and feed.
        qint32 latheAngleAxis = -1;
        double arcStep = 0.0;
        bool arcDegreeMode = false;
        // The 3D view's axis factors; zero factors would collapse every arc,
        // so an unconfigured parse uses the plain orientation.
        Vector3D planeNormals{1.0f, 1.0f, 1.0f};
        ParseLimits limits;
        // Programs of at least so many lines are parsed on a thread of their
        // own while the parse's thread builds the segments.
        int streamedLines = 20000;
        // Where a streamed parse hands its moves, for other readers too
        // (not owned); null: a stream of the parse's own.
        SharedParse *sharedParse = nullptr;
    };

    GcodeViewParse();
    ~GcodeViewParse();

    void setKind(int kind) { m_settings.kind = kind; }
    void setInitialSpindleSpeed(double speed) { m_settings.initialSpindleSpeed = speed; }
    void setRotaryAxis(const Vector3D &axis) { m_settings.rotaryAxis = axis; }
    void setLatheAngleAxis(int axis) { m_settings.latheAngleAxis = axis; }
    void setArcStep(double step, bool degreeMode)
    {
        m_settings.arcStep = step;
        m_settings.arcDegreeMode = degreeMode;
    }
    void setPlaneNormals(const Vector3D &normals) { m_settings.planeNormals = normals; }
    void setLimits(const ParseLimits &limits) { m_settings.limits = limits; }
    void setStreamedLines(int lines) { m_settings.streamedLines = lines; }
    // The parse hands its moves to the shared parse's stream as reader 0,
    // and tells it how it ended; a parse that does not stream abandons it.
    void setSharedParse(SharedParse *shared) { m_settings.sharedParse = shared; }
    // Whether a parse of that many lines runs on a thread of its own.
    bool streams(int lines) const { return lines >= m_settings.streamedLines; }
    // The spindle speed the parse starts with.
    double startSpindleSpeed() const { return m_settings.kind == Lathe ? m_settings.initialSpindleSpeed : 0.0; }
    const Settings &settings() const { return m_settings; }

    // A new model of the lines read (all of them unless the source's job was
    // cancelled or the parse stopped on an error); the caller owns it.
    GCodeModel *parse(ParserLineSource *source);
    // Why the last parse stopped before the end of the program (a subprogram
    // nesting too deep, a limit of ParseLimits passed); empty when it did not.
    const QString &errorText() const { return m_error; }

private:
    Settings m_settings;
    QString m_error;
};
