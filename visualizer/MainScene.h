#pragma once

#include "machine/MainProviderInheritable.h"
#include "visualizer/CompositeDrawable.h"

#include <memory>

class MachineBoundsDrawer;
class MainToolDrawer;
class OriginDrawer;
class ProgramsDrawer;
class RepeatGridDrawer;

// The root of the 3D scene, drawn in work coordinates: the tool at the work
// position, the machine's travel box (shifted by the work offset), the work
// origin with its axes, the drawings of the programs shown and the repeat
// grid of the task list, in that order. It follows the controller's work
// offset and machine bounds, passes the active program's drawing on to the
// tool and the origin, and tells the renderer what to fit.
//
// The scene holds no child and draws nothing until its services are handed
// down (onInitDone).
class MainScene : public CompositeDrawable, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit MainScene(QObject *parent = nullptr);
    ~MainScene() override;

    // Focuses the machine bounds.
    void fit();
    // Focuses the programs' drawings.
    void fitModel();
    void highlightUpToLine(int line);
    void moveHighlight(int newLine, int oldLine);
    // The origin's, the travel box's and the tool's settings; only after the
    // services were handed down.
    void applySettings();

    // Null before the services were handed down (origin and bounds).
    MainToolDrawer *tool() const;
    MachineBoundsDrawer *machineBounds() const;
    OriginDrawer *origin() const;
    ProgramsDrawer *programs() const;
    RepeatGridDrawer *repeatGrid() const;
    ADrawable *focused() const;

signals:
    // The drawable the camera is to fit (null: the origin).
    void focusChanged(ADrawable *drawable);
    void activeProgramDrawableChanged(ADrawable *drawable);
    // The task list's repeat counter; a total of -1 keeps the shown total.
    void taskListIteration(int iteration, int total);

protected:
    void onInitDone() override;

private:
    class MainSceneImpl;
    std::unique_ptr<MainSceneImpl> d;
};
