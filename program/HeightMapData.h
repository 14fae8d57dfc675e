#pragma once

#include "program/DoubleTable.h"
#include "settings/Attribute.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

class QTextStream;

// The least of the height map that the 3D view, the probing program and the
// main view's file actions need until the height map's editing and probing
// are built: the grid and probing parameters, the display options, the
// measured heights and the two point sets, with their change signals, and
// its ".map" file. A change of the grid counts resizes the heights (all
// unmeasured) and the point sets. Whether the map differs from its file is
// not tracked yet.
//
// The ".map" file is text, every line ending in CR LF, fields separated by
// ";":
//   area x; area y; area width; area height
//   gridX; gridY; zBottom; zTop; coordType; refPointX; refPointY
//   interpolationType; interpolationStepX; interpolationStepY
// then one line per grid row (row 0 first) with the row's heights, "nan"
// for a point not probed. Numbers are written with at most six significant
// digits (like printf's %g) whatever the user's locale. The feed, the show
// flags and the point sets are not stored.

// How the probe grid is laid out and probed. Every default is 0.
class ProbeSettings : public AttributeStorage
{
public:
    ProbeSettings() = default;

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

    BaseAttribute<bool> showBorder{this, false};
    BaseAttribute<bool> showGrid{this, false};
    BaseAttribute<bool> showInterpolation{this, false};
    BaseAttribute<int> interpolationType{this, 0};
    // Interpolated points along X and Y.
    BaseAttribute<double> interpolationStepX{this, 0.0};
    BaseAttribute<double> interpolationStepY{this, 0.0};
};

// One bit per grid point: the points selected in the editor, or those
// excluded from probing.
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
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }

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

    ProbeSettings &probeSettings() { return m_probeSettings; }
    HeightMapDrawSettings &drawSettings() { return m_drawSettings; }
    DoubleTable &values() { return m_values; }
    const DoubleTable &values() const { return m_values; }
    SelectedPoints &selectedPoints() { return m_selected; }
    SelectedPoints &excludedPoints() { return m_excluded; }

    // Stores the height and emits dataChanged.
    void setValue(int row, int column, double z);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);
    // Resizes the heights and the point sets to the grid of the probe
    // settings when they differ, between resetStart and resetEnd; the
    // probe settings' change runs it on its own.
    void applyGridSize();

    // Reads a ".map" file between resetStart and resetEnd and takes its name.
    // Returns the error text when the file cannot be opened (the map is then
    // unchanged), else an empty text. Bad content is no error: a missing or
    // unreadable field reads as 0, a missing height as NaN, and fields or
    // lines beyond the grid are ignored.
    QString load(const QString &fileName);
    // Writes the map to a ".map" file, replacing it, and takes its name;
    // false for an empty name or a file that cannot be written (nothing
    // changes then).
    bool save(const QString &fileName);

signals:
    void resetStart();
    void resetEnd();
    void dataChanged(int row, int column);
    void fileNameChanged();

private:
    void write(QTextStream &stream) const;
    void read(QTextStream &stream);

    ProbeSettings m_probeSettings;
    HeightMapDrawSettings m_drawSettings;
    DoubleTable m_values;
    SelectedPoints m_selected;
    SelectedPoints m_excluded;
    QString m_fileName;
};
