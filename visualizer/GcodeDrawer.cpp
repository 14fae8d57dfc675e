#include "visualizer/GcodeDrawer.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

GcodeDrawer::GcodeDrawer(QObject *parent)
    : ShaderDrawable(parent)
    , m_geometry(&m_emptyGeometry)
{
    setPointSize(defaultPointSize);
    m_refreshTimer.setInterval(defaultRefreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, &GcodeDrawer::onRefreshTick);
    m_refreshTimer.start();
}

GcodeDrawer::~GcodeDrawer() = default;

void GcodeDrawer::setGeometry(GCodeGeometry *geometry)
{
    GCodeGeometry *next = geometry ? geometry : &m_emptyGeometry;
    if (next == m_geometry)
        return;
    if (m_geometry != &m_emptyGeometry) {
        disconnect(m_geometry, nullptr, this, nullptr);
        disconnect(m_geometry->lines().events(), nullptr, this, nullptr);
        disconnect(m_geometry->segmentFlags().events(), nullptr, this, nullptr);
    }
    m_geometry = next;
    if (m_geometry != &m_emptyGeometry) {
        // The vertices and flags refer to the geometry's segments: without
        // them the drawer has nothing valid left to draw or patch.
        connect(m_geometry, &QObject::destroyed, this, &QObject::deleteLater);
        connect(m_geometry, &QObject::destroyed, this, [this]() { m_geometry = &m_emptyGeometry; });
        connect(m_geometry->lines().events(), &GeometryEvents::cleared, this, &QObject::deleteLater);
        connect(m_geometry->segmentFlags().events(), &GeometryEvents::cleared, this, &QObject::deleteLater);
    }
    update();
}

int GcodeDrawer::lineLimitFor(int vertexBudget)
{
    // Two vertices a line; the start and end markers are two more.
    return vertexBudget > 0 ? std::max(1, (vertexBudget - 2) / 2) : 0;
}

void GcodeDrawer::setVertexBudget(int vertices)
{
    vertices = std::max(0, vertices);
    if (vertices == m_vertexBudget)
        return;
    const int before = lineLimit();
    m_vertexBudget = vertices;
    const int after = lineLimit();
    if (!m_built || m_builtMode != Vectors)
        return; // the next build keeps to the new budget
    if (after > 0 && m_lineIndex.count() > after && lines.size() == 2 * m_lineIndex.count()) {
        // Fewer lines: the ones there are merge, the segments are not walked.
        m_mergeTo = after;
        ShaderDrawable::update();
        return;
    }
    // Only a toolpath longer than one of the two limits is drawn otherwise.
    const int count = m_geometry->lines().count();
    if ((before > 0 && count > before) || (after > 0 && count > after))
        update();
}

void GcodeDrawer::setColors(const ToolpathStyle &colors)
{
    m_style.setColors(colors);
}

QColor GcodeDrawer::segmentColor(int i) const
{
    const SegmentFlags &flags = m_geometry->segmentFlags();
    const SegmentState state = flags.count() == m_geometry->lines().count() ? flags.state(i) : SegmentState();
    return ToolpathColors(m_style).qcolor(*m_geometry->lines().at(i), state);
}

int GcodeDrawer::segmentKind(int i) const
{
    return ::segmentKind(*m_geometry->lines().at(i));
}

void GcodeDrawer::markDirty(int first, int end)
{
    if (!m_built || first >= end)
        return;
    QPair<int, int> range(first, end);
    for (int k = 0; k < m_dirty.size();) {
        const QPair<int, int> &other = m_dirty.at(k);
        if (range.second >= other.first && other.second >= range.first) {
            range.first = std::min(range.first, other.first);
            range.second = std::max(range.second, other.second);
            m_dirty.remove(k);
            k = 0;
        } else {
            ++k;
        }
    }
    m_dirty.append(range);
}

BoundingBox GcodeDrawer::localBounds()
{
    return m_geometry->info().bounds();
}

void GcodeDrawer::update()
{
    m_dirty.clear();
    m_built = false;
    m_mergeTo = 0;
    ShaderDrawable::update();
}

void GcodeDrawer::onRefreshTick()
{
    if (!m_dirty.isEmpty())
        ShaderDrawable::update();
}

bool GcodeDrawer::updateData()
{
    switch (m_drawMode) {
    case Vectors:
        if (m_mergeTo > 0 && m_built && m_builtMode == Vectors) {
            const int limit = std::exchange(m_mergeTo, 0);
            m_thinned = mergeToolpathLines(lines, m_lineIndex, limit) > 1 || m_thinned;
            ++m_fills;
            // The colours changed meanwhile go in before the upload.
            paintDirty(nullptr);
            return true;
        }
        if (!m_dirty.isEmpty() && m_built && m_builtMode == Vectors)
            return patchVectors();
        buildVectors();
        return true;
    case Raster:
        if (!m_dirty.isEmpty() && m_built) {
            if (m_builtMode == Raster) {
                patchRaster();
                return false;
            }
            return patchVectors();
        }
        buildRaster();
        return true;
    default:
        return true;
    }
}

void GcodeDrawer::buildVectors()
{
    qDebug() << "preparing vectors" << this;
    qDebug() << "lines count" << m_geometry->lines().count();
    removeTexture();
    m_image = QImage();
    ++m_fills;
    m_tookPrepared = takePrepared();
    if (m_tookPrepared) {
        m_builtMode = Vectors;
        m_built = true;
        m_dirty.clear();
        return;
    }
    try {
        m_thinned = buildToolpathVectors(*m_geometry, m_style, float(pointSize()), *this, nullptr, lineLimit(),
                                         &m_lineIndex)
                    > 1;
    } catch (const std::bad_alloc &) {
        // Vertices that do not fit in memory are not drawn rather than
        // ending the program in the middle of a frame.
        lines = QVector<VertexData>();
        points.clear();
        m_lineIndex = ToolpathLineIndex();
        m_thinned = false;
        qWarning() << "[visualizer]"
                   << "Not enough memory to draw the toolpath of" << m_geometry->lines().count() << "segments";
    }
    m_builtMode = Vectors;
    m_built = true;
    m_dirty.clear();
}

bool GcodeDrawer::takePrepared()
{
    const std::shared_ptr<PreparedToolpath> prepared = std::move(m_prepared);
    if (!prepared || !prepared->ready.load(std::memory_order_acquire) || prepared->geometry != m_geometry
        || prepared->style != m_style || prepared->pointSize != float(pointSize())
        || prepared->vertexBudget != m_vertexBudget)
        return false;
    // They were coloured with every segment undrawn and unhighlighted.
    const SegmentFlags &flags = m_geometry->segmentFlags();
    const int count = flags.count() == m_geometry->lines().count() ? flags.count() : 0;
    if (count > 0 && (flags.drawnEnd() > 0 || flags.highlightedCount() > 0))
        return false;
    m_thinned = prepared->thinned;
    std::swap(m_lineIndex, prepared->lineIndex);
    lines.swap(prepared->vertexes.lines);
    points.swap(prepared->vertexes.points);
    triangles.swap(prepared->vertexes.triangles);
    return true;
}

void GcodeDrawer::buildRaster()
{
    qDebug() << "preparing raster" << this;
    const ToolpathRaster raster(*m_geometry);
    qDebug() << "image info" << raster.size() << raster.cellSize();
    QImage image = raster.build(*m_geometry, m_style);
    if (!image.isNull())
        ++m_fills;
    if (image.isNull()) {
        // An image that cannot be made (too large, or no segment to size a
        // pixel by) would show nothing useful: the vectors show the program.
        buildVectors();
        return;
    }
    lines.clear();
    points.clear();
    triangles.clear();
    m_lineIndex.clear();
    m_thinned = false;
    removeTexture();

    // The vertices are in the drawer's own coordinates: its model matrix
    // places them like every other vertex.
    const BoundingBox box = localBounds();
    const float z = box.min()[2];
    const Vector3D red(1.0f, 0.0f, 0.0f);
    const auto corner = [&](float x, float y, float u, float v) {
        return VertexData(Vector3D(x, y, z), red, Vector3D(0.0f, u, v), DATA_TYPE_TRIANGLE);
    };
    const float x0 = box.min()[0], y0 = box.min()[1], x1 = box.max()[0], y1 = box.max()[1];
    setTexture(image);
    triangles << corner(x0, y0, 0, 0) << corner(x1, y1, 1, 1) << corner(x0, y1, 0, 1) << corner(x0, y0, 0, 0)
              << corner(x1, y0, 1, 0) << corner(x1, y1, 1, 1);
    m_image = std::move(image);
    m_builtMode = Raster;
    m_built = true;
    m_dirty.clear();
}

template<typename F>
void GcodeDrawer::forEachDirtySegment(F f) const
{
    const int count = m_geometry->lines().count();
    for (const QPair<int, int> &range : m_dirty) {
        const int first = std::max(range.first, 0);
        const int end = std::min(range.second, count);
        for (int i = first; i < end; ++i)
            f(i);
    }
}

bool GcodeDrawer::patchVectors()
{
    if (m_geometry->segmentFlags().count() != m_geometry->lines().count()) {
        m_dirty.clear();
        return false;
    }
    // The frame's regeneration runs with the buffer bound already; without
    // a GL buffer (no frame drawn yet) only the arrays change.
    void *mapped = bindBuffer() ? mapBuffer() : nullptr;
    paintDirty(static_cast<VertexData *>(mapped));
    unmapBuffer(mapped);
    return mapped == nullptr;
}

void GcodeDrawer::paintDirty(VertexData *gpu)
{
    const SegmentFlags &flags = m_geometry->segmentFlags();
    if (flags.count() != m_geometry->lines().count()) {
        m_dirty.clear();
        return;
    }
    const ToolpathColors colors(m_style);
    const int lineCount = lines.size();
    VertexData *cpu = lines.data();
    const auto paint = [&](int v, const Vector3D &color) {
        if (v < 0 || v + 1 >= lineCount)
            return;
        cpu[v].color = color;
        cpu[v + 1].color = color;
        if (gpu) {
            // Vector mode holds no triangles: a line vertex's index is its
            // place in the buffer.
            std::memcpy(&gpu[v].color, &color, sizeof(Vector3D));
            std::memcpy(&gpu[v + 1].color, &color, sizeof(Vector3D));
        }
    };
    const QVector<int> &ends = m_lineIndex.ends;
    if (m_thinned && ends.size() * 2 == lineCount) {
        // A line stands for a run and takes its last segment's colour: only
        // the lines whose last segment is in a range change, found by
        // search, so a patch of the whole program costs what its lines do.
        const int segments = m_geometry->lines().count();
        for (const QPair<int, int> &range : qAsConst(m_dirty)) {
            auto k = std::lower_bound(ends.cbegin(), ends.cend(), range.first);
            for (; k != ends.cend() && *k < range.second; ++k) {
                if (*k >= 0 && *k < segments)
                    paint(int(k - ends.cbegin()) * 2, colors.color(*m_geometry->lines().at(*k), flags.state(*k)));
            }
        }
    } else {
        forEachDirtySegment([&](int i) {
            paint(flags.item(i)->firstVertex(), colors.color(*m_geometry->lines().at(i), flags.state(i)));
        });
    }
    m_dirty.clear();
}

void GcodeDrawer::patchRaster()
{
    if (!m_image.isNull()) {
        const ToolpathRaster raster(*m_geometry);
        const ToolpathColors colors(m_style);
        const SegmentFlags &flags = m_geometry->segmentFlags();
        const bool hasFlags = flags.count() == m_geometry->lines().count();
        forEachDirtySegment([&](int i) {
            const LineSegment &segment = *m_geometry->lines().at(i);
            raster.paint(m_image, segment, colors.qcolor(segment, hasFlags ? flags.state(i) : SegmentState()));
        });
        updateTexture(m_image);
    }
    m_dirty.clear();
}
