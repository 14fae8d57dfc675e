#pragma once

#include "core/Vector.h"
#include "machine/MainProviderInheritable.h"
#include "visualizer/CompositeDrawable.h"

#include <memory>

class ProgramDrawer;
class ProgramWithData;
class VisualizerProgramData;

// The drawings of the programs the operator sees: the active program's and,
// in probe mode, the G-code program shown under the height map. Each program
// shown gets its toolpath data (built on demand) and a drawer of its kind:
// height map for the probing program, rotary or lathe by the geometry the
// program was parsed into, else the plain G-code drawer. A drawer goes when
// its data unloads and a new one comes when the data has loaded again.
// Given the services, it shows the active program of the holder, and in
// probe mode also each program the operator opens to go under the map.
class ProgramsDrawer : public CompositeDrawable, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit ProgramsDrawer(QObject *parent = nullptr);
    ~ProgramsDrawer() override;

    // Highlights the newest G-code program's toolpath up to the line.
    void highlightUpToLine(int line);
    // Moves the end of that highlight from the previous line to the line.
    void moveHighlight(int line, int previousLine);

    // Shows the program: prunes the programs shown before, prepares and
    // loads its toolpath data, and makes its drawer once the data is loaded.
    void onProgram(ProgramWithData *program);
    // The drawer of the active program; null when it has none.
    ProgramDrawer *activeDrawable() const;

    // The vertices each program's toolpath keeps to (0: no limit), for the
    // drawers there are and those to come; the view sets it from what its
    // frames cost.
    void setVertexBudget(int vertices);
    int vertexBudget() const;

    // Follows the loads of the toolpath data (set up by the data's
    // initializer): while one runs, a toolpath builds.
    void followBuilds(VisualizerProgramData *data);
    // A toolpath builds now, behind its progress dialog.
    bool isBuilding() const;

signals:
    void buildingChanged(bool building);
    // Where the newest G-code program puts the tool in check mode.
    void toolPosChanged(Vector6D position);
    void activeDrawableChanged(ADrawable *drawable);

protected:
    void onInitDone() override;

private:
    class ProgramsDrawerImpl;
    std::unique_ptr<ProgramsDrawerImpl> d;
};
