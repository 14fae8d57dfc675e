#pragma once

// The application as the scene's drawers reach it: a controller that is not
// connected (its status fed report lines by hand), the default settings, the
// view octant and an executive node manager.

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "execution/GCodeProgram.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "tests/machine/MachineFakes.h"
#include "tests/support/TestMainProvider.h"
#include "visualizer/OctantView.h"
#include "visualizer/ShaderDrawable.h"

#include <memory>

namespace scenetest {

struct SceneRig
{
    SceneRig()
        : settings(MainSettings::createDefault())
    {
        provider.mainSettingsObject = settings.get();
        provider.controllerObject = &controller;
        provider.octantViewObject = &octant;
        provider.executiveNodesObject = &nodes;
    }

    controller::CncStatus *status() { return controller.cncStatus(); }
    controller::config::Config *config() { return controller.config(); }
    // The controller's status takes the report line as if it had come from the board.
    void report(const QString &line) { status()->handleResponseLine(line); }
    void setConfig(int key, int value) { config()->setValue(key, value); }
    void setConfig(int key, double value) { config()->setValue(key, value); }
    void setColor(const char *name, const QString &value)
    {
        QMap<QString, QString> colors = settings->Colors.value();
        colors.insert(QLatin1String(name), value);
        settings->Colors.setValue(colors);
    }

    testsupport::TestMainProvider provider;
    std::unique_ptr<MainSettings> settings;
    controller::Controller controller;
    OctantView octant;
    machinetest::FakeNodes nodes;
};

// A program as the main window opens one: its text loaded, nothing below
// it until the 3D view shows it.
struct OpenProgram
{
    explicit OpenProgram(const QString &text)
    {
        program.setData(&data);
        loaded = data.setText(text).isNull();
    }
    VisualizerProgramData *vis() const { return VisualizerProgramData::of(&data); }
    GCodeGeometry *geometry() const { return vis()->geometry(); }

    GCodeProgram program;
    ProgramData data{nullptr, &program};
    bool loaded = false;
};

// Where the drawable's model matrix puts its origin.
inline Vector3D translationOf(const ShaderDrawable *drawable)
{
    const TMatrix &m = drawable->modelMatrix();
    return Vector3D(m(0, 3), m(1, 3), m(2, 3));
}

// The generated vertices of a drawable, as the next frame would make them.
inline const QVector<VertexData> &regeneratedLines(ShaderDrawable *drawable)
{
    drawable->updateData();
    return drawable->lines;
}

} // namespace scenetest
