/*
 * Runs a program line by line and turns its motion words into target points. The caller takes a
 * line with nextLine and then its points with nextPoint until that returns false; the next line
 * drops any points left over. nextLine passes the text to the lexer through parseLine, interpret
 * updates the modal state from the words, and addPoint builds a point for a motion code from that
 * state and m_position. Subprogram calls work through the shared m_cursor, and an error in m_error
 * stops the reading.
 */
#include "program/GcodeParser.h"

#include "core/FuzzyCompare.h"
#include "program/ParserLineSource.h"
#include "program/SubprogramsProcessor.h"

#include <cmath>
#include <limits>

namespace {

constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr double mmPerInch = 25.4;

// Word values are truncated toward zero; values outside the 32-bit range (or
// NaN) must not reach the integer conversion.
qint32 truncated(double v)
{
    // Both range tests below are false for NaN, so without this it would reach the cast, which is
    // undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

} // namespace

// X, Y and Z start at 0 but A, B and C at NaN, meaning not yet known; a rotary axis gets a number
// only from an absolute word, since an increment on NaN stays NaN.
GcodeParser::GcodeParser()
    : m_points(25)
    , m_arcs(51)
    , m_position{0.0f, 0.0f, 0.0f, nanF, nanF, nanF}
    , m_subprograms(std::make_unique<SubprogramsProcessor>(&m_cursor, &m_error))
{
    // A line may hold any number of motion words; the storages are rewound
    // for every line, which walks all their blocks, so they keep few.
    m_points.setGeometric(true);
    m_arcs.setGeometric(true);
    m_previous = TargetPoint(0.0f, 0.0f, 0.0f, nanF, nanF, nanF, nullptr);
    m_previous.attrs() = SegmentAttributes();
    m_last = &m_previous;
    m_cursorNext = m_points.end();
    m_delegate = m_subprograms.get();
}

GcodeParser::~GcodeParser() = default;

void GcodeParser::setLineSource(ParserLineSource *source)
{
    m_source = source;
    m_cursor.lineCount = source ? source->lineCount() : 0;
    m_subprograms->setLineSource(source);
}

void GcodeParser::fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
}

void GcodeParser::failInstead(const QString &error)
{
    m_error = error;
}

bool GcodeParser::admitPieces(qint64 movePieces, qint64 programPieces)
{
    const QString error = m_limits.piecesError(m_lastLine + 1, movePieces, programPieces);
    if (error.isEmpty())
        return true;
    fail(error);
    return false;
}

bool GcodeParser::isCancelled() const
{
    return m_source && m_source->isCancelled();
}

// Returns true for a line taken, even if it was skipped or blank and has no points. False stands
// for the end, a cancel or an error; m_error tells the last apart.
bool GcodeParser::nextLine()
{
    m_cursorNext = m_points.end();
    if (!m_source || !m_error.isEmpty())
        return false;
    // While a call runs the outer progress stands still, so a call made from
    // the last line must not end the parse before its body has run.
    if (!m_cursor.inCall && m_cursor.progress >= m_cursor.lineCount)
        return false;
    if (m_source->isCancelled())
        return false;

    m_dwell = 0.0;
    if (m_cursor.skipLines > 0) {
        --m_cursor.skipLines;
    } else if (m_cursor.currentLine >= m_cursor.lineCount) {
        // A call ran past the last line without meeting M17: the end of the
        // program returns from it as an M17 would, so the rest of the program
        // is still read and no line beyond the end is.
        if (m_cursor.inCall && m_delegate)
            m_delegate->endSubprogram();
        // endSubprogram may have moved the cursor back into the program, so the end is tested
        // again.
        if (m_cursor.currentLine >= m_cursor.lineCount) {
            m_cursor.inCall = false;
            m_cursor.progress = m_cursor.lineCount;
            return false;
        }
    } else {
        // Nothing in this function sets the count back when a call returns, so it adds up over
        // calls and stops endless recursion. With a limit of 1000 the 1001st such line fails.
        if (m_cursor.inCall && ++m_callLines > m_limits.callLines) {
            // progress is one past the outermost calling line.
            fail(ParseLimits::callLinesText(m_cursor.progress, m_limits.callLines));
            return false;
        }
        m_lastLine = m_cursor.currentLine;
        parseLine(m_source->line(m_cursor.currentLine));
    }

    // This step also follows a line whose call or return moved m_cursor, so the line looked at
    // next is one after the place the delegate set.
    ++m_cursor.currentLine;
    if (!m_cursor.inCall) {
        m_cursor.progress = m_cursor.currentLine;
        m_source->setProgress(m_cursor.progress);
    }
    return true;
}

// Hands out the moves of the current line as pairs: with points a and b these are m_previous to a,
// then a to b. The pointers lead into storage that a later parseLine reuses.
bool GcodeParser::nextPoint(const TargetPoint *&previous, const TargetPoint *&current)
{
    if (m_cursorNext == m_points.end())
        return false;
    previous = m_cursorPrevious;
    current = &*m_cursorNext;
    m_cursorPrevious = current;
    ++m_cursorNext;
    return true;
}

void GcodeParser::parseLine(QStringView line)
{
    // The end point of the last line with moves must be copied out, with its arc, before the
    // rewind lets their slots be reused. If the line before left no points, m_previous already
    // holds the right one.
    if (m_points.count() > 0) {
        m_previous = *m_last;
        if (m_last->arc()) {
            m_previousArc = *m_last->arc();
            m_previous.setArc(&m_previousArc);
        }
        m_points.rewind();
        m_arcs.rewind();
    }
    if (!m_lexer.parse(line))
        return;
    interpret();
    m_cursorPrevious = &m_previous;
    m_cursorNext = m_points.begin();
}

void GcodeParser::interpret()
{
    m_dwell = 0.0;

    for (const GcodeLineLexer::ScalarWord &word : m_lexer.scalarWords()) {
        switch (word.kind) {
        case GcodeLineLexer::F:
            m_feed = m_metric ? word.value : word.value * mmPerInch;
            break;
        case GcodeLineLexer::S:
            m_spindleSpeed = word.value;
            m_spindleSpeedSeen = true;
            break;
        case GcodeLineLexer::T:
            m_toolT = truncated(word.value);
            m_toolTSeen = true;
            break;
        case GcodeLineLexer::D:
            m_toolD = truncated(word.value);
            m_toolDSeen = true;
            break;
        default:
            break;
        }
    }

    if (m_delegate) {
        for (qint32 number : m_lexer.oLabels())
            m_delegate->label(number);
    }

    // P gives the label and L the repeat count: "M98 P100 L3" passes label 100 and repeat 3. The
    // kind is filled in at the call.
    const SubprogramCall call{0, truncated(m_lexer.pValue()), truncated(m_lexer.lValue())};
    for (quint16 code : m_lexer.mCodes()) {
        switch (code) {
        case gcode(3): m_spindleState = 2; break;
        case gcode(4): m_spindleState = 3; break;
        case gcode(5): m_spindleState = 1; break;
        case gcode(7): m_coolant |= Mist; break;
        case gcode(8): m_coolant |= Flood; break;
        case gcode(9): m_coolant = 0; break;
        case gcode(17):
            if (m_delegate)
                m_delegate->endSubprogram();
            break;
        case gcode(98):
            if (m_delegate)
                m_delegate->callSubprogram({SubprogramCall::M98, call.label, call.repeat});
            break;
        default:
            break;
        }
    }

    const auto &gCodes = m_lexer.gCodes();
    // Modes are set in this first pass and motions made in a second, so their order on the line
    // does not matter: in "G1 X5 G91" the move is already incremental.
    for (quint16 code : gCodes) {
        switch (code) {
        case gcode(4): m_dwell += m_lexer.pValue(); break;
        case gcode(17): m_plane = PlaneXY; break;
        case gcode(18): m_plane = PlaneZX; break;
        case gcode(19): m_plane = PlaneYZ; break;
        case gcode(20): m_metric = false; break;
        case gcode(21): m_metric = true; break;
        case gcode(40): m_compensation = 1; break;
        case gcode(41): m_compensation = 2; break;
        case gcode(42): m_compensation = 3; break;
        case gcode(65):
            if (m_delegate)
                m_delegate->callSubprogram({SubprogramCall::G65, call.label, call.repeat});
            break;
        case gcode(90): m_absolute = true; break;
        case gcode(91): m_absolute = false; break;
        case gcode(90, 1): m_arcCenterAbsolute = true; break;
        case gcode(91, 1): m_arcCenterAbsolute = false; break;
        default: break;
        }
    }

    for (quint16 code : gCodes) {
        switch (code) {
        case gcode(0):
        case gcode(1):
        case gcode(38, 2):
        case gcode(2):
        case gcode(3):
            addPoint(code);
            break;
        default:
            break;
        }
    }
}

void GcodeParser::addPoint(quint16 code)
{
    const float *words = m_lexer.axisValues();
    float target[6];
    for (int i = 0; i < 6; ++i) {
        const float w = words[i];
        if (std::isnan(w)) {
            target[i] = m_position[i];
            continue;
        }
        // Lengths are taken in the units in force; angles never scale.
        const double value = (i < 3 && !m_metric) ? double(w) * mmPerInch : double(w);
        // In inches and incremental mode, X2 from position 10 gives 10 + 2 * 25.4 = 60.8.
        target[i] = float(m_absolute ? value : double(m_position[i]) + value);
    }

    ArcParams *arc = nullptr;
    const bool isArc = code == gcode(2) || code == gcode(3);
    if (isArc) {
        arc = m_arcs.take();
        arc->clear();
        const float *a = m_lexer.arcValues();
        arc->setCenter(a[0], a[1], a[2], a[3]);
        arc->setClockwise(code == gcode(2));
        arc->setAbsoluteCenter(m_arcCenterAbsolute);
        if (!m_metric)
            arc->toMetric();
    }

    TargetPoint *point = m_points.take();
    new (point) TargetPoint(target[0], target[1], target[2], target[3], target[4], target[5], arc);
    SegmentAttributes &attrs = point->attrs();
    attrs = SegmentAttributes();
    if (code == gcode(0))
        attrs.setMotion(SegmentAttributes::Rapid);
    if (!isArc) {
        // Unset rotary axes are NaN on both sides here, so isEqual must take two NaN as equal for
        // a pure Z move to be marked.
        const bool zOnly = isEqual(target[0], m_position[0]) && isEqual(target[1], m_position[1])
            && !isEqual(target[2], m_position[2]) && isEqual(target[3], m_position[3])
            && isEqual(target[4], m_position[4]) && isEqual(target[5], m_position[5]);
        attrs.setZMovement(zOnly);
    }
    attrs.setAbsolute(m_absolute);
    attrs.setSpindleSpeed(float(m_spindleSpeed));
    attrs.setFeed(float(m_feed));
    attrs.setMist(m_coolant & Mist);
    attrs.setFlood(m_coolant & Flood);
    attrs.setMetric(m_metric);
    attrs.setHasSpindleSpeed(m_spindleSpeedSeen);
    attrs.setSpindleState(m_spindleState);
    attrs.setPlane(m_plane);
    attrs.setRadiusCompensation(m_compensation);
    // D wins over T once any line has had a D word; with neither seen no tool is set.
    if (m_toolDSeen)
        attrs.setTool(m_toolD);
    else if (m_toolTSeen)
        attrs.setTool(m_toolT);

    m_last = point;
    // The position moves last, since the increments and the Z test above need the old one.
    for (int i = 0; i < 6; ++i)
        m_position[i] = target[i];
}
