#include "tasks/RunOffsets.h"

#include "core/FuzzyCompare.h"
#include "program/GcodeLineLexer.h"
#include "program/LineSegment.h"
#include "program/ProgramData.h"
#include "program/StartLineCommands.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;

// "G54" .. "G59.3" of a code word; empty for any other.
QString systemOfCode(quint16 code)
{
    switch (code) {
    case gcode(54): case gcode(55): case gcode(56): case gcode(57): case gcode(58): case gcode(59):
        return QStringLiteral("G%1").arg(code / 256);
    case gcode(59, 1): case gcode(59, 2): case gcode(59, 3):
        return QStringLiteral("G59.%1").arg(code % 256);
    default:
        return QString();
    }
}

// The system a G10's P word names: 1 to 6 G54 to G59, 7 G59.1, 8 G59.2,
// 9 G59.3; 0 (and what is no number of those) none.
QString systemOfP(double p)
{
    static const char *const codes[] = {nullptr, "G54", "G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2", "G59.3"};
    const double rounded = std::round(p);
    if (!(std::fabs(p - rounded) < 1e-6) || rounded < 1.0 || rounded > 9.0)
        return QString();
    return QLatin1String(codes[int(rounded)]);
}

// Only lines with a G or an M word change offsets or systems; most lines of
// a long program are moves in the mode before.
bool mayChangeOffsets(QStringView line)
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == u'G' || u == u'g' || u == u'M' || u == u'm')
            return true;
    }
    return false;
}

} // namespace

bool WorkOffsets::operator==(const WorkOffsets &o) const
{
    return stored == o.stored && g92 == o.g92 && isEqual(double(tlo), double(o.tlo)) && system == o.system;
}

// Where the parser stands against the toolpath: the machine position of an
// axis is the toolpath's number plus base, the frame (system offset, G92
// shift, tool length) the number was placed in. An absolute move puts the
// axis in the frame of the moment; an incremental one keeps the frame it
// had; a change of the offsets moves nothing.
struct RunOffsetsReader::State
{
    WorkOffsets offsets;
    bool inches = false;
    bool absolute = true;
    double base[4] = {0.0, 0.0, 0.0, 0.0};
    bool placed[4] = {false, false, false, false};
    bool lost[4] = {false, false, false, false};
    // The toolpath's number for an axis the run has not placed: where the
    // run found it, in the frame of its start.
    double startPosition[4] = {0.0, 0.0, 0.0, 0.0};

    double frame(int axis) const
    {
        const Vector4D system = offsets.stored.value(offsets.system);
        return double(system[axis]) + double(offsets.g92[axis]) + (axis == 2 ? double(offsets.tlo) : 0.0);
    }
};

RunOffsetsReader::RunOffsetsReader()
    : m_lexer(std::make_unique<GcodeLineLexer>())
    , m_state(std::make_unique<State>())
{
}

RunOffsetsReader::~RunOffsetsReader() = default;

void RunOffsetsReader::setStart(const Start &start)
{
    m_start = start;
    m_data = nullptr;
}

void RunOffsetsReader::restart(const ProgramData &data)
{
    m_data = &data;
    m_revision = data.revision();
    m_next = std::max(m_start.line, 0);
    m_unknownAt = -1;
    *m_state = State();
    State &s = *m_state;
    s.offsets = m_start.offsets;
    for (int axis = 0; axis < 4; ++axis) {
        s.startPosition[axis] = double(m_start.position[axis]);
        s.base[axis] = s.frame(axis);
    }
    // From a later line the lines that lead to it placed X, Y and Z (and A
    // where the toolpath has it) in the frame of the start.
    if (m_start.line > 0) {
        const LineSegmentsInfo info = start_line::findLineSegments(&data, m_start.line);
        for (int axis = 0; axis < 4; ++axis) {
            const double at = !info.valid ? NAN : axis < 3 ? double(info.segment->start()[axis])
                                                            : double(info.segment->startABC()[0]);
            s.placed[axis] = std::isfinite(at);
        }
    }
}

WorkOffsets RunOffsetsReader::before(const ProgramData &data, int line)
{
    const int end = std::min(std::max(line, 0), data.lineCount());
    if (&data != m_data || data.revision() != m_revision || end < m_next)
        restart(data);
    for (; m_next < end; ++m_next) {
        const QStringView *text = data.line(m_next);
        if (text)
            follow(data, m_next);
    }
    return m_state->offsets;
}

void RunOffsetsReader::follow(const ProgramData &data, int index)
{
    const QStringView line = *data.line(index);
    if (!mayChangeOffsets(line)) {
        // A move in the mode before: its axes are placed in the frame they
        // are in, as a move with a G word is (below).
        if (!m_lexer->parse(line) || !m_lexer->hasAxisWord())
            return;
    } else if (!m_lexer->parse(line)) {
        return;
    }
    GcodeLineLexer &lexer = *m_lexer;
    State &s = *m_state;
    bool g10 = false;
    bool g53 = false;
    bool returns = false;
    bool g92 = false;
    bool g92Clear = false;
    bool g43 = false;
    bool g49 = false;
    for (const quint16 code : lexer.gCodes()) {
        const QString system = systemOfCode(code);
        if (!system.isEmpty()) {
            s.offsets.system = system;
            continue;
        }
        switch (code) {
        case gcode(20): s.inches = true; break;
        case gcode(21): s.inches = false; break;
        case gcode(90): s.absolute = true; break;
        case gcode(91): s.absolute = false; break;
        case gcode(10): g10 = true; break;
        case gcode(53): g53 = true; break;
        case gcode(28): case gcode(30): returns = true; break;
        case gcode(92): g92 = true; break;
        case gcode(92, 1): g92Clear = true; break;
        case gcode(43, 1): g43 = true; break;
        case gcode(49): g49 = true; break;
        default: break;
        }
    }
    const float *words = lexer.axisValues();
    const auto named = [words](int axis) { return !std::isnan(words[axis]); };
    const auto valueOf = [&s, words](int axis) {
        return axis < 3 && s.inches ? double(words[axis]) * mmPerInch : double(words[axis]);
    };
    // The parser's work position of an axis in the frame of the moment; NaN
    // when it is not known.
    const auto position = [&](int axis) {
        if (s.lost[axis])
            return double(NAN);
        double number = s.startPosition[axis];
        if (s.placed[axis]) {
            const LineSegmentsInfo info = start_line::findLineSegments(&data, index);
            number = !info.valid ? NAN : axis < 3 ? double(info.segment->start()[axis])
                                                  : double(info.segment->startABC()[0]);
        }
        return number + s.base[axis] - s.frame(axis);
    };
    const auto unknown = [this, index]() {
        if (m_unknownAt < 0)
            m_unknownAt = index;
    };

    if (g10) {
        const double l = lexer.lValue();
        const QString target = std::fabs(lexer.pValue()) < 1e-6 ? s.offsets.system : systemOfP(lexer.pValue());
        if ((l == 2.0 || l == 20.0) && !target.isEmpty()) {
            Vector4D stored = s.offsets.stored.value(target);
            for (int axis = 0; axis < 4; ++axis) {
                if (!named(axis))
                    continue;
                double value = valueOf(axis);
                if (l == 20.0) {
                    // The system's offset that makes the position the value:
                    // the machine position less the G92 shift and the tool
                    // length, less the value.
                    value = position(axis) + s.frame(axis) - double(s.offsets.g92[axis])
                        - (axis == 2 ? double(s.offsets.tlo) : 0.0) - value;
                    if (!std::isfinite(value))
                        unknown();
                }
                stored[axis] = float(value);
            }
            // The frame of the moment changes with it, not the machine.
            s.offsets.stored.insert(target, stored);
        }
        return;
    }
    if (g92) {
        for (int axis = 0; axis < 4; ++axis) {
            if (!named(axis))
                continue;
            const double shift = position(axis) + double(s.offsets.g92[axis]) - valueOf(axis);
            if (!std::isfinite(shift))
                unknown();
            s.offsets.g92[axis] = float(shift);
        }
        return;
    }
    if (g92Clear)
        s.offsets.g92 = Vector4D();
    if (g43 && named(2))
        s.offsets.tlo = float(valueOf(2));
    if (g49)
        s.offsets.tlo = 0.0f;
    for (const quint16 code : lexer.mCodes()) {
        if (code == gcode(2) || code == gcode(30))
            s.offsets.system = QStringLiteral("G54");
    }
    if (g43)
        return;
    if (returns) {
        // To a stored position the toolpath does not follow: every axis the
        // line names, all of them when it names none.
        bool any = false;
        for (int axis = 0; axis < 4; ++axis)
            any = any || named(axis);
        for (int axis = 0; axis < 4; ++axis) {
            if (!any || named(axis))
                s.lost[axis] = true;
        }
        return;
    }
    if (!lexer.hasAxisWord())
        return;
    for (int axis = 0; axis < 4; ++axis) {
        if (!named(axis))
            continue;
        if (g53) {
            // The toolpath takes machine coordinates for its numbers.
            s.base[axis] = 0.0;
        } else if (s.absolute) {
            s.base[axis] = s.frame(axis);
        } else if (s.lost[axis]) {
            // An incremental move from a place not known: not known either.
            continue;
        } else if (!s.placed[axis]) {
            // An incremental move from where the run found the axis, in the
            // frame of the start, which the toolpath counts from its own 0.
            s.base[axis] += s.startPosition[axis];
        }
        s.placed[axis] = true;
        s.lost[axis] = false;
    }
}

namespace {

// A G word of 5x or 10 (blanks and leading zeros allowed, as the lexer
// reads them): the lines that may name a system. A cheap look, since the
// whole program is read for them at the start of a run.
bool mayNameSystem(QStringView line)
{
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = line.at(i).unicode();
        if (c != u'G' && c != u'g')
            continue;
        int j = i + 1;
        while (j < n && (line.at(j) == QLatin1Char(' ') || line.at(j) == QLatin1Char('\t') || line.at(j) == QLatin1Char('0')))
            ++j;
        if (j < n && line.at(j) == QLatin1Char('5'))
            return true;
        if (j + 1 < n && line.at(j) == QLatin1Char('1') && line.at(j + 1) == QLatin1Char('0'))
            return true;
    }
    return false;
}

} // namespace

QStringList RunOffsetsReader::namedSystems(const ProgramData &data)
{
    QStringList systems;
    GcodeLineLexer lexer;
    const auto add = [&systems](const QString &system) {
        if (!system.isEmpty() && !systems.contains(system))
            systems << system;
    };
    for (int i = 0; i < data.lineCount(); ++i) {
        const QStringView *text = data.line(i);
        if (!text || !mayNameSystem(*text) || !lexer.parse(*text))
            continue;
        bool g10 = false;
        for (const quint16 code : lexer.gCodes()) {
            add(systemOfCode(code));
            g10 = g10 || code == gcode(10);
        }
        if (g10 && (lexer.lValue() == 2.0 || lexer.lValue() == 20.0))
            add(systemOfP(lexer.pValue()));
    }
    return systems;
}
