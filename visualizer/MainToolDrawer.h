#pragma once

#include "core/Vector.h"
#include "machine/MainProviderInheritable.h"
#include "visualizer/CompositeDrawable.h"

#include <memory>

class ToolDrawer;

// The scene's tool: one ToolDrawer of the kind the controller's tool mode
// ($32) asks for, fed with the work position (in millimetres, frozen while
// the controller is in check mode), the tool's on state, the work offset,
// the machine bounds and the active program's drawer. A change of the tool
// mode replaces the drawer; a configuration without the tool mode (no board
// yet) shows the milling cutter.
//
// Before the services are handed down it draws nothing.
class MainToolDrawer : public CompositeDrawable, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit MainToolDrawer(QObject *parent = nullptr);
    ~MainToolDrawer() override;

    void applySettings();
    // A position reported by the programs drawer (check mode), as it is.
    void setToolPosition(const Vector6D &position);
    void setActiveProgramDrawable(QObject *drawable);
    void setMachineBounds(const Vector3D &bounds);

    ToolDrawer *current() const;

protected:
    void onInitDone() override;

private:
    class MainToolDrawerImpl;
    std::unique_ptr<MainToolDrawerImpl> d;
};
