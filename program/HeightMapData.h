#pragma once

#include "core/machine/Reach.h"
#include "program/DoubleTable.h"
#include "settings/Attribute.h"

#include <QByteArray>
#include <QItemSelection>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QTextStream;

// One height map: the grid and probing parameters, the display options, the
// measured heights and the two point sets (selected in the editor, excluded
// from probing) with their change signals, its ".map" file (read, written,
// saved) and whether the map's content is saved. The probing program owns
// the map the operator edits; the 3D view, the editor and its table follow
// its signals; the program modifier keeps a copy of the map it applied.
//
// The heights always belong to the grid the probe settings define: a change
// of the grid counts restarts the map at the new size (every point
// unmeasured), and a change of any other part of the grid definition (area,
// Z limits, coordinate kind, reference point) drops the measured heights.
// A changed probing feed keeps them.

// How the probe grid is laid out and probed. Every default is 0.
class ProbeSettings : public AttributeStorage
{
public:
    ProbeSettings() = default;
    // Copies every member, in order; each member that changes emits.
    ProbeSettings(const ProbeSettings &other);
    ProbeSettings &operator=(const ProbeSettings &other);
    // Every member under its attribute's equality.
    bool operator==(const ProbeSettings &other) const { return equals(other); }
    bool operator!=(const ProbeSettings &other) const { return !equals(other); }

    BaseAttribute<int> feed{this, 0};
    // Corner X and Y, width and height (mm).
    BaseAttribute<QRectF> area{this, QRectF()};
    // Points along X (columns) and Y (rows); used truncated.
    BaseAttribute<double> gridX{this, 0.0};
    BaseAttribute<double> gridY{this, 0.0};
    BaseAttribute<double> zTop{this, 0.0};
    BaseAttribute<double> zBottom{this, 0.0};
    // 0: the area and the reference point are in work coordinates; 1: machine.
    BaseAttribute<int> coordType{this, 0};
    BaseAttribute<double> refPointX{this, 0.0};
    BaseAttribute<double> refPointY{this, 0.0};
};

// How the map is shown in the 3D view.
class HeightMapDrawSettings : public AttributeStorage
{
public:
    HeightMapDrawSettings() = default;
    HeightMapDrawSettings(const HeightMapDrawSettings &other);
    HeightMapDrawSettings &operator=(const HeightMapDrawSettings &other);
    bool operator==(const HeightMapDrawSettings &other) const { return equals(other); }
    bool operator!=(const HeightMapDrawSettings &other) const { return !equals(other); }

    BaseAttribute<bool> showBorder{this, false};
    BaseAttribute<bool> showGrid{this, false};
    BaseAttribute<bool> showInterpolation{this, false};
    BaseAttribute<int> interpolationType{this, 0};
    // Interpolated points along X and Y.
    BaseAttribute<double> interpolationStepX{this, 0.0};
    BaseAttribute<double> interpolationStepY{this, 0.0};
};

// One bit per grid point: the points selected in the editor, or those
// excluded from probing. Bit row * columns + column, least significant bit
// of a byte first.
class SelectedPoints : public QObject
{
    Q_OBJECT
public:
    // First column, first row, last column, last row; bounds included.
    struct TRange
    {
        int firstColumn;
        int firstRow;
        int lastColumn;
        int lastRow;
    };
    using TRanges = QList<TRange>;

    explicit SelectedPoints(QObject *parent = nullptr) : QObject(parent) {}

    // Sets both counts, then reset().
    void resize(int rows, int columns);
    // Every bit clear; emits changed().
    void reset();
    bool contains(int row, int column) const;
    // No signal.
    void set(int row, int column, bool on);
    // Every point of every range set (on) or cleared; ranges are clipped to
    // the grid. No signal.
    void setRanges(const TRanges &ranges, bool on);
    // For every point set in the other set of the same size: sets (on) or
    // clears it here, then emits changed(). Sets of different sizes: nothing,
    // no signal.
    void setFrom(const SelectedPoints &other, bool on);
    // A selection change of the height map's table, whose top row is the
    // last grid row: the selected ranges are set, the deselected ones
    // cleared, and itemsChanged() tells both (changed() is not emitted).
    // Empty, invalid or inverted selection ranges are skipped.
    void updateFromSelection(const QItemSelection &selected, const QItemSelection &deselected);
    // The table's selection ranges as grid ranges (see updateFromSelection).
    TRanges toRanges(const QItemSelection &selection) const;
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }

    // Same counts and the same bits.
    bool operator==(const SelectedPoints &other) const;
    bool operator!=(const SelectedPoints &other) const { return !(*this == other); }

signals:
    void itemsChanged(SelectedPoints::TRanges selected, SelectedPoints::TRanges deselected);
    void changed();

private:
    int m_rows = 0;
    int m_columns = 0;
    QByteArray m_bits;
};

class HeightMapData : public QObject
{
    Q_OBJECT
public:
    explicit HeightMapData(QObject *parent = nullptr);
    ~HeightMapData() override;

    // The name of a new map that has no file yet: "Untitled", translated.
    static QString untitledName();

    // Takes over the other map's file name, heights, probe settings (and the
    // settings its heights belong to), draw settings, saved content and
    // saved state, but not its point sets: they are sized to the grid and
    // cleared. The deferred reaction to the changed settings then keeps the
    // heights. The program modifier keeps such a copy of the map it applied.
    void copyFrom(const HeightMapData &other);

    ProbeSettings &probeSettings() { return m_probeSettings; }
    // Assign every member; each one that changes emits, and the map reacts
    // once on a later turn of the event loop.
    void setProbeSettings(const ProbeSettings &settings) { m_probeSettings = settings; }
    void setDrawSettings(const HeightMapDrawSettings &settings) { m_drawSettings = settings; }
    const ProbeSettings &probeSettings() const { return m_probeSettings; }
    HeightMapDrawSettings &drawSettings() { return m_drawSettings; }
    const HeightMapDrawSettings &drawSettings() const { return m_drawSettings; }
    DoubleTable &values() { return m_values; }
    const DoubleTable &values() const { return m_values; }
    SelectedPoints &selectedPoints() { return m_selected; }
    SelectedPoints &excludedPoints() { return m_excluded; }

    // Stores the height, emits dataChanged and has the saved state checked.
    void setValue(int row, int column, double z);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);
    // The file name is the translated "Untitled": a new map not saved yet.
    bool isUntitled() const { return m_fileName == untitledName(); }

    // A new map named "Untitled": every height unmeasured at the same grid
    // size, both point sets cleared, settings kept; it counts as saved until
    // it changes. Between resetStart and resetEnd.
    void createNew();
    // The same, without a file name: an empty name never asks to be saved.
    void clear();
    // Every selected point becomes excluded from probing (on) or included
    // again (off); the excluded set emits changed(). Exclusions are not part
    // of the file, so the saved state does not change.
    void excludeSelected(bool on);

    // The grid counts of the probe settings as the table uses them: gridX
    // (columns) and gridY (rows) truncated toward zero. NaN, a count below
    // one, and a grid of more than maxGridPoints points give no grid (0);
    // they are bad input, never a reason to allocate or to fail.
    static constexpr qint64 maxGridPoints = 16 * 1024 * 1024;
    int gridColumns() const;
    int gridRows() const;

    // The reaction to a change of the probe settings; their change signal
    // runs it once per burst of changes, on a later pass of the event loop.
    // Resizes the heights and both point sets when the grid counts differ
    // (every point unmeasured, unmarked); otherwise drops every height when
    // there is one and the grid definition differs from the one the heights
    // were measured for (the area fuzzily, the counts, Z limits, coordinate
    // kind and reference point exactly; NaN differs from everything; the
    // feed is not compared). Either change lies between resetStart and
    // resetEnd. Then the saved state is checked, and the settings become
    // those the heights belong to.
    void applyGridSize();

    // The map in the ".map" text format: the area; the grid counts, Z
    // bottom and top, coordinate kind and reference point; the
    // interpolation kind and steps; then one line of heights per grid row
    // ("nan" for an unmeasured point). Fields are separated by ";" and every
    // line ends with CR LF; numbers are written with six significant digits,
    // independent of the user's locale.
    QString toText() const;
    void write(QTextStream &stream) const;
    // Writes the map to the file and takes that text as the saved content.
    // The text goes to a temporary file beside it, which replaces the file
    // only once it is complete: a failed write leaves the old file as it
    // was. False, with nothing changed, for an empty name or a file that
    // cannot be written.
    bool save(const QString &fileName);
    // Reads a ".map" file between resetStart and resetEnd and takes its name;
    // the map is then saved. Returns the error text, with the map unchanged,
    // naming the line and the field (and for a height its point), when the
    // file cannot be opened, when a field holds text that is no number
    // ("0,5"), when a number is not finite (NaN or infinite; "nan" stays the
    // mark of an unmeasured height), when a place, a length or a height lies
    // beyond maxCoordinate, when the coordinate kind is neither 0 nor 1,
    // when a grid count is below 1 or above maxGridCount, and when its probe
    // area is no area (isUsableArea); else an empty text. What is missing is
    // no error: a missing or empty header field reads as 0, a missing or
    // empty height as NaN; fields or lines beyond the grid are ignored, and
    // the interpolation steps are kept within the editor's range.
    //
    // A place's reach beyond the machine's travel is the caller's to judge
    // (the board's travel is no part of the file): the reach check is given
    // the file's probe settings before anything changes, and a problem it
    // finds (the line of the file and why) refuses the file as the others
    // do. A file that does not end with a line end was cut short: refused.
    struct ReachProblem
    {
        int line;
        QString text;
    };
    using ReachCheck = std::function<std::optional<ReachProblem>(const ProbeSettings &)>;
    QString load(const QString &fileName, const ReachCheck &reach = {});

    // The farthest a place, a length or a height of a map may lie from 0
    // (mm): the editor's range, beyond any machine's travel.
    static constexpr double maxCoordinate = machine::maxReach;
    static bool isReachable(double value);
    // The most points along X or along Y: the editor's range.
    static constexpr int maxGridCount = 1000;

    // An area a map can be probed over and applied with: finite, its width
    // and its height above 0.
    static bool isUsableArea(const QRectF &area);
    // The interpolation steps the editor offers; the 3D view samples the
    // surface at steps X x steps Y points.
    static constexpr int minInterpolationSteps = 2;
    static constexpr int maxInterpolationSteps = 1000;
    // Steps within that range; NaN gives the fewest.
    static double interpolationStepsInRange(double steps);
    // The map equals the text last saved, or it has no file name. The check
    // runs on a later pass of the event loop, once for any burst of changes;
    // contentSavedChanged follows a change of the result.
    bool isContentSaved() const { return m_contentSaved; }

signals:
    void resetStart();
    void resetEnd();
    void dataChanged(int row, int column);
    void fileNameChanged();
    void contentSavedChanged();

private:
    // Every height unmeasured, both point sets cleared, the name given; the
    // map as it is now becomes its saved content.
    void restart(const QString &fileName);
    // What a ".map" file holds, read and checked before it replaces anything.
    struct MapFileContent
    {
        QRectF area;
        double gridX = 0.0;
        double gridY = 0.0;
        double zBottom = 0.0;
        double zTop = 0.0;
        int coordType = 0;
        double refPointX = 0.0;
        double refPointY = 0.0;
        int interpolationType = 0;
        double interpolationStepX = 0.0;
        double interpolationStepY = 0.0;
        DoubleTable values;
        // Why the file cannot be used, or an empty text.
        QString read(QTextStream &stream);
    };
    // The file's settings and heights; each member that changes emits.
    void take(const MapFileContent &content);
    void requestContentSavedCheck();
    void checkContentSaved();
    // The heights were measured for another grid than the settings' one.
    bool gridDefinitionChanged() const;

    ProbeSettings m_probeSettings;
    HeightMapDrawSettings m_drawSettings;
    DoubleTable m_values;
    SelectedPoints m_selected;
    SelectedPoints m_excluded;
    QString m_fileName;
    // The settings the heights belong to.
    ProbeSettings m_lastProbeSettings;
    QString m_savedContent;
    bool m_contentSaved = true;
};
