#pragma once

class GcodeViewParse;
class MainSettings;
class OctantView;
class ProgramData;
class QObject;

#include <functional>

namespace controller {
class Controller;
}

// How the 3D view sets up the parsed toolpath of every program: attached to
// a program's data, it makes the visualizer data below it on first use,
// shows its progress dialog over the window of the given object, asks the
// "visualization" state whether the toolpath is shown, and configures each
// parse for the machine (kind, arc step, view octant, rotary axis, lathe
// angle axis, and the tool control's spindle speed as the speed a lathe
// program starts with). Data attached once is not attached again.
class VisDataInitializer
{
public:
    // The dialog parent is asked for when the visualizer data is made (the
    // main program's data is made while the window is being built).
    using DialogParent = std::function<QObject *()>;
    // The spindle speed the machine's tool control holds now; none reads 0.
    using SpindleSpeed = std::function<int()>;

    VisDataInitializer(MainSettings *settings, OctantView *octant, controller::Controller *controller,
                       DialogParent dialogParent, SpindleSpeed spindleSpeed = {});

    void attach(ProgramData *data) const;
    void configure(GcodeViewParse *parse) const;

private:
    MainSettings *m_settings;
    OctantView *m_octant;
    controller::Controller *m_controller;
    DialogParent m_dialogParent;
    SpindleSpeed m_spindleSpeed;
};
