#pragma once

// The controller on the fake board with the services a run reads through the
// application's accessors: settings, the dialogs (recorded, answered by the
// test), the node and profile managers; and the window's program services:
// task lists, active program holder, main executor.

#include "execution/ActiveProgramHolder.h"
#include "execution/GCodeProgram.h"
#include "execution/ProgramsOrchestrator.h"
#include "macros/MacroManager.h"
#include "execution/ScriptVars.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "tasks/MainExecutor.h"
#include "tasks/TaskListHolder.h"
#include "tests/controller/ControllerRig.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestMainProvider.h"

#include <QSignalSpy>

#include <memory>

namespace testsupport {

struct TaskRig
{
    TaskRig()
    {
        provider.controllerObject = &board.controller;
        provider.mainSettingsObject = settings.get();
        provider.userInterfaceObject = &ui;
        provider.executiveNodeManagerObject = &nodes;
        // Every program's data gets its toolpath at once, without a dialog.
        orchestrator.setDataInitializer([](ProgramData *data) {
            data->setChildInitializer<VisualizerProgramData>([](VisualizerProgramData *vis) {
                vis->setVisibleCheck([]() { return false; });
                vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
            });
            data->ensureChild<VisualizerProgramData>();
        });
        holder.setMainProgram(new GCodeProgram());
        holder.setActiveProgram(nullptr);
        executor.setScriptVars(&vars);
    }

    bool open() { return board.open(); }

    // Loads the text into the main program; true when it loaded.
    bool loadMain(const QString &text)
    {
        return holder.mainProgram()->programData()->setText(text).isEmpty();
    }

    // Waits for the end of the current run.
    bool waitDone(int timeoutMs = 30000)
    {
        return ControllerRig::waitFor([this]() { return executor.current() && !executor.isRunning(); }, timeoutMs);
    }

    bool waitRunning(int timeoutMs = 10000)
    {
        return ControllerRig::waitFor([this]() { return executor.isRunning(); }, timeoutMs);
    }

    ControllerRig board;
    TestMainProvider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    RecordingUserInterface ui;
    ExecutiveNodeManager nodes;
    WorkProfileManager profiles;
    MacroManager macros;
    ScriptVars vars;
    ProgramsOrchestrator orchestrator;
    TaskListHolder taskLists;
    ActiveProgramHolder holder;
    MainExecutor executor{&taskLists, &holder};
};

} // namespace testsupport
