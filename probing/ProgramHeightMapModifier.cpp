#include "probing/ProgramHeightMapModifier.h"

#include "controller/CncGrblParams.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "core/AsyncTask.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "core/ObjectHelpers.h"
#include "core/TaskProgressDialog.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ModalFrame.h"
#include "execution/ProgramWithData.h"
#include "probing/ProbeProgram.h"
#include "program/GCodeModel.h"
#include "program/GCodeProgramData.h"
#include "program/GcodeLineLexer.h"
#include "program/HeightMapData.h"
#include "program/HeightMapInterpolator.h"
#include "program/HeightMapSegmentList.h"
#include "program/VisualizerProgramData.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The result grows by this many characters whenever it is full.
constexpr int growCharacters = 8388608;
// How many pieces of one line are written between two looks at the cancel flag.
constexpr int cancelCheckPieces = 65536;

bool fuzzyDiffers(double a, double b)
{
    return std::fabs(a - b) * 1e12 > std::min(std::fabs(a), std::fabs(b));
}

bool areaDiffers(const QRectF &a, const QRectF &b)
{
    return fuzzyDiffers(a.x(), b.x()) || fuzzyDiffers(a.y(), b.y()) || fuzzyDiffers(a.width(), b.width())
           || fuzzyDiffers(a.height(), b.height());
}

void reserveFor(QString &result, int more)
{
    if (result.size() + more > result.capacity())
        result.reserve(result.capacity() + std::max(growCharacters, more));
}

// A line as it was, without its surrounding blanks, and CR LF.
void appendLine(QString &result, QStringView line)
{
    const QStringView text = line.trimmed();
    reserveFor(result, int(text.size()) + 2);
    result.append(text);
    result.append(QLatin1String("\r\n"));
}

// Cuts the moves of one line into pieces of at most one interpolation step
// and raises each piece's end by the map's height there. The first piece
// starts at the height the machine's Z holds already (what the caller
// knows of it), so that incremental output adds up to the surface.
class HeightMapLineTransformer
{
public:
    HeightMapLineTransformer(const QRectF &area, float stepX, float stepY, const DoubleTable &values)
        : m_origin{area.x(), area.y()}
        , m_interpolator(m_origin, &values, values.columnCount(), values.rowCount(), area.width(), area.height(), true)
    {
        m_splitter.initSegmentList(stepX, stepY);
    }

    void setStopCheck(std::function<bool()> check)
    {
        m_stopCheck = check;
        m_splitter.setStopCheck(std::move(check));
    }

    // The pieces of the line; when stopped, only some of them (the caller
    // throws them away). With firstWhole the line's first segment is one
    // piece: the machine is not where the toolpath thinks, so no point
    // between its ends is one the program named. startHeight is the height
    // already in the machine's Z where the line starts.
    // The heights are those at the pieces' X and Y moved by shiftX, shiftY:
    // where the tool is when the machine stands apart from the toolpath by
    // that much (after a return to a stored position).
    const std::vector<LineSegment> &process(const GeometryLines &lines, const SegmentRange &range, bool firstWhole,
                                            double startHeight, double shiftX = 0.0, double shiftY = 0.0)
    {
        m_shift[0] = shiftX;
        m_shift[1] = shiftY;
        m_splitter.loadRange(lines, range, firstWhole);
        m_pieces.clear();
        m_endHeight = startHeight;
        // Raising millions of pieces takes longer than cutting them: an
        // Abort that stopped the cutting is not kept waiting for it.
        if (stopped() || exceeded())
            return m_pieces;
        Vector3D previousEnd;
        bool hasPrevious = false;
        int sinceCheck = 0;
        for (const LineSegment &segment : m_splitter.segments()) {
            if (++sinceCheck == cancelCheckPieces) {
                sinceCheck = 0;
                if (stopped())
                    return m_pieces;
            }
            LineSegment piece = segment;
            Vector3D start = piece.start();
            if (hasPrevious)
                start = previousEnd;
            else
                start[2] = float(double(start[2]) + startHeight);
            Vector3D end = piece.end();
            m_endHeight = height(end);
            end[2] = float(double(end[2]) + m_endHeight);
            piece.setStart(start);
            piece.setEnd(end);
            m_pieces.push_back(piece);
            previousEnd = end;
            hasPrevious = true;
        }
        return m_pieces;
    }

    // The height in the machine's Z at the end of the last line processed.
    double endHeight() const { return m_endHeight; }
    // The lines would be cut into more pieces than a rewrite may write: the
    // last line processed was not cut.
    bool exceeded() const { return m_splitter.exceeded(); }
    qint64 pieceLimit() const { return m_splitter.pieceLimit(); }

    void release() { m_splitter.releaseSegmentList(); }

private:
    double height(const Vector3D &p) const
    {
        return m_interpolator.value(double(p[0]) + m_shift[0], double(p[1]) + m_shift[1]);
    }
    bool stopped() const { return m_stopCheck && m_stopCheck(); }

    double m_origin[2];
    HeightMapInterpolator m_interpolator;
    HeightMapSegmentList m_splitter;
    std::vector<LineSegment> m_pieces;
    std::function<bool()> m_stopCheck;
    double m_endHeight = 0.0;
    double m_shift[2] = {0.0, 0.0};
};

bool isCancelled(const AsyncTask *task)
{
    return task && task->isCancelled();
}

// What the words of one line mean for its rewriting.
struct LineWords
{
    // The words kept for the first piece, concatenated.
    QString kept;
    // The same without G90 and G91, for a line written as incremental
    // pieces.
    QString keptWithoutDistance;
    // G0, G1, G2 or G3.
    bool hasMotion = false;
    // A G word other than motion and the modal words below, or an M word:
    // without a motion word the line is copied.
    bool hasOther = false;
    // A G word other than motion and the modal words: a move of such a line
    // (a probe, a tool length offset) ends where the toolpath cannot tell.
    bool otherG = false;
    // G53, G28, G30, G28.1 or G30.1: the coordinates mean something else
    // than the toolpath's work coordinates. The line is copied as it stands.
    bool coordinateWord = false;
    // G28 or G30: a return to a stored position, of the named axes or, with
    // none named, of all.
    bool returnsHome = false;
    // ... and the stored position is G30's, not G28's.
    bool returnsToG30 = false;
    // G92 (with its decimals), G10 L2 or G10 L20: the work origin moves.
    bool originMove = false;
    // G54 to G59.3: the line's coordinates are those of this system.
    bool systemWord = false;
    quint16 system = 0;
    // X, Y or Z named.
    bool named[3] = {false, false, false};

    bool namesAxis() const { return named[0] || named[1] || named[2]; }
};

// Fills w (its text reused from line to line) from the lexer's words.
void classifyWords(const GcodeLineLexer &lexer, bool *motionSeen, LineWords &w)
{
    w.kept.clear();
    w.keptWithoutDistance.clear();
    w.hasMotion = w.hasOther = w.otherG = w.coordinateWord = w.returnsHome = w.returnsToG30 = w.originMove =
        w.systemWord = false;
    w.system = 0;
    w.named[0] = w.named[1] = w.named[2] = false;
    bool g10 = false;
    double l = 0.0;
    const auto keep = [&w](QStringView view) {
        w.kept.append(view);
        w.keptWithoutDistance.append(view);
    };
    for (const GcodeLineLexer::Word &word : lexer.words()) {
        const QStringView view = word.view();
        if (view.isEmpty())
            continue;
        const char16_t letter = QChar(view.at(0)).toUpper().unicode();
        switch (letter) {
        case u'X': w.named[0] = true; continue;
        case u'Y': w.named[1] = true; continue;
        case u'Z': w.named[2] = true; continue;
        case u'I': case u'J': case u'K': case u'R':
            // The rewritten coordinates take their place.
            continue;
        case u'G': {
            const quint16 code = encodeCodeWord(view);
            switch (code) {
            case gcode(0): case gcode(1):
                keep(view);
                *motionSeen = true;
                w.hasMotion = true;
                continue;
            case gcode(2): case gcode(3):
                // The parser made chords of the arc.
                keep(QStringView(u"G1"));
                *motionSeen = true;
                w.hasMotion = true;
                continue;
            case gcode(17): case gcode(18): case gcode(19):
                // No arcs are written: the plane is of no use.
                continue;
            case gcode(90): case gcode(91):
                w.kept.append(view);
                continue;
            case gcode(20): case gcode(21): case gcode(40): case gcode(41): case gcode(42): case gcode(94):
                // Modal words that leave the coordinates' meaning to the
                // toolpath, which follows them.
                keep(view);
                continue;
            case gcode(54): case gcode(55): case gcode(56): case gcode(57): case gcode(58): case gcode(59):
            case gcode(59, 1): case gcode(59, 2): case gcode(59, 3):
                keep(view);
                w.systemWord = true;
                w.system = code;
                continue;
            case gcode(53): case gcode(28, 1): case gcode(30, 1):
                w.coordinateWord = true;
                continue;
            case gcode(28): case gcode(30):
                w.coordinateWord = true;
                w.returnsHome = true;
                w.returnsToG30 = code == gcode(30);
                continue;
            case gcode(92): case gcode(92, 1): case gcode(92, 2): case gcode(92, 3):
                w.originMove = true;
                continue;
            case gcode(10):
                g10 = true;
                continue;
            default:
                keep(view);
                w.hasOther = true;
                w.otherG = true;
                continue;
            }
        }
        case u'M':
            w.hasOther = true;
            keep(view);
            continue;
        case u'L':
            l = view.mid(1).toString().toDouble();
            keep(view);
            continue;
        default:
            keep(view);
            continue;
        }
    }
    // G10 L1 writes the tool table, which moves nothing.
    if (g10 && (l == 2.0 || l == 20.0))
        w.originMove = true;
}

// Where the machine's X, Y and Z are against the toolpath. An axis is known
// once a line moved it to a place the program named in the work
// coordinates the toolpath follows; the toolpath starts at 0, which is not
// where the machine is, so nothing is known at the start. Z, known or not,
// moves with the toolpath from where the last line that placed it left it:
// an incremental move, or a move that does not name Z, takes it as far as
// the toolpath says. What the machine's Z holds beyond the toolpath is the
// height added by the last compensated piece, none after a line that put Z
// at a place of its own.
//
// Z is parked while it stands where no line of the program put it in work
// coordinates: at the start (where the operator left it), and after a line
// that put it at a machine place (G53 with Z, G28 or G30 returning Z) or at
// a probe's contact. A parked Z may be at the top of its travel: moves that
// do not name Z leave it there, and the first move that names Z ends at its
// programmed Z plus the whole height there; compensation goes on from it.
struct MachinePlace
{
    bool known[3] = {false, false, false};
    // X or Y went where the toolpath does not follow (machine coordinates,
    // a stored position, a probe): the map's heights at the toolpath's X
    // and Y are not those under the tool until a line names both again.
    bool lostXY = false;
    // Where the machine's X and Y stand apart from the toolpath's, when that
    // is known: after a return to a stored position the board reported, the
    // stored place less the toolpath's; the moves after it (incremental
    // ones, and those that do not name the axis) keep the distance. An
    // axis the program placed again stands where the toolpath has it.
    bool shiftKnown[2] = {false, false};
    double shift[2] = {0.0, 0.0};
    // The map's height in the machine's Z now.
    double added = 0.0;
    bool parked = true;

    bool all() const { return known[0] && known[1] && known[2]; }
    bool xy() const { return known[0] && known[1]; }
    // The heights under the tool can be told from the toolpath's X and Y.
    bool heightsKnown() const { return !lostXY || (shiftKnown[0] && shiftKnown[1]); }
    // The coordinates changed their meaning under the machine.
    void forget()
    {
        known[0] = known[1] = known[2] = false;
        shiftKnown[0] = shiftKnown[1] = false;
    }
    // After a line that named some axes: an absolute one is known when the
    // line took it where it said; an incremental one when it was known.
    void follow(const LineWords &w, bool absolute, bool toNamedPlace)
    {
        for (int i = 0; i < 3; ++i) {
            if (!w.named[i])
                continue;
            known[i] = toNamedPlace && (absolute || known[i]);
            if (i < 2 && (known[i] || !toNamedPlace)) {
                // Where the program put it, or a place of its own.
                shiftKnown[i] = known[i];
                shift[i] = 0.0;
            }
        }
        if (!toNamedPlace && (w.named[0] || w.named[1]))
            lostXY = true;
        else if (xy())
            lostXY = false;
    }
    // After a copied line: one that put Z at a place (absolute, in machine
    // coordinates, a probe's contact) leaves no height in it; an
    // incremental one keeps what Z held. A place of its own parks Z; a work
    // place the program named is where compensation goes on from.
    void copied(const LineWords &w, bool absolute, bool toNamedPlace)
    {
        if (!w.named[2])
            return;
        if (!toNamedPlace) {
            added = 0.0;
            parked = true;
        } else if (absolute) {
            added = 0.0;
            parked = false;
        }
    }
    // G28 or G30: the axes it names, all when it names none, go to the
    // stored position (through the named point); the others stay. The
    // stored place, when known, in work coordinates, and the toolpath's
    // place there, tell how far the machine stands from the toolpath.
    void returned(const LineWords &w, const std::optional<ProgramHeightMapModifier::Place> &stored,
                  const double toolpath[3])
    {
        const bool all = !w.namesAxis();
        for (int i = 0; i < 3; ++i) {
            if (!all && !w.named[i])
                continue;
            known[i] = false;
            if (i < 2) {
                shiftKnown[i] = stored && std::isfinite(toolpath[i]);
                shift[i] = shiftKnown[i] ? (*stored)[i] - toolpath[i] : 0.0;
            }
        }
        if (all || w.named[0] || w.named[1])
            lostXY = true;
        if (all || w.named[2]) {
            added = 0.0;
            parked = true;
        }
    }
};

// How the pieces of one line are written.
enum class Writing { Copy, Absolute, Incremental, IncrementalInAbsolute };

} // namespace

QString ProgramHeightMapModifier::modify(const ProgramData &source, const GCodeModel &model, const HeightMapData &map,
                                         const QPointF &workOffset, AsyncTask *task, QString *refusal,
                                         const StoredPlaces &stored)
{
    QString result;
    const int lineCount = source.lineCount();
    if (lineCount <= 0)
        return result;
    const GeometryLines &lines = model.geometry()->lines();
    result.reserve(source.textLength());

    const QRectF probed = map.probeSettings().area.value();
    const bool machineMap = map.probeSettings().coordType.value() == 1;
    const HeightMapDrawSettings &draw = map.drawSettings();
    const float stepX = float(probed.width() / (draw.interpolationStepX.value() - 1.0));
    const float stepY = float(probed.height() / (draw.interpolationStepY.value() - 1.0));
    // Made for the first line written under the map, in the system then in
    // effect (the only one: another system after it is refused).
    std::optional<HeightMapLineTransformer> transformer;

    GcodeLineLexer lexer;
    bool motionSeen = false;
    MachinePlace place;
    LineWords w;
    // The work coordinate system the program selected last; before its
    // first selection, the one the board is in.
    bool systemSelected = false;
    quint16 system = 0;
    // The line just read selected a system other than the one in effect:
    // its coordinates mean other places than the same numbers before.
    bool systemChanged = false;
    // A line was written under the map: from here on the map lies in the
    // work coordinates of that moment.
    bool compensated = false;
    // What incremental pieces meant to move and the board will not, because
    // the written numbers are rounded: carried into the next piece, so that
    // a long run of short pieces does not drift. In the units written.
    double residue[3] = {0.0, 0.0, 0.0};
    const auto placedAbsolutely = [&residue](const LineWords &words) {
        for (int a = 0; a < 3; ++a) {
            if (words.named[a])
                residue[a] = 0.0;
        }
    };
    // How far the work coordinates of the system in effect stand from those
    // of the board's current system: nothing before the program selects
    // one; not known when the board's "$#" answer did not give both.
    const auto systemShift = [&]() -> std::optional<Place> {
        if (!systemSelected)
            return Place{0.0, 0.0, 0.0};
        const auto it = stored.systemOffsets.constFind(system);
        if (!stored.currentOffset || it == stored.systemOffsets.constEnd())
            return std::nullopt;
        return Place{(*it)[0] - (*stored.currentOffset)[0], (*it)[1] - (*stored.currentOffset)[1],
                     (*it)[2] - (*stored.currentOffset)[2]};
    };
    // A stored place in the work coordinates of the system in effect.
    const auto storedIn = [&](const std::optional<Place> &now) -> std::optional<Place> {
        const std::optional<Place> shift = systemShift();
        if (!now || !shift)
            return std::nullopt;
        return Place{(*now)[0] - (*shift)[0], (*now)[1] - (*shift)[1], (*now)[2] - (*shift)[2]};
    };
    // Where the toolpath stands after the lines so far (it starts at 0 and
    // does not follow G28 and G30).
    double toolpath[3] = {0.0, 0.0, 0.0};
    // The last line that took X or Y where the toolpath does not follow.
    int lostAt = -1;
    const auto refuse = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        return QString();
    };
    const auto lineText = [&source](int i) { return source.line(i)->trimmed().toString(); };
    QString words;
    char number[gcodeNumberCapacity];
    const auto copyLine = [&](int i, QStringView line) {
        appendLine(result, line);
        if (task)
            task->setProgress(i + 1);
    };
    // A line that moves the origin under the map stops the rewriting: the
    // map would no longer lie under the tool.
    const auto keepsOrigin = [&](int i, QStringView line) {
        QString why;
        systemChanged = false;
        if (w.originMove) {
            why = tr("line %1 (\"%2\") moves the work origin: the map would no longer lie under the tool.");
        } else if (w.systemWord) {
            systemChanged = !systemSelected || w.system != system;
            if (compensated && systemChanged)
                why = tr("line %1 (\"%2\") selects another work coordinate system after moves under the map: the "
                         "map would no longer lie under the tool.");
            systemSelected = true;
            system = w.system;
        }
        if (why.isEmpty())
            return true;
        if (refusal)
            *refusal = why.arg(i + 1).arg(line.trimmed().toString());
        return false;
    };
    for (int i = 0; i < lineCount; ++i) {
        if (isCancelled(task))
            break;
        const QStringView line = *source.line(i);
        const SegmentRange range(model, i);
        if (!range.valid) {
            // A line without moves may still set or change what the
            // coordinates mean (G92 X0, G10 L20, G55), or return to a
            // stored position (G28, whose words are no move's).
            if (line.contains(QLatin1Char('G'), Qt::CaseInsensitive) && lexer.tokenize(line)) {
                bool seen = motionSeen;
                classifyWords(lexer, &seen, w);
                if (!keepsOrigin(i, line))
                    return QString();
                if (w.returnsHome) {
                    place.returned(w, storedIn(w.returnsToG30 ? stored.g30 : stored.g28), toolpath);
                    residue[0] = residue[1] = residue[2] = 0.0;
                    if (place.lostXY)
                        lostAt = i;
                }
                if (systemChanged)
                    place.forget();
            }
            copyLine(i, line);
            continue;
        }
        const Vector3D toolpathEnd = lines.at(range.last)->end();
        const auto leaveLine = [&toolpath, &toolpathEnd]() {
            for (int a = 0; a < 3; ++a)
                toolpath[a] = double(toolpathEnd[a]);
        };
        if (lexer.tokenize(line))
            classifyWords(lexer, &motionSeen, w);
        else
            w = LineWords();
        if (!keepsOrigin(i, line))
            return QString();
        const LineSegment &first = *lines.at(range.first);
        const bool absolute = first.attrs().isAbsolute();
        if (w.coordinateWord) {
            // Copied as it stands; the axes it moves are no longer where the
            // toolpath has them.
            const bool wasLost = place.lostXY;
            if (w.returnsHome) {
                // The toolpath takes the words of the line for a move (the
                // intermediate point): the return starts from there.
                leaveLine();
                place.returned(w, storedIn(w.returnsToG30 ? stored.g30 : stored.g28), toolpath);
                residue[0] = residue[1] = residue[2] = 0.0;
            } else {
                place.follow(w, absolute, false);
                place.copied(w, absolute, false);
                placedAbsolutely(w);
                leaveLine();
            }
            if (place.lostXY && (!wasLost || w.named[0] || w.named[1] || w.returnsHome))
                lostAt = i;
            copyLine(i, line);
            continue;
        }
        if (systemChanged)
            place.forget();
        const bool startXY = place.xy();
        const bool startAll = place.all();
        const bool lostBefore = place.lostXY;
        // How far the machine stands from the toolpath as the line starts:
        // an incremental line keeps it to its end.
        const bool heightsBefore = place.heightsKnown();
        const double shiftX = lostBefore && place.shiftKnown[0] ? place.shift[0] : 0.0;
        const double shiftY = lostBefore && place.shiftKnown[1] ? place.shift[1] : 0.0;
        const bool parkedBefore = place.parked;
        const Vector3D firstEnd = first.end();
        const bool undefined = std::isnan(firstEnd[0]) || std::isnan(firstEnd[1]) || std::isnan(firstEnd[2]);
        // Probing moves, dwells, tool and spindle lines and the moves before
        // the first G0 or G1 stay as they are; modal continuations do not.
        if (undefined || (!w.hasMotion && (w.hasOther || !motionSeen))) {
            const bool wasLost = place.lostXY;
            place.follow(w, absolute, !w.otherG);
            place.copied(w, absolute, !w.otherG);
            if (absolute || w.otherG)
                placedAbsolutely(w);
            if (place.lostXY && !wasLost)
                lostAt = i;
            leaveLine();
            copyLine(i, line);
            continue;
        }
        place.follow(w, absolute, true);
        // Absolute pieces name every axis: a line is copied rather than
        // given an X or Y the program has not placed, and an arc from an
        // unknown start rather than chords of an arc it does not run. While
        // Z is known only as far as the toolpath moved it, a move that does
        // not name it goes as incremental pieces from a known X and Y.
        // Incremental pieces need the heights under the tool: not after X or
        // Y went where the toolpath does not follow, unless they take a
        // parked Z down: it gets the height at the toolpath's end, the one
        // the program's own coordinates ask for there. A parked Z stays
        // where it is for a move that does not name it.
        Writing writing = Writing::Copy;
        bool firstWhole = false;
        if (place.parked && !w.named[2]) {
            writing = Writing::Copy;
        } else if (absolute) {
            if (!place.xy()) {
                writing = Writing::Copy;
            } else if (place.known[2]) {
                if (startAll || range.last == range.first) {
                    writing = Writing::Absolute;
                    firstWhole = !startAll;
                }
            } else if (startXY) {
                writing = Writing::IncrementalInAbsolute;
            }
        } else if (heightsBefore) {
            writing = Writing::Incremental;
        } else if (place.parked) {
            // Taken down from a park where X and Y stand at a place the
            // rewrite cannot tell: the heights of the toolpath's X and Y are
            // those of another place, and the first piece may climb.
            return refuse(tr("line %1 (\"%2\") takes Z down while X and Y stand where line %3 (\"%4\") took them, a "
                             "place the controller has not reported (the stored positions of G28 and G30 come "
                             "from its \"$#\" answer): the map's heights under the tool are not known.")
                              .arg(i + 1)
                              .arg(lineText(i))
                              .arg(lostAt + 1)
                              .arg(lostAt >= 0 ? lineText(lostAt) : QString()));
        }
        if (writing == Writing::Copy) {
            place.copied(w, absolute, true);
            if (absolute)
                placedAbsolutely(w);
            leaveLine();
            copyLine(i, line);
            continue;
        }
        if (!transformer) {
            // A map probed in machine coordinates lies where the work offset
            // of the system in effect puts it.
            QRectF area = probed;
            if (machineMap) {
                const std::optional<Place> shift = systemShift();
                if (!shift)
                    return refuse(tr("line %1 (\"%2\") runs in a work coordinate system whose work offset the "
                                     "controller has not reported (its \"$#\" answer): the map, probed in machine "
                                     "coordinates, cannot be placed under it.")
                                      .arg(i + 1)
                                      .arg(lineText(i)));
                area.translate(-workOffset.x() - (*shift)[0], -workOffset.y() - (*shift)[1]);
            }
            transformer.emplace(area, stepX, stepY, map.values());
            transformer->setStopCheck([task]() { return isCancelled(task); });
        }
        const bool incremental = writing != Writing::Absolute;
        const std::vector<LineSegment> &pieces =
            transformer->process(lines, range, firstWhole, place.added, incremental ? shiftX : 0.0,
                                incremental ? shiftY : 0.0);
        if (isCancelled(task))
            break;
        if (transformer->exceeded()) {
            if (refusal)
                *refusal = tr("at line %1 (\"%2\") its interpolation step of %3 x %4 mm cuts the program into more "
                              "than %5 pieces. Choose fewer interpolation points.")
                               .arg(i + 1)
                               .arg(line.trimmed().left(80).toString())
                               .arg(double(stepX), 0, 'g', 6)
                               .arg(double(stepY), 0, 'g', 6)
                               .arg(transformer->pieceLimit());
            return QString();
        }
        place.added = transformer->endHeight();
        place.parked = false;
        leaveLine();
        compensated = true;
        if (!incremental)
            residue[0] = residue[1] = residue[2] = 0.0;
        // A move down from a park (Z perhaps at the top of its travel) whose
        // pieces would climb above where it starts on a rising map: the
        // machine would run into its limit.
        const bool downFromPark = parkedBefore && incremental
            && double(toolpathEnd[2]) < double(lines.at(range.first)->start()[2]);
        double climbed = 0.0;
        int written = 0;
        for (const LineSegment &piece : pieces) {
            if (++written % cancelCheckPieces == 0 && isCancelled(task))
                break;
            Vector3D p = piece.end();
            if (incremental)
                p = p - piece.start();
            double v[3] = {p[0], p[1], p[2]};
            if (downFromPark) {
                climbed += v[2];
                if (climbed > 1e-6) {
                    return refuse(tr("line %1 (\"%2\") goes down from where Z stands parked (perhaps at the top of "
                                     "its travel), but under the map its piece %3 would end %4 mm above where the "
                                     "move starts.")
                                      .arg(i + 1)
                                      .arg(lineText(i))
                                      .arg(written)
                                      .arg(climbed, 0, 'f', 3));
                }
            }
            const bool metric = piece.attrs().isMetric();
            words.clear();
            for (int a = 0; a < 3; ++a) {
                if (!metric)
                    v[a] /= 25.4;
                if (incremental)
                    v[a] += residue[a];
                // In the piece's own units: four decimals in inches.
                const int length =
                    writeGcodeNumber(number, v[a], metric ? GcodeUnits::Millimetres : GcodeUnits::Inches);
                if (length < 0) {
                    // Never a guess such as "0" in its place, on a rapid either.
                    return refuse(tr("line %1 (\"%2\") would get a coordinate under the map that is not a finite "
                                     "number, or is beyond what the controller reads: a height of the map is too "
                                     "large.")
                                      .arg(i + 1)
                                      .arg(lineText(i)));
                }
                words += QLatin1Char("XYZ"[a]);
                words += QLatin1String(number, length);
                if (incremental) {
                    double sent = 0.0;
                    std::from_chars(number, number + length, sent);
                    residue[a] = v[a] - sent;
                }
            }
            reserveFor(result, w.kept.size() + words.size() + 5);
            if (written == 1) {
                if (writing == Writing::IncrementalInAbsolute) {
                    result.append(QLatin1String("G91"));
                    result.append(w.keptWithoutDistance);
                } else {
                    result.append(w.kept);
                }
            }
            result.append(words);
            result.append(QLatin1String("\r\n"));
        }
        // The program goes on in absolute distances.
        if (writing == Writing::IncrementalInAbsolute)
            appendLine(result, u"G90");
        if (task)
            task->setProgress(i + 1);
    }
    if (transformer)
        transformer->release();
    result.squeeze();
    return result;
}

class ProgramHeightMapModifier::ProgramHeightMapModifierImpl
{
public:
    ProgramHeightMapModifierImpl(ProgramHeightMapModifier *owner, QObject *window, ActiveProgramHolder *holder,
                                 ProgramWithData *program)
        : owner(owner)
        , holder(holder)
        , program(program)
        , window(window)
    {
    }

    ProgramData *sourceData() const { return program ? program->programData() : nullptr; }
    HeightMapData *probeMap() const
    {
        auto *probe = holder ? qobject_cast<ProbeProgram *>(holder->probeProgram()) : nullptr;
        return probe ? probe->heightMapData() : nullptr;
    }
    VisualizerProgramData *visualizerData() const
    {
        ProgramData *source = sourceData();
        return source ? source->findChild<VisualizerProgramData *>(QString(), Qt::FindChildrenRecursively) : nullptr;
    }

    void watchVisualizerData(AProgramData *child);
    void apply(bool on);
    void build(VisualizerProgramData *vis);
    void swapModifiedData();
    void deleteModifiedData();
    void connectOriginalData();
    bool mapDiffers(const HeightMapData &map) const;

    ProgramHeightMapModifier *owner;
    ActiveProgramHolder *holder;
    QPointer<ProgramWithData> program;
    HeightMapData mapCopy;
    bool swapped = false;
    QPointer<GCodeProgramData> modified;
    QPointer<QObject> window;
    QObject receiver;
    QObject visualizerReceiver;
    Condition condition;
    qint64 showDialogAfter = TaskProgressDialog::kShowDialogAfterMs;
    // None: modify() with the stored places.
    Rewrite rewrite;
};

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::watchVisualizerData(AProgramData *child)
{
    auto *vis = qobject_cast<VisualizerProgramData *>(child);
    if (!vis || vis->parentData() != sourceData())
        return;
    QObject::disconnect(vis, &AProgramData::dataLoad, &visualizerReceiver, nullptr);
    // Once the program's 3D data is built again, the map follows the switch.
    QObject::connect(vis, &AProgramData::dataLoad, &visualizerReceiver, [this]() {
        if (!condition)
            return;
        apply(condition() && !(holder && holder->isProbeMode()));
    });
}

namespace {

// The points of the map without a height, as the Points table numbers them
// (its top row is the last row of the grid) and where they lie; empty when
// every point has one. A height the compensation does not have would be
// taken as 0: a guess, and the cut would follow it.
QString unprobedPoints(const HeightMapData &map)
{
    const DoubleTable &values = map.values();
    const int rows = values.rowCount();
    const int columns = values.columnCount();
    if (rows <= 0 || columns <= 0)
        return ProgramHeightMapModifier::tr("it has no points.");
    constexpr int named = 8;
    QStringList points;
    int missing = 0;
    const QRectF area = map.probeSettings().area.value();
    const double stepX = columns > 1 ? area.width() / (columns - 1) : 0.0;
    const double stepY = rows > 1 ? area.height() / (rows - 1) : 0.0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (std::isfinite(values.value(r, c)))
                continue;
            if (++missing > named)
                continue;
            points << ProgramHeightMapModifier::tr("row %1 column %2 (X %3 Y %4)")
                          .arg(rows - r)
                          .arg(c + 1)
                          .arg(area.x() + c * stepX, 0, 'f', 3)
                          .arg(area.y() + r * stepY, 0, 'f', 3);
        }
    }
    if (missing == 0)
        return QString();
    if (missing == rows * columns)
        return ProgramHeightMapModifier::tr("none of its points has a height: it has not been probed.");
    QString list = points.join(QLatin1String(", "));
    if (missing > named)
        list = ProgramHeightMapModifier::tr("%1 and %2 more").arg(list).arg(missing - named);
    return ProgramHeightMapModifier::tr("these points of the Points table have no height: %1. Probe them or enter "
                                        "their heights.")
        .arg(list);
}

} // namespace

ProgramHeightMapModifier::StoredPlaces ProgramHeightMapModifier::storedPlaces()
{
    StoredPlaces places;
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    const controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    const controller::CncGrblParams *params = c ? c->cncGrblParams() : nullptr;
    const std::optional<bool> inches = modal_frame::reportsInches(c);
    if (!status || !status->isValid() || !params || !inches)
        return places;
    // Machine coordinates less the work offset, both in the report units.
    const double scale = *inches ? 25.4 : 1.0;
    const Vector6D wco = status->workOffset();
    const auto place = [&](const QString &name) -> std::optional<Place> {
        const std::optional<QList<double>> machine = params->offset(name);
        if (!machine || machine->size() < 3)
            return std::nullopt;
        Place work;
        for (int a = 0; a < 3; ++a) {
            work[a] = (machine->at(a) - double(wco[a])) * scale;
            if (!std::isfinite(work[a]))
                return std::nullopt;
        }
        return work;
    };
    places.g28 = place(QStringLiteral("G28"));
    places.g30 = place(QStringLiteral("G30"));
    places.currentOffset = Place{double(wco[0]) * scale, double(wco[1]) * scale, double(wco[2]) * scale};
    // Each system's work offset as a status report would give it in that
    // system: its stored offset, the G92 shift and the tool length offset.
    const std::optional<QList<double>> g92 = params->offset(QStringLiteral("G92"));
    const std::optional<QList<double>> tlo = params->offset(QStringLiteral("TLO"));
    if (!g92 || g92->size() < 3 || !tlo || tlo->isEmpty())
        return places;
    static const QList<QPair<QString, quint16>> systems{
        {QStringLiteral("G54"), gcode(54)},      {QStringLiteral("G55"), gcode(55)},
        {QStringLiteral("G56"), gcode(56)},      {QStringLiteral("G57"), gcode(57)},
        {QStringLiteral("G58"), gcode(58)},      {QStringLiteral("G59"), gcode(59)},
        {QStringLiteral("G59.1"), gcode(59, 1)}, {QStringLiteral("G59.2"), gcode(59, 2)}};
    for (const auto &system : systems) {
        const std::optional<QList<double>> stored = params->offset(system.first);
        if (!stored || stored->size() < 3)
            continue;
        Place offset;
        for (int a = 0; a < 3; ++a)
            offset[a] = (stored->at(a) + g92->at(a) + (a == 2 ? tlo->first() : 0.0)) * scale;
        places.systemOffsets.insert(system.second, offset);
    }
    return places;
}

QString ProgramHeightMapModifier::unusableReason(const HeightMapData &map)
{
    if (!HeightMapData::isUsableArea(map.probeSettings().area.value()))
        return tr("the width and the height of its probe area must be above 0.");
    const HeightMapDrawSettings &draw = map.drawSettings();
    // Fewer than two points give no step to cut the moves by.
    if (!(draw.interpolationStepX.value() >= 2.0) || !(draw.interpolationStepY.value() >= 2.0)
        || !std::isfinite(draw.interpolationStepX.value()) || !std::isfinite(draw.interpolationStepY.value()))
        return tr("its interpolation grid must have at least 2 points along X and along Y.");
    return unprobedPoints(map);
}

bool ProgramHeightMapModifier::ProgramHeightMapModifierImpl::mapDiffers(const HeightMapData &map) const
{
    const ProbeSettings &a = map.probeSettings();
    const ProbeSettings &b = mapCopy.probeSettings();
    const HeightMapDrawSettings &da = map.drawSettings();
    const HeightMapDrawSettings &db = mapCopy.drawSettings();
    // The interpolation steps decide where the moves are cut: a copy built
    // with others is stale as well.
    return map.values() != mapCopy.values() || areaDiffers(a.area.value(), b.area.value())
           || a.gridX.value() != b.gridX.value() || a.gridY.value() != b.gridY.value()
           || da.interpolationStepX.value() != db.interpolationStepX.value()
           || da.interpolationStepY.value() != db.interpolationStepY.value();
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::apply(bool on)
{
    // Builds and swaps reload the 3D data, whose reaction must not come back here.
    Condition held = std::exchange(condition, Condition());
    const ScopeGuard restore([this, &held]() { condition = std::move(held); });
    if (!on) {
        if (swapped) {
            qDebug() << "[hmap_mod]"
                     << "dismiss" << owner << program.data();
            swapModifiedData();
        }
        return;
    }
    HeightMapData *map = probeMap();
    if (!map || !sourceData())
        return;
    if (swapped) {
        if (!mapDiffers(*map))
            return;
        // Another map (loaded or probed meanwhile): the lines built with the
        // old one go, and the new one is applied now, so that the program is
        // never left with its own lines while the map is meant to be used.
        qDebug() << "[hmap_mod]"
                 << "dismiss" << owner << program.data();
        swapModifiedData();
    }
    if (modified && mapDiffers(*map))
        deleteModifiedData();
    const QString unusable = unusableReason(*map);
    if (!unusable.isEmpty()) {
        qWarning().noquote() << "[hmap_mod]" << "The height map cannot be applied:" << unusable;
        emit owner->notApplied(unusable);
        return;
    }
    mapCopy.copyFrom(*map);
    VisualizerProgramData *vis = visualizerData();
    // Without the 3D data the map is applied once it has been built.
    if (!vis || !vis->isLoadingOrLoaded())
        return;
    qDebug() << "[hmap_mod]"
             << "apply" << owner << program.data() << modified.data();
    if (modified) {
        swapModifiedData();
        connectOriginalData();
        return;
    }
    build(vis);
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::build(VisualizerProgramData *vis)
{
    ProgramData *source = sourceData();
    const GCodeModel *model = vis->model();
    if (!source || !model)
        return;
    // Read here: status reports change it on this thread while the worker runs.
    QPointF workOffset;
    controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr;
    if (status && status->isValid()) {
        // In the board's report units: millimetres for the map and the toolpath.
        const std::optional<bool> inches = modal_frame::reportsInches(appController());
        const Vector6D wco = status->workOffset();
        if (!inches && mapCopy.probeSettings().coordType.value() == 1 && (wco[0] != 0.0f || wco[1] != 0.0f)) {
            emit owner->notApplied(ProgramHeightMapModifier::tr(
                "the controller's report units (setting $13) are not known, so its work offset cannot place the map, "
                "probed in machine coordinates, under the program. Connect to the controller, or read its "
                "settings again."));
            return;
        }
        const double scale = inches && *inches ? 25.4 : 1.0;
        workOffset = QPointF(double(wco[0]) * scale, double(wco[1]) * scale);
    }
    const StoredPlaces stored = ProgramHeightMapModifier::storedPlaces();
    QString result;
    QString refusal;
    {
        TaskProgressDialog dialog(window ? window.data() : owner);
        dialog.setShowDialogAfter(showDialogAfter);
        ThreadTask task(source->lineCount());
        source->addTask(&task);
        const HeightMapData *map = &mapCopy;
        TaskProgressDialog *progress = &dialog;
        const Rewrite work = rewrite;
        task.start([&result, &refusal, source, model, map, workOffset, progress, work, stored](AsyncTask *self) {
            progress->setText(ProgramHeightMapModifier::tr("Modifying G-code program...."));
            QElapsedTimer timer;
            timer.start();
            result = work ? work(*source, *model, *map, workOffset, self, &refusal)
                          : ProgramHeightMapModifier::modify(*source, *model, *map, workOffset, self, &refusal, stored);
            qDebug() << "[hmap_mod]"
                     << "Program modification time: " << timer.elapsed();
        });
        try {
            dialog.exec(&task, QString());
        } catch (const CancelException &) {
            qDebug() << "[hmap_mod]"
                     << "aborted" << owner << program.data();
            deleteModifiedData();
            if (vis->isLoadingOrLoaded())
                vis->reload();
            emit owner->notApplied(ProgramHeightMapModifier::tr("applying it was aborted."));
            return;
        } catch (const std::exception &e) {
            qWarning() << "[hmap_mod]"
                       << "The height map could not be applied:" << e.what();
            deleteModifiedData();
            emit owner->notApplied(ProgramHeightMapModifier::tr("the program could not be rewritten (%1).")
                                       .arg(QString::fromLocal8Bit(e.what())));
            return;
        }
    }
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "[hmap_mod]" << "The height map cannot be applied:" << refusal;
        emit owner->notApplied(refusal);
        return;
    }
    if (!modified) {
        modified = new GCodeProgramData(source, program.data());
        modified->setObjectName(QStringLiteral("heightMapModified"));
    }
    modified->unload();
    modified->setText(std::move(result));
    swapModifiedData();
    connectOriginalData();
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::swapModifiedData()
{
    qDebug() << "[hmap_mod]"
             << "swapModifiedData" << owner << (swapped ? "true" : "false");
    ProgramData *source = sourceData();
    if (!source || !modified)
        return;
    swapped = !swapped;
    source->swapLines(modified.data());
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::deleteModifiedData()
{
    qDebug() << "[hmap_mod]"
             << "deleteModifiedData" << owner << program.data();
    swapped = false;
    delete modified.data();
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::connectOriginalData()
{
    ProgramData *source = sourceData();
    if (!source)
        return;
    QObject::disconnect(source, nullptr, &receiver, nullptr);
    QObject::connect(source, &AProgramData::dataUnload, &receiver, [this]() { deleteModifiedData(); });
    // Editing the program's own lines, or loading another file into it,
    // makes a withdrawn copy stale; edits of the applied lines keep it.
    const auto whenWithdrawn = [this]() {
        if (!swapped)
            deleteModifiedData();
    };
    QObject::connect(source, &AProgramDataLines::insertEnd, &receiver, whenWithdrawn);
    QObject::connect(source, &AProgramDataLines::removeEnd, &receiver, whenWithdrawn);
    QObject::connect(source, &AProgramDataLines::lineChanged, &receiver, whenWithdrawn);
}

ProgramHeightMapModifier::ProgramHeightMapModifier(QObject *window, ActiveProgramHolder *holder,
                                                   ProgramWithData *program)
    : QObject(program)
    , d(std::make_unique<ProgramHeightMapModifierImpl>(this, window, holder, program))
{
    if (ProgramData *source = d->sourceData()) {
        connect(source, &AProgramData::childCreated, this,
                [this](AProgramData *child) { d->watchVisualizerData(child); });
        if (VisualizerProgramData *vis = VisualizerProgramData::of(source))
            d->watchVisualizerData(vis);
    }
}

ProgramHeightMapModifier::~ProgramHeightMapModifier() = default;

ProgramHeightMapModifier *ProgramHeightMapModifier::forProgram(QObject *window, ActiveProgramHolder *holder)
{
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    if (!program || program == holder->probeProgram())
        return nullptr;
    if (auto *existing = program->findChild<ProgramHeightMapModifier *>())
        return existing;
    return new ProgramHeightMapModifier(window, holder, program);
}

void ProgramHeightMapModifier::setCondition(Condition condition)
{
    d->condition = std::move(condition);
}

void ProgramHeightMapModifier::apply(bool on)
{
    d->apply(on);
}

bool ProgramHeightMapModifier::isApplied() const
{
    return d->swapped;
}

ProgramData *ProgramHeightMapModifier::modifiedData() const
{
    return d->modified.data();
}

void ProgramHeightMapModifier::setRewrite(Rewrite rewrite)
{
    d->rewrite = std::move(rewrite);
}

void ProgramHeightMapModifier::setShowDialogAfter(qint64 ms)
{
    d->showDialogAfter = ms;
}
