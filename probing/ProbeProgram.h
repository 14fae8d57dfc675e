#pragma once

#include "execution/ProgramWithData.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class HeightMapData;

namespace controller {
class Controller;
}

// The runnable program that measures a height map. It owns the map the
// operator edits (a child HeightMapData, where the 3D view finds it), makes
// the probing G-code from the map's probe settings (ProgramGenerator) every
// time they change, and holds it as its program data, which has no file.
// Probe mode makes it the active program, so that the program table, the 3D
// view and Start act on it.
//
// A run sends the lines through a ProbeExecutor, each after the answer to
// the one before (a refused line ends the run), and stores every height it
// measures at the grid point of the line the probe was sent for, in
// millimetres: the board reports the probe's position in its report units
// (setting $13), whatever units the window shows. Points
// excluded from probing are skipped: when the next line to send belongs to
// an excluded point, the run goes on at the first line of the next point.
// A run started from a later line first sends the start block (the probe at
// the reference point among it), so that its heights are relative to the
// reference point as those of a whole run are; then it goes on from that
// line.
class ProbeProgram : public ProgramWithData
{
    Q_OBJECT
public:
    explicit ProbeProgram(QObject *parent = nullptr);
    ~ProbeProgram() override;

    HeightMapData *heightMapData() const { return m_map; }

    // Lines before the first grid point, and lines of one grid point.
    int headerLineCount() const { return m_headerLines; }
    int linesPerPoint() const { return m_linesPerPoint; }
    // The grid point a program line belongs to; false for a line of the
    // start block or beyond the grid.
    bool pointOfLine(int line, int *row, int *column) const;
    // Stores a measured height at the point of the program line; a line
    // without a point is ignored.
    void storeMeasuredZ(int line, double z);

    // The next line to send, past the points excluded from probing.
    std::optional<QString> nextCommand() override;

protected:
    void buildSteps(ExecutionContext *context) override;

private:
    void regenerate();
    void skipExcludedPoints();

    HeightMapData *m_map;
    int m_headerLines = 0;
    int m_linesPerPoint = 0;
    // The line a run started from a later line goes on with once the start
    // block is sent; -1 when it runs on.
    int m_resumeAt = -1;
    // The program runs in millimetres ("G21" first): the board's units,
    // distance mode, motion mode and feed, read before the run, are given
    // back when it is over, however it ends.
    QPointer<controller::Controller> m_giveBackTo;
    QStringList m_giveBack;
    // The units the board reports its probe's positions in ($13), read with
    // its modes before the run: the heights are stored in millimetres.
    bool m_reportInches = false;
};
