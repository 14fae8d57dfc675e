#pragma once

#include "program/GCodeGeometry.h"
#include "visualizer/ShaderDrawable.h"
#include "visualizer/ToolpathVertexBuilder.h"

#include <QImage>
#include <QPair>
#include <QTimer>
#include <QVector>

#include <memory>

// The toolpath of one program geometry as vertices of the 3D view: a line per
// segment (or per run of merged short segments) with start and end markers,
// or, for laser engraving programs of many tiny moves, a raster image of the
// segments' end points on a textured rectangle over the program's XY extent.
//
// The owner (the program's toolpath drawer) sets the style and the segment
// flags, then calls update() for a full rebuild, or markDirty() for segments
// whose drawn or highlighted state changed: those are re-coloured in place,
// two vertex colours per segment written into the mapped GPU buffer (or
// pixels into the texture), at most once per refresh interval.
//
// Raster mode falls back to vectors whenever no image can be made (no
// segment of positive length, or a side above 8192 pixels), so the drawer
// always shows the toolpath.
//
// A vertex budget (set by the view from what its frames cost) thins the
// vectors of a toolpath that would pass it: a line then stands for a run of
// segments (buildToolpathVectors) and takes its last segment's colour.
// A smaller budget merges the lines there are (as cheap as the lines are
// few); a larger one builds again from the segments. Raster images are not
// thinned. The drawer deletes itself when its geometry is
// destroyed or its segments or flags are cleared.
class GcodeDrawer : public ShaderDrawable
{
    Q_OBJECT
public:
    enum DrawMode { Vectors = 0, Raster = 1 };
    static constexpr int defaultRefreshInterval = 100;
    static constexpr double defaultPointSize = 6.0;

    explicit GcodeDrawer(QObject *parent = nullptr);
    ~GcodeDrawer() override;

    // Null: the drawer's own empty geometry.
    void setGeometry(GCodeGeometry *geometry);
    GCodeGeometry *geometry() const { return m_geometry; }

    // None of the setters rebuilds; the caller calls update().
    void setDrawMode(int mode) { m_drawMode = mode; }
    int drawMode() const { return m_drawMode; }
    // The mode of the vertices built last: vectors when raster was asked for
    // and no image could be made.
    int builtMode() const { return m_builtMode; }
    void setShowRapids(bool show) { m_style.showRapids = show; }
    bool showRapids() const { return m_style.showRapids; }
    void setSimplify(bool simplify) { m_style.simplify = simplify; }
    bool simplify() const { return m_style.simplify; }
    void setSimplifyPrecision(double precision) { m_style.simplifyPrecision = precision; }
    double simplifyPrecision() const { return m_style.simplifyPrecision; }
    void setGrayscale(bool grayscale) { m_style.grayscale = grayscale; }
    bool grayscale() const { return m_style.grayscale; }
    void setGrayscaleSource(int source) { m_style.grayscaleSource = source; }
    int grayscaleSource() const { return m_style.grayscaleSource; }
    void setGreyMinimum(int value) { m_style.greyMinimum = value; }
    int greyMinimum() const { return m_style.greyMinimum; }
    void setGreyMaximum(int value) { m_style.greyMaximum = value; }
    int greyMaximum() const { return m_style.greyMaximum; }
    void setColorZMoves(bool on) { m_style.colorZMoves = on; }
    bool colorZMoves() const { return m_style.colorZMoves; }
    void setNormalColor(const QColor &color) { m_style.normal = color; }
    QColor normalColor() const { return m_style.normal; }
    void setDrawnColor(const QColor &color) { m_style.drawn = color; }
    QColor drawnColor() const { return m_style.drawn; }
    void setHighlightColor(const QColor &color) { m_style.highlight = color; }
    QColor highlightColor() const { return m_style.highlight; }
    void setZMovementColor(const QColor &color) { m_style.zMovement = color; }
    QColor zMovementColor() const { return m_style.zMovement; }
    void setStartColor(const QColor &color) { m_style.start = color; }
    QColor startColor() const { return m_style.start; }
    void setEndColor(const QColor &color) { m_style.end = color; }
    QColor endColor() const { return m_style.end; }
    // The six colours of the style.
    void setColors(const ToolpathStyle &colors);
    void setStyle(const ToolpathStyle &style) { m_style = style; }
    const ToolpathStyle &style() const { return m_style; }
    // Vertices built ahead (with the model) that the next vector build
    // takes instead of building, when they were built for this geometry with
    // this style and point size and no segment is drawn or highlighted.
    // Held until that build, then dropped either way.
    void setPrepared(std::shared_ptr<PreparedToolpath> prepared) { m_prepared = std::move(prepared); }
    // The last vector build took prepared vertices.
    bool tookPrepared() const { return m_tookPrepared; }
    // How often the vertices were made: built, taken prepared, or merged to
    // a smaller budget.
    int fillCount() const { return m_fills; }

    // The vertices the vectors keep to; 0 (the default) for no limit. A
    // change that alters what is drawn rebuilds at the next frame.
    void setVertexBudget(int vertices);
    int vertexBudget() const { return m_vertexBudget; }
    // The lines the vectors may take under the budget; 0 for no limit.
    int lineLimit() const { return lineLimitFor(m_vertexBudget); }
    static int lineLimitFor(int vertexBudget);
    // The last vector build stood one line for several segments.
    bool isThinned() const { return m_thinned; }

    // The colour segment i is drawn in now.
    QColor segmentColor(int i) const;
    int segmentKind(int i) const;

    // Segments first .. end - 1 are to be re-coloured. Ignored before the
    // first build and for an empty range; touching and overlapping ranges
    // merge.
    void markDirty(int first, int end);
    const QVector<QPair<int, int>> &dirtyRanges() const { return m_dirty; }
    const ToolpathLineIndex &lineIndex() const { return m_lineIndex; }
    bool isBuilt() const { return m_built; }
    // The image of the last raster build; null in vector mode.
    const QImage &rasterImage() const { return m_image; }

    void setRefreshInterval(int ms) { m_refreshTimer.setInterval(ms); }
    int refreshInterval() const { return m_refreshTimer.interval(); }

    BoundingBox localBounds() override;
    // A full rebuild at the next frame.
    void update() override;
    bool updateData() override;

private:
    void onRefreshTick();
    void buildVectors();
    bool takePrepared();
    void buildRaster();
    bool patchVectors();
    // Writes the dirty segments' colours into the lines, and into the GPU
    // buffer when given.
    void paintDirty(VertexData *gpu);
    void patchRaster();
    template<typename F>
    void forEachDirtySegment(F f) const;

    GCodeGeometry m_emptyGeometry;
    GCodeGeometry *m_geometry;
    int m_drawMode = Vectors;
    int m_builtMode = Vectors;
    ToolpathStyle m_style;
    QTimer m_refreshTimer;
    QImage m_image;
    QVector<QPair<int, int>> m_dirty;
    bool m_built = false;
    std::shared_ptr<PreparedToolpath> m_prepared;
    bool m_tookPrepared = false;
    int m_fills = 0;
    int m_vertexBudget = 0;
    bool m_thinned = false;
    // Where the lines of the vectors come from.
    ToolpathLineIndex m_lineIndex;
    // The lines the vectors are to be merged down to at the next frame; 0
    // for none.
    int m_mergeTo = 0;
};
