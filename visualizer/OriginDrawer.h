#pragma once

#include "visualizer/CompositeDrawable.h"

#include <memory>

class AxisDrawer;
class MainSettings;
class ShaderDrawable;

namespace controller {
class Controller;
}

// The work origin: a small red square and an arrow with its name for each
// shown linear axis, plus, on a gantry machine with a rotary A axis, a
// dash-dot line along the axis A turns about. In the lathe view the square
// stands in the XZ plane and the arrows follow the lathe's axes. Sized in
// scene units, or as a fraction of the view's height so that it keeps its
// size on screen.
//
// Nothing is drawn until the first applySettings(), which rebuilds the
// marker and the arrows from nothing.
class OriginDrawer : public CompositeDrawable
{
    Q_OBJECT
public:
    explicit OriginDrawer(controller::Controller *controller, QObject *parent = nullptr);
    ~OriginDrawer() override;

    void applySettings(MainSettings &settings);
    // Held for the A line's automatic length.
    void setActiveProgramDrawable(QObject *drawable);

    ShaderDrawable *marker() const;
    const QList<AxisDrawer *> &axisDrawers() const;

private:
    class OriginDrawerImpl;
    std::unique_ptr<OriginDrawerImpl> d;
};
