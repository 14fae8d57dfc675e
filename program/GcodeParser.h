#pragma once

#include "program/BlockStorage.h"
#include "program/GcodeLineLexer.h"
#include "program/ParseLimits.h"
#include "program/TargetPoint.h"

#include <QString>

#include <memory>

class ParserLineSource;
class SubprogramsProcessor;

// Reads a program line by line, keeps the modal state of a G-code interpreter
// and turns every motion word into a target point in millimetres (A, B and C
// in degrees), with the arc words for G2 and G3. It does not split arcs or
// plan: its owners walk the points of each line as (previous, current) pairs.
// Subprogram calls and labels go to a delegate, by default the embedded
// subprogram processor, which moves the line cursor.
//
// Runs on the worker thread of the job that owns it, or on a thread of its
// own beside it (a long program's moves are handed over to the owner's
// thread); never shared. It takes whole cache lines: the parse writes its
// state at every word, and an owner's members written beside it on another
// core would make both threads wait for the same lines (the lexer's writes
// took four times as long).
class alignas(64) GcodeParser
{
public:
    struct SubprogramCall
    {
        enum Kind { M98 = 0, G65 = 1 };
        qint32 kind;
        qint32 label;
        qint32 repeat;
    };

    class SubprogramsDelegate
    {
    public:
        virtual ~SubprogramsDelegate() = default;
        // An O word was read.
        virtual void label(int number) { Q_UNUSED(number) }
        // An M17 word was read.
        virtual void endSubprogram() {}
        // An M98 or G65 word was read.
        virtual void callSubprogram(const SubprogramCall &call) { Q_UNUSED(call) }
    };

    struct LineCursor
    {
        qint32 lineCount = 0;
        // Lines completed outside subprogram calls.
        qint32 progress = 0;
        // Index of the next line to read.
        qint32 currentLine = 0;
        bool inCall = false;
        // Lines still to pass over without parsing.
        qint32 skipLines = 0;
    };

    enum Plane { NoPlane = 0, PlaneXY = 1, PlaneZX = 2, PlaneYZ = 3 };
    enum Coolant { Mist = 1, Flood = 2 };

    GcodeParser();
    ~GcodeParser();
    GcodeParser(const GcodeParser &) = delete;
    GcodeParser &operator=(const GcodeParser &) = delete;

    void setLineSource(ParserLineSource *source);
    // The limits of this parse; its owners read the piece limits from here.
    void setLimits(const ParseLimits &limits) { m_limits = limits; }
    const ParseLimits &limits() const { return m_limits; }
    // Null for a parser without subprogram support.
    void setDelegate(SubprogramsDelegate *delegate) { m_delegate = delegate; }
    SubprogramsProcessor &subprograms() { return *m_subprograms; }

    // Reads and interprets the next line; false when there is none, the job
    // was cancelled or the parse stopped on an error (see errorText).
    bool nextLine();
    // One (previous, current) pair of the last line's target points per call;
    // false after the last one.
    bool nextPoint(const TargetPoint *&previous, const TargetPoint *&current);

    // Seconds of G4 dwell of the line last read.
    double dwell() const { return m_dwell; }
    const bool *axisUsed() const { return m_lexer.axisUsed(); }
    const LineCursor &cursor() const { return m_cursor; }
    LineCursor &cursor() { return m_cursor; }
    int progress() const { return m_cursor.progress; }
    // Why the parse stopped before the end; empty when it did not.
    const QString &errorText() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }
    // Stops the parse: the next nextLine returns false. The first error given
    // is the one kept.
    void fail(const QString &error);
    // Stops the parse with this error instead of any given before: a check
    // of the moves made while the parse went on (on another thread) names
    // an earlier line than the parse's own error.
    void failInstead(const QString &error);
    // Whether a move of `movePieces` pieces may bring the program to
    // `programPieces`; past a limit the parse fails with an error naming the
    // line last read.
    bool admitPieces(qint64 movePieces, qint64 programPieces);
    // Whether the job the parse runs for was cancelled.
    bool isCancelled() const;
    // Index of the program line last read (the target points of nextLine
    // come from it); -1 before the first.
    int lastLine() const { return m_lastLine; }

    // The modal state.
    bool isMetric() const { return m_metric; }
    bool isAbsolute() const { return m_absolute; }
    bool isArcCenterAbsolute() const { return m_arcCenterAbsolute; }
    // X, Y, Z in millimetres; A, B, C as written.
    const float *position() const { return m_position; }
    int plane() const { return m_plane; }
    int coolant() const { return m_coolant; }
    int compensation() const { return m_compensation; }
    // Millimetres per minute.
    double feed() const { return m_feed; }
    double spindleSpeed() const { return m_spindleSpeed; }
    void setSpindleSpeed(double speed) { m_spindleSpeed = speed; }
    int spindleState() const { return m_spindleState; }

private:
    friend class SubprogramsProcessor;

    void parseLine(QStringView line);
    void interpret();
    void addPoint(quint16 code);

    GcodeLineLexer m_lexer;
    block_storage<TargetPoint> m_points;
    block_storage<ArcParams> m_arcs;
    TargetPoint m_previous;
    ArcParams m_previousArc;
    TargetPoint *m_last = nullptr;

    const TargetPoint *m_cursorPrevious = nullptr;
    block_storage<TargetPoint>::const_iterator m_cursorNext;

    SubprogramsDelegate *m_delegate = nullptr;
    bool m_metric = true;
    bool m_absolute = true;
    bool m_arcCenterAbsolute = false;
    // Kept in millimetres so that a G20/G21 switch does not change where the
    // tool is.
    float m_position[6];
    quint8 m_plane = NoPlane;
    quint8 m_coolant = 0;
    qint32 m_toolT = 0;
    bool m_toolTSeen = false;
    qint32 m_toolD = 0;
    bool m_toolDSeen = false;
    quint8 m_compensation = 0;
    double m_feed = 0.0;
    double m_spindleSpeed = 0.0;
    double m_dwell = 0.0;
    bool m_spindleSpeedSeen = false;
    quint8 m_spindleState = 0;
    LineCursor m_cursor;
    std::unique_ptr<SubprogramsProcessor> m_subprograms;
    ParserLineSource *m_source = nullptr;
    QString m_error;
    ParseLimits m_limits;
    qint32 m_lastLine = -1;
    qint64 m_callLines = 0;
};
