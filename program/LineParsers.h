#pragma once

// The line parsers behind GcodeViewParse: each turns the (previous, current)
// target points of every program line into toolpath segments for one kind of
// machine. Internal to the program library; tests reach them through
// GcodeViewParse.

#include "core/Thread.h"
#include "program/ArcInterpolator.h"
#include "program/GCodeGeometry.h"
#include "program/GcodeParser.h"
#include "program/GcodeViewParse.h"
#include "program/Matrix3x3.h"
#include "program/MoveStream.h"
#include "program/ParserLineSource.h"
#include "program/SequentialStorage.h"
#include "program/SharedParse.h"
#include "program/SubprogramsProcessor.h"

#include <cmath>
#include <exception>
#include <limits>

namespace line_parsers {

// A piece count from a floating value that may be huge or not a number.
inline qint32 toCount(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(v);
}

inline float orZero(float v)
{
    return std::isnan(v) ? 0.0f : v;
}

template<typename T>
class BaseLineParser
{
public:
    virtual ~BaseLineParser() = default;
    // The new geometry of the parser's kind, holding the parsed contents.
    virtual GCodeGeometry *createGeometry() = 0;
};

template<typename T>
class LineParser : public BaseLineParser<T>, public GeometryInfo, public GeometryLines
{
public:
    LineParser(ParserLineSource *source, const GcodeViewParse::Settings &settings)
        : m_source(source)
        , m_limits(settings.limits)
    {
        m_parser.setLineSource(source);
        m_parser.setLimits(settings.limits);
        m_arcs.setPieceLimit(settings.limits.movePieces);
        m_arcs.setStep(settings.arcStep);
        m_arcs.setDegreeMode(settings.arcDegreeMode);
        m_arcs.setPlaneNormals(settings.planeNormals);
        m_streamedLines = settings.streamedLines;
        m_shared = settings.sharedParse;
        setGrowSizes(source ? source->lineCount() : 0);
    }

    GcodeParser &parser() { return m_parser; }
    int segmentCount() const { return m_segmentCount; }
    // The index of the line whose moves were added last (-1 before the
    // first): where running out of memory stopped the parse.
    int lineReached() const { return m_streamed ? m_line : m_parser.lastLine(); }

    // Parses to the end (or to cancellation, or to an error) and writes the
    // last segment index of every line processed into the line index. A long
    // program is parsed on a thread of its own while this one adds the
    // segments (see MoveStream), to the same model.
    void run(sequential_storage<qint32> &lineIndex)
    {
        LineIndexWriter index(lineIndex);
        if (lineIndex.count() < m_streamedLines || !runStreamed(index)) {
            // Its other readers parse on their own.
            if (m_shared)
                m_shared->abandon();
            runHere(index);
        }
        index.finish();

        BoundingBox box = m_box;
        box.zeroNaN();
        setBounds(box);
        if (m_streamedAxes >= 0) {
            bool used[6];
            for (int i = 0; i < 6; ++i)
                used[i] = (m_streamedAxes >> i) & 1;
            setAxisUsed(used);
        } else {
            setAxisUsed(m_parser.axisUsed());
        }
    }

protected:
    // The last segment index of every line, in line order.
    class LineIndexWriter
    {
    public:
        explicit LineIndexWriter(sequential_storage<qint32> &index) : m_index(index), m_lines(index.count()) {}

        // The line (its index; -1 or past the end for none) ends at the
        // segment count given.
        void lineDone(int line, qint32 segments)
        {
            if (line < 0 || line >= m_lines)
                return;
            // A line the cursor passed without reading it has no segment of
            // its own: it repeats the entry before it.
            const qint32 before = m_written > 0 ? m_index[m_written - 1] : -1;
            while (m_written < line)
                m_index[m_written++] = before;
            m_index[line] = segments - 1;
            m_written = line + 1;
        }
        // Lines never reached (a cancelled or stopped parse) have no segment.
        void finish()
        {
            const qint32 tail = m_written > 0 ? m_index[m_written - 1] : -1;
            while (m_written < m_lines)
                m_index[m_written++] = tail;
        }

    private:
        sequential_storage<qint32> &m_index;
        const int m_lines;
        int m_written = 0;
    };

    // The segments of one move of the line m_line.
    void addMove(const TargetPoint &previous, const TargetPoint &current)
    {
        T *self = static_cast<T *>(this);
        m_movePieces = 0;
        if (current.arc()) {
            if (!m_arcs.generate(previous, current))
                admit(qint64(m_arcs.pieceLimit()) + 1);
            else if (m_arcs.segmentCount() >= 1)
                self->addArc(previous, current);
        } else {
            self->addStraight(previous, current);
        }
    }

    void runHere(LineIndexWriter &index)
    {
        const TargetPoint *previous = nullptr;
        const TargetPoint *current = nullptr;
        while (m_parser.nextLine()) {
            m_line = m_parser.lastLine();
            while (!failed() && m_parser.nextPoint(previous, current))
                addMove(*previous, *current);
            index.lineDone(m_parser.progress() - 1, m_segmentCount);
        }
    }

    // The parse on a thread of its own, the segments here; false (nothing
    // done) when the system gives no thread. With a shared parse the moves
    // go to its stream, this build being reader 0: a limit that stops the
    // build here leaves the parse going for the other readers.
    bool runStreamed(LineIndexWriter &index)
    {
        MoveStream ownMoves;
        MoveStream &moves = m_shared ? m_shared->stream() : ownMoves;
        std::exception_ptr parseFailure;
        Thread parse([&]() {
            bool complete = false;
            try {
                complete = moves.readAll(m_parser, true) && !isCancelled();
            } catch (...) {
                parseFailure = std::current_exception();
            }
            if (m_shared)
                m_shared->setEnded(complete && !parseFailure, m_parser.errorText());
            moves.endMoves();
        });
        parse.start();
        if (!parse.isRunning() && !parse.isFinished())
            return false;
        m_streamed = true;
        int labelChanges = -1;
        try {
            while (MoveStream::Chunk *chunk = moves.take()) {
                std::size_t m = 0;
                for (const MoveStream::LineEnd &lineEnd : chunk->lineEnds) {
                    m_line = lineEnd.line;
                    for (; m < lineEnd.moves && !failed(); ++m) {
                        const MoveStream::Move &move = chunk->moves[m];
                        addMove(move.previous, move.target());
                    }
                    index.lineDone(lineEnd.progress - 1, m_segmentCount);
                    m_streamedAxes = lineEnd.axesUsed;
                    if (failed()) {
                        labelChanges = lineEnd.labelChanges;
                        break;
                    }
                }
                moves.giveBack(chunk);
                if (failed()) {
                    // The parse stops; what it read past this line is left.
                    moves.stopReading();
                    break;
                }
            }
        } catch (...) {
            // The build fails, and the load with it: the parse ends for
            // every reader.
            if (m_shared)
                m_shared->abandon();
            moves.stop();
            parse.wait();
            throw;
        }
        moves.stopReading(0);
        parse.wait();
        if (parseFailure) {
            m_line = m_parser.lastLine();
            std::rethrow_exception(parseFailure);
        }
        if (!m_error.isEmpty()) {
            m_parser.failInstead(m_error);
            m_parser.subprograms().undoLabelChanges(labelChanges);
        } else {
            // The parse reached the end (or its own error): its axes are the
            // program's.
            m_streamedAxes = -1;
        }
        return true;
    }

    // The parse stopped on an error: from the parser's own, or from a limit
    // passed by the segments of a move.
    bool failed() const { return m_streamed ? !m_error.isEmpty() : m_parser.hasError(); }

    // Whether `pieces` more pieces of the current move may be added; past a
    // limit the parse stops with an error naming the line and nothing is
    // added.
    bool admit(qint64 pieces)
    {
        m_movePieces += pieces;
        if (!m_streamed)
            return m_parser.admitPieces(m_movePieces, m_segmentCount + pieces);
        if (m_error.isEmpty())
            m_error = m_limits.piecesError(m_line + 1, m_movePieces, m_segmentCount + pieces);
        return m_error.isEmpty();
    }

    // Asked every few thousand pieces of a long move: the job was cancelled.
    bool cancelledAt(qint64 piece) const { return (piece & 0xFFF) == 0xFFF && isCancelled(); }
    // The job was cancelled (asked of the line source, not of the parser:
    // a streamed parse writes the parser's state on another core all along).
    bool isCancelled() const { return m_source && m_source->isCancelled(); }

    // One segment of the move from P to Q, from `from` to `to`.
    LineSegment *addSegment(const TargetPoint &previous, const TargetPoint &current, const Vector3D &from,
                            const Vector3D &to)
    {
        LineSegment *segment = append(from, to);
        ++m_segmentCount;
        setMove(*segment, previous, current);
        m_box.include(to);
        return segment;
    }

    // The attributes and A B C of the move from P to Q.
    static void setMove(LineSegment &segment, const TargetPoint &previous, const TargetPoint &current)
    {
        SegmentAttributes &attrs = segment.attrs();
        attrs = current.attrs();
        if (const ArcParams *arc = current.arc()) {
            attrs.setMotion(3 - (arc->isClockwise() ? 1 : 0));
            attrs.setArcCenterAbsolute(arc->isAbsoluteCenter());
        }
        segment.setStartABC(previous.abc());
        segment.setEndABC(current.abc());
    }

    void moveInto(GCodeGeometry *geometry)
    {
        geometry->info().swap(*this);
        geometry->lines().swap(*this);
    }

    // The line source and limits the parser was given, for the checks made
    // here while a streamed parse runs on its own thread.
    ParserLineSource *m_source;
    ParseLimits m_limits;
    GcodeParser m_parser;
    ArcInterpolator m_arcs;
    BoundingBox m_box = BoundingBox::empty();
    qint32 m_segmentCount = 0;
    // Pieces admitted for the move being added.
    qint64 m_movePieces = 0;
    // The line of the moves being added.
    int m_line = -1;
    // Programs of at least so many lines are parsed on a thread of their own.
    int m_streamedLines = 0;
    bool m_streamed = false;
    // A limit passed while the parse ran on its own thread.
    QString m_error;
    // Where a streamed parse hands its moves; null: a stream of its own.
    SharedParse *m_shared = nullptr;
    // The axes used up to the line where a streamed parse stopped; -1: the
    // parser's.
    int m_streamedAxes = -1;
};

// Gantry machines: the moves as they are.
class XYZLineParser : public LineParser<XYZLineParser>
{
public:
    using LineParser::LineParser;

    void addStraight(const TargetPoint &p, const TargetPoint &q)
    {
        if (admit(1))
            addSegment(p, q, p.xyz(), q.xyz());
    }

    // The pieces of an arc (most segments of a program with arcs) differ in
    // their ends only: one record is made for the move and copied into runs
    // of records taken at once, a few thousand at a time between looks at
    // the job.
    void addArc(const TargetPoint &p, const TargetPoint &q)
    {
        const int n = m_arcs.segmentCount();
        if (!admit(n))
            return;
        LineSegment move(p.xyz(), q.xyz());
        move.attrs() = SegmentAttributes();
        setMove(move, p, q);
        const Vector3D *chain = m_arcs.points();
        int done = 0;
        while (done < n) {
            if (done > 0 && isCancelled())
                return;
            takeRuns(std::min(n - done, 4096), [&](LineSegment *records, int run) {
                for (int k = 0; k < run; ++k) {
                    const Vector3D &to = chain[done + k + 1];
                    LineSegment &record = records[k];
                    record = move;
                    record.setStart(chain[done + k]);
                    record.setEnd(to);
                    m_box.include(to);
                }
                done += run;
                m_segmentCount += run;
            });
        }
    }

    GCodeGeometry *createGeometry() override
    {
        auto *geometry = new GCodeGeometry();
        moveInto(geometry);
        return geometry;
    }
};

// Machines with a rotary A axis: the path wrapped around the axis, turned back
// by the A angle reached, one piece per 5 degrees of A.
class RotaryLineParser : public LineParser<RotaryLineParser>
{
public:
    RotaryLineParser(ParserLineSource *source, const GcodeViewParse::Settings &settings)
        : LineParser(source, settings)
        , m_rotaryAxis(settings.rotaryAxis)
    {
    }

    void addStraight(const TargetPoint &p, const TargetPoint &q)
    {
        const double deltaA = deltaAOf(p, q);
        const qint32 n = std::max<qint32>(toCount(std::fabs(deltaA) / 5.0), 1);
        if (!admit(n))
            return;
        const Vector3D step = (q.xyz() - p.xyz()) / float(n);
        const double angle = deltaA / n;
        Vector3D from = p.xyz();
        for (qint32 i = 0; i < n && !cancelledAt(i); ++i) {
            const Vector3D to = from + step;
            addPiece(p, q, from, to, float(angle));
            from = to;
        }
    }

    void addArc(const TargetPoint &p, const TargetPoint &q)
    {
        if (!admit(m_arcs.segmentCount()))
            return;
        const double angle = deltaAOf(p, q) / m_arcs.segmentCount();
        Vector3D from;
        Vector3D to;
        for (qint64 i = 0; m_arcs.nextPair(from, to) && !cancelledAt(i); ++i)
            addPiece(p, q, from, to, float(angle));
    }

    GCodeGeometry *createGeometry() override
    {
        auto *geometry = new RotaryGeometry();
        moveInto(geometry);
        return geometry;
    }

private:
    static double deltaAOf(const TargetPoint &p, const TargetPoint &q)
    {
        return double(orZero(p.a())) - double(orZero(q.a()));
    }

    void addPiece(const TargetPoint &p, const TargetPoint &q, const Vector3D &from, const Vector3D &to, float angle)
    {
        if (angle != 0.0f)
            rotateFrame(m_currentFrame, angle, m_rotaryAxis);
        addSegment(p, q, mapThroughFrame(m_previousFrame, from), mapThroughFrame(m_currentFrame, to));
        m_previousFrame = m_currentFrame;
    }

    Vector3D m_rotaryAxis;
    Matrix3x3 m_previousFrame;
    Matrix3x3 m_currentFrame;
};

// Lathes: the path drawn on the turning workpiece as a spiral about the
// spindle axis, one piece per 10 degrees of spindle turn, with at most two
// turns drawn per millimetre (denser paths are compressed by a factor).
class LatheLineParser : public LineParser<LatheLineParser>
{
public:
    LatheLineParser(ParserLineSource *source, const GcodeViewParse::Settings &settings)
        : LineParser(source, settings)
        , m_angleAxis(settings.latheAngleAxis >= 0 && settings.latheAngleAxis < 6 ? settings.latheAngleAxis : -1)
    {
        m_parser.setSpindleSpeed(settings.initialSpindleSpeed);
        const int lines = source ? source->lineCount() : 0;
        const int growSize = int(geometry_lines_detail::nearestBudget(qint64(lines / 6) * 4) / 4);
        m_angles.setGrowSize(growSize);
        m_factors.setGrowSize(growSize);
    }

    void addStraight(const TargetPoint &p, const TargetPoint &q)
    {
        if (q.attrs().isRapid()) {
            if (admit(1))
                addPiece(p, q, p.xyz(), q.xyz(), 0.0f);
        } else
            subdivide(p, q, p.xyz(), q.xyz(), false);
    }

    void addArc(const TargetPoint &p, const TargetPoint &q)
    {
        if (m_angleAxis != -1) {
            m_degreesPerLength = (angleOf(q) - angleOf(p)) / m_arcs.pathLength();
            m_arcs.rewind();
        }
        Vector3D from;
        Vector3D to;
        while (m_arcs.nextPair(from, to) && !failed() && !isCancelled())
            subdivide(p, q, from, to, true);
    }

    GCodeGeometry *createGeometry() override
    {
        auto *geometry = new LatheGeometry();
        moveInto(geometry);
        geometry->setAngles(std::move(m_angles));
        geometry->setFactors(std::move(m_factors));
        return geometry;
    }

private:
    float angleOf(const TargetPoint &point) const { return orZero(point.axis(m_angleAxis)); }

    float turnsOf(const TargetPoint &p, const TargetPoint &q, const Vector3D &from, const Vector3D &to,
                  bool arc) const
    {
        if (m_angleAxis == -1) {
            const float feed = q.attrs().isRapid() ? m_rapidFeed : q.attrs().feed();
            return q.attrs().spindleSpeed() * ((to - from).length() / feed);
        }
        if (arc)
            return (to - from).length() * m_degreesPerLength / 360.0f;
        return (angleOf(q) - angleOf(p)) / 360.0f;
    }

    void subdivide(const TargetPoint &p, const TargetPoint &q, const Vector3D &from, const Vector3D &to, bool arc)
    {
        const float turns = turnsOf(p, q, from, to, arc);
        // 0/0 turns (no feed and no length): there is nothing to draw.
        if (std::isnan(turns))
            return;
        const float length = (to - from).length();
        float factor = turns * 0.5f / length;
        if (!(factor >= 1.0f))
            factor = 1.0f;
        m_factor = factor;

        const float pieceTurns = 0.027777778f;
        const float stepTurns = std::min(turns, pieceTurns);
        double n = std::trunc(double(turns) / double(stepTurns));
        if (!(n >= 1.0))
            n = 1.0;
        n = std::trunc(n / double(m_factor));
        if (!(n >= 1.0))
            return;
        // Compared before the count is narrowed: n may be far beyond 32 bits.
        if (!admit(n > double(m_limits.movePieces) ? qint64(m_limits.movePieces) + 1 : qint64(n)))
            return;
        const qint32 count = toCount(n);

        const float angle = stepTurns * 360.0f;
        const Vector3D delta = (to - from) / float(count);
        const Vector3D step(delta[0], 0.0f, delta[2]);
        Vector3D a(from[0], 0.0f, from[2]);
        for (qint32 i = 0; i < count && !cancelledAt(i); ++i) {
            const Vector3D b = a + step;
            addPiece(p, q, a, b, angle);
            a = b;
        }
    }

    void addPiece(const TargetPoint &p, const TargetPoint &q, const Vector3D &from, const Vector3D &to, float angle)
    {
        rotateFrame(m_currentFrame, -angle, m_spindleAxis);
        addSegment(p, q, mapThroughFrame(m_previousFrame, from), mapThroughFrame(m_currentFrame, to));
        m_previousFrame = m_currentFrame;

        float a = angle + m_currentAngle;
        a = a - 360.0f * std::trunc(a / 360.0f);
        if (a < 0.0f)
            a += 360.0f;
        m_currentAngle = a;
        m_angles.append(m_currentAngle);
        m_factors.append(m_factor);
    }

    float m_degreesPerLength = 0.0f;
    float m_rapidFeed = 500.0f;
    Vector3D m_spindleAxis{0.0f, 0.0f, 1.0f};
    Matrix3x3 m_previousFrame;
    Matrix3x3 m_currentFrame;
    float m_currentAngle = 0.0f;
    float m_factor = 0.0f;
    sequential_storage<float> m_angles{4194304};
    sequential_storage<float> m_factors{4194304};
    qint32 m_angleAxis = -1;
};

} // namespace line_parsers
