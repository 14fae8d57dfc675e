#pragma once

namespace controller {
class CncDataProvider;
}

// Whether the working tool really works. The status report's accessory field
// says whether the spindle, laser or torch output is on; a plasma torch
// ($32 = 4) works only while the arc-OK input ($367) is active as well.
// The 3D view's tool drawer asks whenever the tool flag, the inputs or the
// configuration change.
//
// A configuration without $32 counts as a milling machine; a plasma
// configuration without $367 has no arc-OK input, so the torch does not
// count as working.
class ToolStateReader
{
public:
    void setController(controller::CncDataProvider *controller) { m_controller = controller; }
    // False without a controller, its configuration or its status.
    bool isToolWorking() const;

private:
    controller::CncDataProvider *m_controller = nullptr;
};
