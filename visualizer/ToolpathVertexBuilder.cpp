#include "visualizer/ToolpathVertexBuilder.h"

#include "core/AsyncTask.h"
#include "core/Thread.h"
#include "program/GCodeGeometry.h"
#include "program/LargePages.h"
#include "settings/MainSettings.h"

#include <QDebug>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

ToolpathStyle toolpathColors(const MainSettings &settings)
{
    const auto named = [&settings](const char *name) {
        QColor color;
        color.setNamedColor(settings.color(QLatin1String(name)));
        return color;
    };
    ToolpathStyle style;
    style.normal = named("ToolpathNormal");
    style.drawn = named("ToolpathDrawn");
    style.highlight = named("ToolpathHighlight");
    style.zMovement = named("ToolpathZMovement");
    style.start = named("ToolpathStart");
    style.end = named("ToolpathEnd");
    return style;
}

ToolpathColors::ToolpathColors(const ToolpathStyle &style)
    : m_style(style)
    , m_normal(colorVector(style.normal))
    , m_drawn(colorVector(style.drawn))
    , m_highlight(colorVector(style.highlight))
    , m_zMovement(colorVector(style.zMovement))
{
}

ToolpathColors::Rule ToolpathColors::rule(const LineSegment &segment, SegmentState state) const
{
    if (state.drawn)
        return Drawn;
    if (state.highlighted)
        return Highlighted;
    const SegmentAttributes &attrs = segment.attrs();
    if (attrs.isRapid())
        return Normal;
    if (m_style.colorZMoves && attrs.isZMovement())
        return ZMovement;
    if (m_style.grayscale
        && (m_style.grayscaleSource == ToolpathStyle::BySpindleSpeed || m_style.grayscaleSource == ToolpathStyle::ByStartZ))
        return Grey;
    return Normal;
}

double ToolpathColors::greyValue(const LineSegment &segment) const
{
    return m_style.grayscaleSource == ToolpathStyle::BySpindleSpeed ? double(segment.attrs().spindleSpeed())
                                                                     : double(segment.start()[2]);
}

int ToolpathColors::lightness(double value) const
{
    if (!std::isfinite(value))
        return -1;
    const double range = double(m_style.greyMaximum) - double(m_style.greyMinimum);
    if (range == 0.0)
        return flatRangeLightness;
    const double l = 255.0 - 255.0 * (value - double(m_style.greyMinimum)) / range;
    return int(std::clamp(std::trunc(l), 0.0, 255.0));
}

Vector3D ToolpathColors::color(const LineSegment &segment, SegmentState state) const
{
    switch (rule(segment, state)) {
    case Drawn:
        return m_drawn;
    case Highlighted:
        return m_highlight;
    case ZMovement:
        return m_zMovement;
    case Grey: {
        const int l = lightness(greyValue(segment));
        if (l < 0)
            return m_normal;
        const float v = float(l) / 255.0f;
        return Vector3D(v, v, v);
    }
    case Normal:
        break;
    }
    return m_normal;
}

QColor ToolpathColors::qcolor(const LineSegment &segment, SegmentState state) const
{
    switch (rule(segment, state)) {
    case Drawn:
        return m_style.drawn;
    case Highlighted:
        return m_style.highlight;
    case ZMovement:
        return m_style.zMovement;
    case Grey: {
        const int l = lightness(greyValue(segment));
        if (l < 0)
            return m_style.normal;
        return QColor::fromHsl(0, 0, l, 255);
    }
    case Normal:
        break;
    }
    return m_style.normal;
}

int segmentKind(const LineSegment &segment)
{
    const SegmentAttributes &attrs = segment.attrs();
    return (attrs.isRapid() ? 1 : 0) + (attrs.isZMovement() ? 2 : 0);
}

namespace {

float segmentLength(const LineSegment &segment)
{
    return (segment.end() - segment.start()).length();
}

} // namespace

bool ToolpathStyle::operator==(const ToolpathStyle &o) const
{
    return showRapids == o.showRapids && simplify == o.simplify && simplifyPrecision == o.simplifyPrecision
        && grayscale == o.grayscale && grayscaleSource == o.grayscaleSource && greyMinimum == o.greyMinimum
        && greyMaximum == o.greyMaximum && colorZMoves == o.colorZMoves && normal == o.normal && drawn == o.drawn
        && highlight == o.highlight && zMovement == o.zMovement && start == o.start && end == o.end;
}

void ToolpathStyle::setColors(const ToolpathStyle &colors)
{
    normal = colors.normal;
    drawn = colors.drawn;
    highlight = colors.highlight;
    zMovement = colors.zMovement;
    start = colors.start;
    end = colors.end;
}

namespace {

// How many segments one line of a thinned toolpath stands for, and whether
// its lines run on over the rapids that are not shown.
struct Thinning
{
    int factor = 1;
    bool bridgeHidden = false;
    // Lines the walk makes at most, for the one allocation.
    int lines = 0;
};

// Counts what a full build would draw: the segments drawn and the places
// where a hidden rapid (or a segment of unknown end) breaks a run. Thinned
// to the limit, the runs go on over hidden rapids only when the breaks alone
// would take half the lines allowed.
Thinning thinningFor(const GeometryLines &segments, const ToolpathStyle &style, int maxLines)
{
    const int n = segments.count();
    Thinning t;
    t.lines = n;
    if (maxLines <= 0 || n <= maxLines)
        return t;
    int drawn = 0;
    int breaks = 0;
    bool started = false;
    bool broken = false;
    for (int i = 0; i < n; ++i) {
        const LineSegment &segment = *segments.at(i);
        const Vector3D end = segment.end();
        if (!started) {
            started = !std::isnan(end[0]) && !std::isnan(end[1]) && !std::isnan(end[2]);
            continue;
        }
        if (std::isnan(end[2]) || (segment.attrs().isRapid() && !style.showRapids)) {
            broken = true;
            continue;
        }
        ++drawn;
        breaks += broken ? 1 : 0;
        broken = false;
    }
    if (drawn <= maxLines)
        return t;
    t.bridgeHidden = breaks >= maxLines / 2;
    const int room = std::max(1, t.bridgeHidden ? maxLines : maxLines - breaks);
    t.factor = int((qint64(drawn) + room - 1) / room);
    t.lines = std::min(n, breaks + drawn / t.factor + 2);
    return t;
}

} // namespace

namespace {
// Vertex arrays from this size on are committed ahead of their fill, by so
// many threads, at most so far ahead.
constexpr std::size_t kCommitAheadBytes = std::size_t(64) << 20;
constexpr std::size_t kCommitWindow = std::size_t(32) << 20;
constexpr int kCommitThreads = 3;

// Toolpaths from this many segments on, drawn one line per segment, are
// built by several threads, each taking pieces of at most so many segments.
constexpr int kParallelSegments = 1 << 18;
constexpr int kSegmentsPerPiece = 1 << 16;
constexpr int kParallelThreads = 4;
std::atomic<int> g_parallelSegments{kParallelSegments};

// A vertex array holds at most 2 GiB: some 26 million lines.
constexpr int kArrayLines = int((std::numeric_limits<int>::max() - 1024) / (2 * qint64(sizeof(VertexData))));
std::atomic<int> g_arrayLines{kArrayLines};
} // namespace

int toolpathParallelSegments()
{
    return g_parallelSegments.load(std::memory_order_relaxed);
}

void setToolpathParallelSegments(int segments)
{
    g_parallelSegments.store(segments > 0 ? segments : kParallelSegments, std::memory_order_relaxed);
}

int toolpathArrayLines()
{
    return g_arrayLines.load(std::memory_order_relaxed);
}

void setToolpathArrayLines(int lines)
{
    g_arrayLines.store(lines > 0 ? std::min(lines, kArrayLines) : kArrayLines, std::memory_order_relaxed);
}

namespace {

// An array of `count` vertices left for the caller to write, every one of
// them before anything reads them: the toolkit's own array, sized without
// zeroing hundreds of megabytes that are written again at once (on one
// thread, where the writing is done by several).
QVector<VertexData> uninitializedVertices(int count)
{
    if (count <= 0)
        return QVector<VertexData>();
    QTypedArrayData<VertexData> *data = QTypedArrayData<VertexData>::allocate(count);
    Q_CHECK_PTR(data);
    data->size = count;
    return QVector<VertexData>(QArrayDataPointerRef<VertexData>{data});
}

// Empties what a build writes: the vertices of every primitive and the line
// index when there is one.
void clearOutput(Vertexes &out, ToolpathLineIndex *index)
{
    out.triangles.clear();
    out.points.clear();
    out.lines.clear();
    if (index)
        index->clear();
}

// The arrays of a build whose threads write `lines` lines in place: the
// vertices, left unwritten (each piece's thread commits the pages it
// writes), and the line index when there is one, sized to them.
struct LineArrays
{
    VertexData *vertices = nullptr;
    int *ends = nullptr;
    bool *continues = nullptr;
};

LineArrays sizeLineArrays(Vertexes &out, ToolpathLineIndex *index, int lines)
{
    large_pages::checkRoom(std::size_t(lines) * (2 * sizeof(VertexData) + (index ? sizeof(int) + sizeof(bool) : 0)));
    LineArrays arrays;
    out.lines = uninitializedVertices(2 * lines);
    arrays.vertices = out.lines.data();
    adviseLargePages(arrays.vertices, std::size_t(2 * lines) * sizeof(VertexData));
    if (index) {
        index->ends.resize(lines);
        index->continues.resize(lines);
        arrays.ends = index->ends.data();
        arrays.continues = index->continues.data();
    }
    return arrays;
}

// Writes line `line` from the start of `first` to the end of `last` in the
// colour given, dashed when `first` is a rapid (a dash carries its line's
// start for the shader's pattern).
void putLine(VertexData *vertices, int line, const LineSegment &first, const LineSegment &last,
             const Vector3D &color)
{
    const bool rapid = first.attrs().isRapid();
    const float type = rapid ? float(DATA_TYPE_DASH) : float(DATA_TYPE_LINE);
    const Vector3D data = rapid ? first.start() : Vector3D();
    vertices[2 * line] = VertexData(first.start(), color, data, type);
    vertices[2 * line + 1] = VertexData(last.end(), color, data, type);
}

// The build of a toolpath drawn one line per segment (neither thinned nor
// simplified), by several threads; the same vertices, flags and index as the
// walk below. Drawn this way, whether a segment makes a line depends on the
// segment alone (after the program's first position), so each piece of
// segments writes its lines where the lines of the pieces before it end,
// once these are known (counted in a pass of their own, or guessed: see
// below). The array is sized once and left unwritten: hundreds of megabytes
// are then committed and written by several cores instead of one.
void buildLinePerSegment(GCodeGeometry &geometry, const ToolpathStyle &style, const Vector3D &pointData,
                         Vertexes &out, const AsyncTask *job, ToolpathLineIndex *index)
{
    const GeometryLines &segments = geometry.lines();
    SegmentFlags &flagStore = geometry.segmentFlags();
    const int n = segments.count();
    const bool hasFlags = flagStore.count() == n;
    const auto setFirstVertex = [&](int i, int vertex) {
        if (hasFlags)
            flagStore.setFirstVertex(i, vertex);
    };
    const auto makesLine = [&](const LineSegment &s) {
        return !std::isnan(s.end()[2]) && !(s.attrs().isRapid() && !style.showRapids);
    };
    const ToolpathColors colors(style);

    clearOutput(out, index);
    if (job && job->isCancelled())
        return;
    // The move from the unknown position before the program to its first
    // point is not drawn; its end is where the program starts.
    int first = 0;
    while (first < n) {
        const Vector3D end = segments.at(first)->end();
        setFirstVertex(first, -1);
        ++first;
        if (!std::isnan(end[0]) && !std::isnan(end[1]) && !std::isnan(end[2])) {
            out.points.append(VertexData(end, colorVector(style.start), pointData, DATA_TYPE_POINT));
            break;
        }
    }

    // Some 64 pieces at least, so that a small toolpath built this way has
    // piece borders too.
    const int pieceSize = std::clamp((n - first) / 64, 1, kSegmentsPerPiece);
    const int pieces = (n - first + pieceSize - 1) / pieceSize;
    const auto pieceBegin = [&](int k) { return first + k * pieceSize; };
    const auto pieceEnd = [&](int k) { return std::min(n, first + (k + 1) * pieceSize); };
    const int threads = std::max(1, std::min(kParallelThreads, QThread::idealThreadCount()));
    // Where each piece's lines start (lineStart[k]), and how many lines each
    // piece wrote.
    std::vector<int> lineStart(std::size_t(pieces) + 1, 0);
    std::vector<int> pieceLines(std::size_t(pieces), 0);
    const auto clearAll = [&]() {
        // Pieces left out are not written: nothing of it may be drawn.
        out.lines = QVector<VertexData>();
        if (index)
            index->clear();
    };
    // Writes the lines at lineStart into a new array of `lines` lines (the
    // one written before is dropped first); false when the job was
    // cancelled, with nothing left to draw.
    const auto fill = [&](int lines) {
        clearAll();
        const LineArrays arrays = sizeLineArrays(out, index, lines);
        std::atomic<bool> cancelled{false};
        parallelFor(pieces, threads, [&](int k) {
            if (cancelled.load(std::memory_order_relaxed) || (job && job->isCancelled())) {
                cancelled.store(true, std::memory_order_relaxed);
                return;
            }
            const int start = lineStart[std::size_t(k)];
            int line = start;
            for (int i = pieceBegin(k); i < pieceEnd(k); ++i) {
                const LineSegment &segment = *segments.at(i);
                if (!makesLine(segment)) {
                    setFirstVertex(i, -1);
                    continue;
                }
                setFirstVertex(i, 2 * line);
                putLine(arrays.vertices, line, segment, segment,
                        colors.color(segment, hasFlags ? flagStore.state(i) : SegmentState()));
                if (index) {
                    arrays.ends[line] = i;
                    // The line before it is the segment before it: nothing left out
                    // between them.
                    arrays.continues[line] = line > 0 && makesLine(*segments.at(i - 1));
                }
                ++line;
            }
            pieceLines[std::size_t(k)] = line - start;
        });
        if (cancelled.load())
            clearAll();
        return !cancelled.load();
    };
    const auto placeByCount = [&]() {
        for (int k = 0; k < pieces; ++k)
            lineStart[std::size_t(k) + 1] = lineStart[std::size_t(k)] + pieceLines[std::size_t(k)];
        return lineStart[std::size_t(pieces)];
    };

    // With rapids shown, every segment after the start makes a line but one
    // to a position not known in Z (after a homing in the program, say):
    // each piece's lines are placed as if all its segments made one, and the
    // segments are read once. Where the guess fails, the pieces have counted
    // their lines meanwhile: the array is made again to size and written at
    // the places the counts give. With rapids hidden the lines are counted
    // first.
    bool placed = false;
    if (style.showRapids) {
        for (int k = 0; k <= pieces; ++k)
            lineStart[std::size_t(k)] = (k < pieces ? pieceBegin(k) : n) - first;
        if (!fill(n - first))
            return;
        placed = true;
        for (int k = 0; k < pieces; ++k)
            placed = placed && pieceLines[std::size_t(k)] == pieceEnd(k) - pieceBegin(k);
    } else {
        parallelFor(pieces, threads, [&](int k) {
            int lines = 0;
            for (int i = pieceBegin(k); i < pieceEnd(k); ++i)
                lines += makesLine(*segments.at(i)) ? 1 : 0;
            pieceLines[std::size_t(k)] = lines;
        });
    }
    if (!placed && !fill(placeByCount()))
        return;
    if (n > first && makesLine(*segments.at(n - 1)))
        out.points.append(VertexData(segments.at(n - 1)->end(), colorVector(style.end), pointData, DATA_TYPE_POINT));
}

// The build of a thinned toolpath whose segments after the program's first
// position are all drawn (rapids shown and every Z known: the usual case;
// a program stopped at the piece ceiling is one), by several threads: its
// runs then start at fixed places, one line for each `factor` segments from
// that position on, and each piece of lines is written on its own, as the
// walk below writes it. Returns the factor; 0 when the toolpath is not
// such a one (or needs no thinning): the walk builds it then, and nothing
// of this build is left but segment flags the walk sets again.
int buildThinnedRuns(GCodeGeometry &geometry, const ToolpathStyle &style, const Vector3D &pointData, int maxLines,
                     Vertexes &out, const AsyncTask *job, ToolpathLineIndex *index)
{
    const GeometryLines &segments = geometry.lines();
    SegmentFlags &flagStore = geometry.segmentFlags();
    const int n = segments.count();
    const bool hasFlags = flagStore.count() == n;
    const auto isHidden = [&](const LineSegment &s) {
        return std::isnan(s.end()[2]) || (s.attrs().isRapid() && !style.showRapids);
    };
    // The move from the unknown position before the program to its first
    // point is not drawn; its end is where the program starts.
    int start = 0;
    while (start < n) {
        const Vector3D end = segments.at(start)->end();
        if (!std::isnan(end[0]) && !std::isnan(end[1]) && !std::isnan(end[2]))
            break;
        ++start;
    }
    const qint64 drawn = qint64(n) - start - 1;
    if (start >= n || maxLines <= 0 || drawn <= maxLines)
        return 0;
    // As thinningFor finds it with no break: runs of `factor` segments.
    const int factor = int((drawn + maxLines - 1) / maxLines);
    const int first = start + 1;
    const int lines = int((drawn + factor - 1) / factor);
    const ToolpathColors colors(style);

    clearOutput(out, index);
    const LineArrays arrays = sizeLineArrays(out, index, lines);
    const int piece = std::clamp(lines / 64, 1, kSegmentsPerPiece);
    const int pieces = (lines + piece - 1) / piece;
    const int threads = std::max(1, std::min(kParallelThreads, QThread::idealThreadCount()));
    std::atomic<bool> hidden{false};
    std::atomic<bool> cancelled{false};
    parallelFor(pieces, threads, [&](int p) {
        if (hidden.load(std::memory_order_relaxed) || cancelled.load(std::memory_order_relaxed))
            return;
        if (job && job->isCancelled()) {
            cancelled.store(true, std::memory_order_relaxed);
            return;
        }
        const int end = std::min(lines, (p + 1) * piece);
        for (int line = p * piece; line < end; ++line) {
            const int a = int(first + qint64(line) * factor);
            const int b = int(std::min<qint64>(n - 1, qint64(a) + factor - 1));
            for (int i = a; i <= b; ++i) {
                if (isHidden(*segments.at(i))) {
                    hidden.store(true, std::memory_order_relaxed);
                    return;
                }
                if (hasFlags)
                    flagStore.setFirstVertex(i, 2 * line);
            }
            const LineSegment &lastSegment = *segments.at(b);
            putLine(arrays.vertices, line, *segments.at(a), lastSegment,
                    colors.color(lastSegment, hasFlags ? flagStore.state(b) : SegmentState()));
            if (index) {
                arrays.ends[line] = b;
                arrays.continues[line] = line > 0;
            }
        }
    });
    if (hidden.load() || cancelled.load()) {
        out.lines = QVector<VertexData>();
        if (index)
            index->clear();
        // A cancelled build is dropped by the caller, as the walk's is.
        return hidden.load() ? 0 : factor;
    }
    for (int i = 0; i <= start; ++i) {
        if (hasFlags)
            flagStore.setFirstVertex(i, -1);
    }
    out.points.append(VertexData(segments.at(start)->end(), colorVector(style.start), pointData, DATA_TYPE_POINT));
    out.points.append(VertexData(segments.at(n - 1)->end(), colorVector(style.end), pointData, DATA_TYPE_POINT));
    return factor;
}

} // namespace

int buildToolpathVectors(GCodeGeometry &geometry, const ToolpathStyle &style, float pointSize, Vertexes &out,
                         const AsyncTask *job, int maxLines, ToolpathLineIndex *index)
{
    const GeometryLines &segments = geometry.lines();
    SegmentFlags &flagStore = geometry.segmentFlags();
    const int n = segments.count();
    // Flags exist only for a geometry built while the view was on.
    const bool hasFlags = flagStore.count() == n;
    const auto setFirstVertex = [&](int i, int vertex) {
        if (hasFlags)
            flagStore.setFirstVertex(i, vertex);
    };
    const ToolpathColors colors(style);
    const Vector3D pointData(pointSize, 0.0f, 0.0f);
    // A toolpath that may need more lines than a vertex array holds (a
    // program stopped at the piece ceiling has 50 million segments) is
    // thinned to half of them, with room for the breaks the thinning leaves,
    // instead of failing the load that shows it.
    const int arrayLines = toolpathArrayLines();
    if (n > arrayLines && (maxLines <= 0 || maxLines > arrayLines))
        maxLines = arrayLines / 2;
    // With rapids hidden, a rapid after the start (nearly every program
    // has one) breaks the runs: the walk builds those.
    if (style.showRapids && maxLines > 0 && n > maxLines && n >= toolpathParallelSegments()) {
        const int factor = buildThinnedRuns(geometry, style, pointData, maxLines, out, job, index);
        if (factor > 0)
            return factor;
    }
    const Thinning thinning = thinningFor(segments, style, maxLines);
    const auto isHidden = [&](const LineSegment &s) {
        return std::isnan(s.end()[2]) || (s.attrs().isRapid() && !style.showRapids);
    };
    if (thinning.factor == 1 && !style.simplify && n >= toolpathParallelSegments()) {
        buildLinePerSegment(geometry, style, pointData, out, job, index);
        return 1;
    }

    out.triangles.clear();
    out.points.clear();
    out.lines.clear();
    // Two vertices per line at most: sized once, so nothing is copied
    // while filling. Memory reserved and left unused is never touched.
    large_pages::checkRoom(std::size_t(thinning.lines)
                           * (2 * sizeof(VertexData) + (index ? sizeof(int) + sizeof(bool) : 0)));
    out.lines.reserve(2 * thinning.lines);
    // Filled from front to back: large pages spare most of the page faults
    // of hundreds of megabytes of vertices.
    const std::size_t lineBytes = std::size_t(out.lines.capacity()) * sizeof(VertexData);
    adviseLargePages(out.lines.constData(), lineBytes);
    // Hundreds of megabytes of fresh vertices: their pages are committed on
    // other cores ahead of the fill (see CommitAhead), a little ahead only,
    // since hidden rapids leave the end of the room unused.
    std::unique_ptr<large_pages::CommitAhead> commitAhead;
    if (lineBytes >= kCommitAheadBytes)
        commitAhead = std::make_unique<large_pages::CommitAhead>(out.lines.data(), lineBytes, kCommitWindow,
                                                                 kCommitThreads);
    if (index) {
        index->clear();
        index->ends.reserve(thinning.lines);
        index->continues.reserve(thinning.lines);
    }
    // Whether the next line goes on from the last one: nothing left out
    // since, or only hidden rapids that runs go on over.
    int previousEnd = -1;
    bool onlyBridged = true;

    bool startFound = false;
    int i = 0;
    // Looked at every 64Ki segments: often enough to stop within a moment.
    int nextCheck = 0;
    while (i < n) {
        if (i >= nextCheck) {
            if (job && job->isCancelled())
                return thinning.factor;
            if (commitAhead)
                commitAhead->advance(std::size_t(out.lines.size()) * sizeof(VertexData));
            nextCheck = i + 0x10000;
        }
        const LineSegment &segment = *segments.at(i);
        const Vector3D end = segment.end();
        if (std::isnan(end[2]) || !startFound) {
            // The move from the unknown position before the program to its
            // first point is not drawn; its end is where the program starts.
            if (!startFound && !std::isnan(end[2]) && !std::isnan(end[0]) && !std::isnan(end[1])) {
                out.points.append(VertexData(end, colorVector(style.start), pointData, DATA_TYPE_POINT));
                startFound = true;
                previousEnd = i;
                onlyBridged = true;
            } else {
                onlyBridged = false;
            }
            setFirstVertex(i, -1);
            ++i;
            continue;
        }
        const bool rapid = segment.attrs().isRapid();
        if (rapid && !style.showRapids) {
            onlyBridged = onlyBridged && thinning.bridgeHidden;
            setFirstVertex(i, -1);
            ++i;
            continue;
        }
        if (index)
            index->continues.append(!index->ends.isEmpty() && (i == previousEnd + 1 || onlyBridged));

        const int firstVertex = out.lines.size();
        int last = i;
        if (thinning.factor > 1) {
            // One line for up to `factor` segments drawn.
            setFirstVertex(i, firstVertex);
            for (int count = 1; count < thinning.factor;) {
                int next = last + 1;
                while (thinning.bridgeHidden && next < n && isHidden(*segments.at(next))
                       && !std::isnan(segments.at(next)->end()[2])) {
                    setFirstVertex(next, -1);
                    ++next;
                }
                if (next >= n || isHidden(*segments.at(next)))
                    break;
                last = next;
                setFirstVertex(last, firstVertex);
                ++count;
            }
        } else if (style.simplify && i != n - 1) {
            const int kind = segmentKind(segment);
            float accumulated = segmentLength(segment);
            for (;;) {
                setFirstVertex(last, firstVertex);
                const int next = last + 1;
                if (next >= n)
                    break;
                const LineSegment &candidate = *segments.at(next);
                if (next != n - 1)
                    accumulated += segmentLength(candidate);
                if (!(accumulated < float(style.simplifyPrecision)) || segmentKind(candidate) != kind)
                    break;
                last = next;
            }
        } else {
            setFirstVertex(i, firstVertex);
        }

        const LineSegment &lastSegment = *segments.at(last);
        const Vector3D color = colors.color(lastSegment, hasFlags ? flagStore.state(last) : SegmentState());
        const float type = rapid ? float(DATA_TYPE_DASH) : float(DATA_TYPE_LINE);
        const Vector3D data = rapid ? segment.start() : Vector3D();
        out.lines.append(VertexData(segment.start(), color, data, type));
        out.lines.append(VertexData(lastSegment.end(), color, data, type));
        if (index)
            index->ends.append(last);
        previousEnd = last;
        onlyBridged = true;
        if (last == n - 1)
            out.points.append(VertexData(lastSegment.end(), colorVector(style.end), pointData, DATA_TYPE_POINT));
        i = last + 1;
    }
    return thinning.factor;
}

int mergeToolpathLines(QVector<VertexData> &lines, ToolpathLineIndex &index, int maxLines)
{
    const int count = index.count();
    if (maxLines <= 0 || count <= maxLines || lines.size() != 2 * count || index.continues.size() != count)
        return 1;
    int breaks = 0;
    for (int k = 1; k < count; ++k)
        breaks += index.continues.at(k) ? 0 : 1;
    const bool overBreaks = breaks >= maxLines / 2;
    const int room = std::max(1, overBreaks ? maxLines : maxLines - breaks);
    const int factor = int((qint64(count) + room - 1) / room);
    if (factor <= 1)
        return 1;

    // Written in place: a group's line lands at or before where its first
    // line was.
    int out = 0;
    int k = 0;
    while (k < count) {
        const int first = k;
        int last = k;
        while (last + 1 < count && last + 1 - first < factor && (overBreaks || index.continues.at(last + 1)))
            ++last;
        VertexData start = lines.at(2 * first);
        VertexData end = lines.at(2 * last + 1);
        // The first line's look (dashed or not, its dash origin), the last's
        // colour, as a run of segments has.
        const Vector3D color = end.color;
        end = start;
        end.position = lines.at(2 * last + 1).position;
        start.color = color;
        end.color = color;
        lines[2 * out] = start;
        lines[2 * out + 1] = end;
        index.ends[out] = index.ends.at(last);
        index.continues[out] = out > 0 && (overBreaks || index.continues.at(first));
        ++out;
        k = last + 1;
    }
    lines.resize(2 * out);
    index.ends.resize(out);
    index.continues.resize(out);
    return factor;
}

ToolpathRaster::ToolpathRaster(const GCodeGeometry &geometry)
{
    m_cell = geometry.minSegmentLength();
    const BoundingBox &box = geometry.info().bounds();
    m_minX = double(box.min()[0]);
    m_minY = double(box.min()[1]);
    if (!std::isfinite(m_cell) || !(m_cell > 0.0))
        return;
    const double w = (double(box.max()[0]) - m_minX) / m_cell + 1.0;
    const double h = (double(box.max()[1]) - m_minY) / m_cell + 1.0;
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1.0 || h < 1.0 || w > maxRasterSide + 1.0
        || h > maxRasterSide + 1.0)
        return;
    m_width = int(w);
    m_height = int(h);
    m_possible = m_width <= maxRasterSide && m_height <= maxRasterSide;
}

bool ToolpathRaster::paint(QImage &image, const LineSegment &segment, const QColor &color) const
{
    const Vector3D end = segment.end();
    const double cx = (double(end[0]) - m_minX) / m_cell;
    const double cy = (double(end[1]) - m_minY) / m_cell;
    if (std::isnan(cx) || std::isnan(cy)) {
        qDebug() << "Error updating pixel" << cx << cy;
        return false;
    }
    if (cx < 0.0 || cy < 0.0 || cx >= double(image.width()) || cy >= double(image.height()))
        return false;
    uchar *pixel = image.scanLine(int(cy)) + 3 * int(cx);
    pixel[0] = uchar(color.red());
    pixel[1] = uchar(color.green());
    pixel[2] = uchar(color.blue());
    return true;
}

QImage ToolpathRaster::build(const GCodeGeometry &geometry, const ToolpathStyle &style) const
{
    if (!m_possible)
        return QImage();
    QImage image(m_width, m_height, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    const GeometryLines &segments = geometry.lines();
    const SegmentFlags &flagStore = geometry.segmentFlags();
    const int n = segments.count();
    const bool hasFlags = flagStore.count() == n;
    qDebug() << "lines count" << n;
    const ToolpathColors colors(style);
    for (int i = 0; i < n; ++i) {
        const LineSegment &segment = *segments.at(i);
        const Vector3D end = segment.end();
        if (std::isnan(end[0]) || std::isnan(end[1]) || std::isnan(end[2]))
            continue;
        paint(image, segment, colors.qcolor(segment, hasFlags ? flagStore.state(i) : SegmentState()));
    }
    return image;
}
