#pragma once

#include "visualizer/ProgramDrawer.h"

#include <QPointer>

class ProgramBoundsDrawer;
class ProgramToolpathDrawer;

// The drawing of an ordinary G-code program: its bounding box and, when the
// toolpath was built (the view was on at the load), its toolpath with the
// run following. In the controller's check mode, where the machine does not
// move, it reports with toolPosChanged where the tool would stand: at the
// end of the last answered line.
class GCodeProgramDrawer : public ProgramDrawer
{
    Q_OBJECT
public:
    explicit GCodeProgramDrawer(ProgramWithData *program);
    ~GCodeProgramDrawer() override;

    void setExecutable(ProgramExecutor *executor) override;
    // Where the tool stands at the end of the segment: its end X, Y, Z, A,
    // B, C as the drawing shows them.
    virtual Vector6D toolPosition(int segment);

    ProgramBoundsDrawer *boundsDrawer() const;
    ProgramToolpathDrawer *toolpathDrawer() const;

signals:
    void toolPosChanged(Vector6D position);

protected:
    void onInitDone() override;

private:
    void publishToolPosition();
    void applyBoundsColor();

    QPointer<ProgramBoundsDrawer> m_bounds;
    QPointer<ProgramToolpathDrawer> m_toolpath;
};
