#pragma once

#include <QDebug>
#include <QRectF>
#include <QString>

class ProbeSettings;

// The G-code that probes a height map's grid, made from its probe settings
// for one generation. Every line ends with CR LF; coordinates are written
// with three decimals, the feed as a whole number.
//
// The program is the start block (units, absolute mode, the feed and the
// safe height, then the probe at the reference point, in machine
// coordinates), then for every grid point a move there, a
// probe down to Z bottom and the retract to Z top. Row 0 is probed first
// along +X, row 1 back along -X and so on (a serpentine path).
//
// The point counts are used truncated, also for the spacing: gridX 2.7
// makes two columns, one at each end of the area.
class ProgramGenerator
{
public:
    explicit ProgramGenerator(const ProbeSettings &settings);

    // "G38.2Z<bottom>" and "G0Z<top>".
    QString probeCommands() const;
    // "G21G90F<feed>G0Z<top>", then moveToStartCommand(). The run gives the
    // board its own units and modes back after the program (ProbeProgram).
    QString probeProgramStart() const;
    // The move to the reference point and its probe.
    QString moveToStartCommand() const;
    // The move to a point and its probe.
    QString moveToPointCommand(double x, double y) const;

    // Builds result() and returns it.
    const QString &generate();
    const QString &result() const { return m_result; }

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    double stepX() const { return m_stepX; }
    double stepY() const { return m_stepY; }

    // The number of lines of a text made of CR LF terminated lines.
    static int lineCount(const QString &text);

private:
    friend QDebug operator<<(QDebug debug, const ProgramGenerator &generator);

    int m_feed;
    QRectF m_area;
    double m_zTop;
    double m_zBottom;
    int m_coordType;
    double m_refPointX;
    double m_refPointY;
    int m_columns;
    int m_rows;
    double m_stepX;
    double m_stepY;
    QString m_result;
};

QDebug operator<<(QDebug debug, const ProgramGenerator &generator);
