#pragma once

#include "machine/MainProviderInheritable.h"
#include "visualizer/CompositeDrawable.h"

class QWidget;

// The root of the 3D scene that the view draws and fits.
// Placeholder until the scene's drawers are built (tool, machine bounds,
// origin, programs, repeat grid): it holds no drawer yet, and both fits
// centre the camera on the origin. It already has the interface the view
// wires: the focus and active-program signals, the fits, the highlights and
// the settings hook.
class MainScene : public CompositeDrawable, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit MainScene(QWidget *view);

    // Focuses the machine bounds.
    void fit();
    // Focuses the programs' drawer.
    void fitModel();
    void highlightUpToLine(int line);
    void moveHighlight(int newLine, int oldLine);
    void applySettings();

signals:
    // The drawable the camera is to fit (null: the origin).
    void focusChanged(ADrawable *drawable);
    void activeProgramDrawableChanged(ADrawable *drawable);
    // The task list's repeat counter; a total of -1 keeps the shown total.
    void taskListIteration(int iteration, int total);

protected:
    void onInitDone() override {}
};
