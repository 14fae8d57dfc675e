#pragma once

#include "core/Vector.h"
#include "visualizer/VertexData.h"

#include <QColor>
#include <QImage>
#include <QVector>

#include <atomic>

class AsyncTask;
class GCodeGeometry;
class LineSegment;
class MainSettings;
struct SegmentState;

// How a toolpath is coloured and what of it is drawn: the settings of the
// program's toolpath drawer, as one value that a build reads.
struct ToolpathStyle
{
    enum GrayscaleSource { BySpindleSpeed = 0, ByStartZ = 1 };

    bool showRapids = true;
    bool simplify = false;
    double simplifyPrecision = 0.0;
    bool grayscale = false;
    int grayscaleSource = BySpindleSpeed;
    int greyMinimum = 0;
    int greyMaximum = 255;
    bool colorZMoves = true;
    QColor normal;
    QColor drawn;
    QColor highlight;
    QColor zMovement;
    QColor start;
    QColor end;

    bool operator==(const ToolpathStyle &o) const;
    bool operator!=(const ToolpathStyle &o) const { return !(*this == o); }
    // Takes the six colours of the other style.
    void setColors(const ToolpathStyle &colors);
};

// The six toolpath colours named in the settings ("ToolpathNormal",
// "ToolpathDrawn", "ToolpathHighlight", "ToolpathZMovement", "ToolpathStart",
// "ToolpathEnd"); the rest of the style as it is by default.
ToolpathStyle toolpathColors(const MainSettings &settings);

// The colour rule of one segment, first match wins: drawn, highlighted,
// rapid (normal colour), Z-only move (when coloured), grey scale (when on),
// normal.
//
// The grey scale places the value (the segment's S, or the Z of its start)
// between the grey minimum (white) and maximum (black):
// lightness = 255 - 255 x (value - minimum) / (maximum - minimum), clamped to
// 0..255. A range of no width (minimum = maximum, as a laser node whose power
// cannot vary) has no scale to place a value on: every segment gets the one
// middle grey. A value that is not a number gets the normal colour.
class ToolpathColors
{
public:
    static constexpr int flatRangeLightness = 128;

    explicit ToolpathColors(const ToolpathStyle &style);

    Vector3D color(const LineSegment &segment, SegmentState state) const;
    // The same as a QColor (alpha 255).
    QColor qcolor(const LineSegment &segment, SegmentState state) const;
    // The grey-scale lightness of a value, or -1 for a value that is no number.
    int lightness(double value) const;

private:
    enum Rule { Drawn, Highlighted, Normal, ZMovement, Grey };
    Rule rule(const LineSegment &segment, SegmentState state) const;
    double greyValue(const LineSegment &segment) const;

    const ToolpathStyle &m_style;
    Vector3D m_normal;
    Vector3D m_drawn;
    Vector3D m_highlight;
    Vector3D m_zMovement;
};

// The merge key of a segment: 1 for a rapid plus 2 for a Z-only move.
int segmentKind(const LineSegment &segment);

// Builds the vector form of a toolpath into the arrays (lines and points are
// replaced, triangles emptied): a point at the program's first position in
// the start colour, one line per segment or per run of merged short
// segments (rapids dashed, or left out), and a point at the end in the end
// colour. Every segment's flag record gets the index of its run's first line
// vertex, or -1 when it is not drawn, so that a colour change patches the
// two vertices in place; a geometry without flag records (built while the
// view was off) is drawn all the same.
//
// A function of the geometry and the style only: it may run on a worker
// thread while nothing else touches the geometry. The line array is sized
// once before it is filled, so the vertices are written once and then only
// copied to the GPU.
//
// With a job given, the build stops early once the job is cancelled; the
// arrays are then incomplete and the caller drops them.
//
// With a line limit (maxLines > 0) that the toolpath would pass, it is
// thinned: one line stands for a run of consecutive segments drawn (so many
// that the lines keep to the limit), from the run's start to its end, in the
// colour of its last segment, dashed when its first is a rapid; the start
// and end markers stay. Runs end where a segment is not drawn (a hidden
// rapid, an unknown end), unless those breaks alone would take half the
// limit: then runs go on over hidden rapids. Every segment of a run records
// the run's first vertex, so colour patches work as on a full build.
// A toolpath of more segments than one vertex array holds lines
// (toolpathArrayLines) is thinned to half of those, whatever the limit given.
// Returns how many segments a line stands for at most: 1 when not thinned.
//
// With an index given, it receives where each line comes from (below).
// The lines one vertex array holds: some 26 million (2 GiB of vertices).
// Lowered only to show a build past the limit without gigabytes of
// toolpath; 0 or less gives the array's own back.
int toolpathArrayLines();
void setToolpathArrayLines(int lines);
// Toolpaths of at least so many segments (some 260,000) that are drawn one
// line per segment, or thinned with every segment after the program's
// first position drawn, are built by several threads, with the same result.
// Lowered only to build small toolpaths that way; 0 or less gives the
// default back.
int toolpathParallelSegments();
void setToolpathParallelSegments(int segments);

int buildToolpathVectors(GCodeGeometry &geometry, const ToolpathStyle &style, float pointSize, Vertexes &out,
                         const AsyncTask *job = nullptr, int maxLines = 0, struct ToolpathLineIndex *index = nullptr);

// Where each line of a vector build comes from: the last segment of each
// line, in line order (so ascending), and whether the line goes on from
// where the one before it ended (no segment left out between them, or only
// hidden rapids when the runs go on over them). A patch finds the lines a
// range of segments touches by search; lines are merged further without
// looking at the segments again.
struct ToolpathLineIndex
{
    QVector<int> ends;
    QVector<bool> continues;

    int count() const { return ends.size(); }
    void clear()
    {
        ends.clear();
        continues.clear();
    }
};

// Thins a vector build further, without the segments: consecutive lines
// that go on from each other merge into one (from the first's start to the
// last's end, in the last's colour, of the first's type), so that at most
// maxLines remain; when the breaks alone would take half of that, lines
// merge over breaks too. Returns how many lines became one at most (1: none
// merged). A shrinking view costs what its lines cost, not what the
// program's segments do.
int mergeToolpathLines(QVector<VertexData> &lines, ToolpathLineIndex &index, int maxLines);

// Vector vertices built ahead of the first frame, in the worker that built
// the geometry, while every segment was neither drawn nor highlighted: the
// drawer of that geometry takes them instead of building at its first frame
// when its style and point size are still the ones they were built with.
// The worker fills the record and then sets `ready`; nobody else touches
// the vertices before that.
struct PreparedToolpath
{
    ToolpathStyle style;
    float pointSize = 0.0f;
    // The vertex budget they were built for (0 for none), and whether it
    // thinned them.
    int vertexBudget = 0;
    bool thinned = false;
    ToolpathLineIndex lineIndex;
    const GCodeGeometry *geometry = nullptr;
    Vertexes vertexes;
    std::atomic<bool> ready{false};
};

// The raster form of a laser program: one pixel per shortest segment length
// over the program's XY extent, white, with the end point of every segment
// painted in its colour. Null when no image can be made: no segment of
// positive length, an extent that is not finite, or a side above
// maxRasterSide pixels.
class ToolpathRaster
{
public:
    static constexpr int maxRasterSide = 8192;

    // The cell size and image size the geometry asks for.
    explicit ToolpathRaster(const GCodeGeometry &geometry);

    bool isPossible() const { return m_possible; }
    double cellSize() const { return m_cell; }
    QSize size() const { return QSize(m_width, m_height); }

    QImage build(const GCodeGeometry &geometry, const ToolpathStyle &style) const;
    // Paints one segment's end point; false (and nothing painted) when it
    // falls outside the image or has no number in X or Y.
    bool paint(QImage &image, const LineSegment &segment, const QColor &color) const;

private:
    double m_cell = 0.0;
    double m_minX = 0.0;
    double m_minY = 0.0;
    int m_width = 0;
    int m_height = 0;
    bool m_possible = false;
};
