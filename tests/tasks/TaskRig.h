#pragma once

// The controller on the fake board with the services a run reads through the
// application's accessors: settings, the dialogs (recorded, answered by the
// test), the node and profile managers; and the window's program services:
// task lists, active program holder, main executor.

#include "tests/support/WaitFor.h"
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
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestMainProvider.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Hands its services down as the main window does.
class ServicesOwner : public MainProviderInheritable
{
public:
    void setUp(IMainExecutor *executor, ScriptVars *vars, ActiveProgramHolder *holder, TaskListHolder *lists)
    {
        setServices(executor, nullptr, vars, holder, lists);
    }
};

struct TaskRig
{
    TaskRig()
    {
        provider.controllerObject = board.controller.get();
        provider.mainSettingsObject = settings.get();
        provider.userInterfaceObject = &ui;
        provider.executiveNodeManagerObject = &nodes;
        provider.workProfileManagerObject = &profiles;
        holder.setMainProgram(new GCodeProgram());
        withToolpath(holder.mainProgram()->programData());
        holder.setActiveProgram(nullptr);
        window.setUp(&executor, &vars, &holder, &taskLists);
        window.handDownTo(&executor);
        QObject::connect(executor.events(), &MainExecutorEvents::executionDone, &runs, [this]() { ++runsDone; });
    }

    bool open() { return board.openReady(); }

    // The data gets its toolpath from every load on, as the 3D view gives it
    // to the programs it draws, without a dialog.
    static void withToolpath(ProgramData *data)
    {
        data->setChildInitializer<VisualizerProgramData>([](VisualizerProgramData *vis) {
            vis->setVisibleCheck([]() { return false; });
            vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
        });
        data->ensureChild<VisualizerProgramData>();
    }

    // Opens a file of the text as the main program, as the window opens
    // one; true when it loaded.
    bool loadMain(const QString &text)
    {
        const QString path = files.filePath(QStringLiteral("main%1.nc").arg(++fileCount));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
            return false;
        file.close();
        if (!ProgramsOrchestrator::loadFile(holder.mainProgram(), path).isEmpty())
            return false;
        holder.setActiveProgram(nullptr);
        return true;
    }

    // Waits for the end of the next run of the main executor, one not seen
    // by an earlier wait; a test starts by forgetting the runs before it.
    bool waitDone(int timeoutMs = 30000)
    {
        if (!ControllerBoard::waitFor([this]() { return runsDone > runsSeen; }, timeoutMs))
            return false;
        runsSeen = runsDone;
        return true;
    }
    void forgetRuns() { runsSeen = runsDone; }

    // A new user macro of the script, held by the manager, listed after the
    // ones added before.
    Macro *addMacro(const QString &name, const QString &script)
    {
        auto *macro = new MacroAction(QUuid::createUuid(), 0, macroCount++, name, QString(), script);
        macros.addUserMacro(macro);
        return macro;
    }

    // Before a test: the board's record forgotten, the runs before too, the
    // board Idle and the program loaded as the main one.
    bool prepare(const QString &program)
    {
        board.fake.clearRecord();
        forgetRuns();
        return board.report(QStringLiteral("Idle")) && loadMain(program);
    }
    // After a test: a run still going stopped gracefully (which takes its
    // unanswered line out of the queue), the board's held line answered and
    // its buffer empty for the next test.
    bool settleAfter()
    {
        if (executor.isRunning()) {
            executor.stop(false);
            if (!board.report(QStringLiteral("Idle")) || !waitDone())
                return false;
        }
        if (board.fake.isHolding())
            board.fake.release();
        return ControllerBoard::waitFor([this]() { return board.fake.bufferUsed() == 0; });
    }

    bool waitRunning(int timeoutMs = testsupport::eventWaitLimitMs)
    {
        return ControllerBoard::waitFor([this]() { return executor.isRunning(); }, timeoutMs);
    }

    ControllerBoard board;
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
    ServicesOwner window;
    QObject runs;
    int runsDone = 0;
    int runsSeen = 0;
    QTemporaryDir files;
    int fileCount = 0;
    int macroCount = 0;
};

// The list's rows by their files, so that rows and steps read as names.
inline QStringList rowNames(const ProgramTaskList *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->task(row)->gcodeFile();
    return names;
}

// The lines of a loaded program's text, as they read.
inline QStringList programLines(const ProgramData *data)
{
    QStringList lines;
    for (int i = 0; data && i < data->lineCount(); ++i)
        lines << data->line(i)->toString();
    return lines;
}

} // namespace testsupport
