#pragma once

// A panel of the central view on its own, against the fake board over TCP
// on 127.0.0.1, with the services the main window hands it: the real
// command facade, a recording executor whose state the test sets, the
// active program holder and the default settings; the reset and the check
// mode reach the board as the window sends them. The panel sits in a
// host widget that the test may show (under Xvfb) and photograph.

#include "tests/support/BoardFree.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/DeviceStatus.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "execution/ProgramsOrchestrator.h"
#include "execution/ScriptVars.h"
#include "machine/ControlFunctions.h"
#include "machine/MainProviderInheritable.h"
#include "settings/MainSettings.h"
#include "tasks/TaskListHolder.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/TestMainProvider.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <type_traits>
#include <memory>

namespace uitest {

// The main executor as far as the panels ask it; the test sets its state
// and reads the calls.
class RecordingExecutor : public IMainExecutor
{
public:
    bool running = false;
    bool programRunning = false;
    bool paused = false;
    bool pauseAllowed = false;
    QStringList calls;
    MainExecutorEvents eventsObject;

    bool canRunMacro() const override { return !running; }
    bool canToggleMacro() const override { return true; }
    void toggleMacro(int) override { calls << QStringLiteral("toggleMacro"); }
    void runMacro(int) override { calls << QStringLiteral("runMacro"); }
    void runMacro(const QString &) override { calls << QStringLiteral("runMacro"); }
    void runMacro(const QUuid &) override { calls << QStringLiteral("runMacro"); }
    void stopMacro() override { calls << QStringLiteral("stopMacro"); }
    bool isMacroRunning() const override { return running && !programRunning; }
    bool canTogglePause() const override { return pauseAllowed; }
    bool isRunning() const override { return running; }
    bool isProgramRunning() const override { return programRunning; }
    bool isPaused() const override { return paused; }
    void start(Executable *) override { calls << QStringLiteral("start"); }
    void abortImmediately() override { calls << QStringLiteral("abortImmediately"); }
    void stop(bool restoreOnAbort) override
    {
        calls << QStringLiteral("stop(%1)").arg(restoreOnAbort ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void togglePause() override { calls << QStringLiteral("togglePause"); }
    // The machine at rest for a new run (the panel offers Start by it).
    bool atRest = true;
    bool canStart() const override { return atRest && !running; }
    void startOrTogglePause() override { calls << QStringLiteral("startOrTogglePause"); }
    void requestStart() override { calls << QStringLiteral("requestStart"); }
    MainExecutorEvents *events() const override { return const_cast<MainExecutorEvents *>(&eventsObject); }

    // A macro runs (running, not a program), a program runs, nothing runs.
    void runMacro() { set(true, false); }
    void runProgram() { set(true, true); }
    void idle() { set(false, false); }

private:
    void set(bool run, bool program)
    {
        running = run;
        programRunning = program;
        emit eventsObject.executionStarted(nullptr);
    }
};

// Hands its services down as the main window does.
class ServiceOwner : public MainProviderInheritable
{
public:
    ServiceOwner(IMainExecutor *executor, IControlFunctions *functions, ScriptVars *vars, ActiveProgramHolder *holder,
                 TaskListHolder *taskLists)
    {
        setServices(executor, functions, vars, holder, taskLists);
    }
};

class PanelRig
{
public:
    testsupport::ControllerBoard board;
    testsupport::TestMainProvider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    machine::MachineDescriptor descriptor;
    ProgramsOrchestrator orchestrator;
    RecordingExecutor executor;
    ScriptVars vars;
    ActiveProgramHolder holder;
    TaskListHolder taskLists;
    std::unique_ptr<ControlFunctions> functions;
    std::unique_ptr<QWidget> host;

    PanelRig()
    {
        descriptor.setMachineType(machine::Gantry);
        provider.controllerObject = board.controller.get();
        provider.mainSettingsObject = settings.get();
        provider.machineDescriptorObject = &descriptor;
        functions = std::make_unique<ControlFunctions>(nullptr);
        QObject::connect(functions.get(), &ControlFunctions::doReset, board.controller.get(),
                         &controller::Controller::reset);
        // As the main window does: a change of check mode toggles the board's.
        QObject::connect(&orchestrator, &ProgramsOrchestrator::checkModeChanged, board.controller.get(),
                         [this]() { board.controller->send(QStringLiteral("$C")); });
        ServiceOwner(&executor, functions.get(), &vars, &holder, &taskLists).handDownTo(functions.get());
    }

    ~PanelRig()
    {
        host.reset();
        drain();
    }

    // The panel in a host widget, with the services handed down.
    // The hook prepares the host before the panel is made (an orientation
    // object, for instance).
    template<typename Panel>
    Panel *create(const std::function<void(QWidget *)> &prepareHost = {})
    {
        host = std::make_unique<QWidget>();
        if (prepareHost)
            prepareHost(host.get());
        auto *layout = new QVBoxLayout(host.get());
        auto *panel = new Panel(host.get());
        layout->addWidget(panel);
        if constexpr (std::is_base_of<MainProviderInheritable, Panel>::value)
            ServiceOwner(&executor, functions.get(), &vars, &holder, &taskLists).handDownTo(panel);
        drain();
        return panel;
    }

    // Opens the link, waits for the session and an Idle report, lets what
    // the session sent ("$G" among it) be answered and forgets it all.
    bool open()
    {
        if (!board.openReady() || !fence())
            return false;
        drain();
        board.fake.clearRecord();
        return true;
    }

    // The board reports the state; waits until the status shows it.
    bool report(const QString &state) { return board.report(state); }

    // A status field on every following report; returns once one was handled.
    bool field(const QString &name, const QString &value)
    {
        board.fake.setStatusField(name, value);
        return board.waitPolls();
    }

    // A line behind everything sent so far, answered: the earlier lines
    // have reached the board.
    bool fence()
    {
        const controller::command::TCommand command =
            testsupport::sendWhenFree(board.controller.get(), QStringLiteral("G4P0"));
        return waitFor([command]() { return command->isOk() || command->isError(); });
    }

    // The lines the board received, without the fences.
    QStringList lines() const
    {
        QStringList result = board.fake.receivedCommands();
        result.removeAll(QStringLiteral("G4P0"));
        return result;
    }

    // The real-time bytes the board received, without the status requests.
    QByteArray realTimeBytes() const
    {
        QByteArray bytes = board.fake.realTimeBytes();
        bytes.replace('?', QByteArray());
        return bytes;
    }

    // The build information line that starts with the prefix ("[DOUT:")
    // replaced, or added when there is none.
    void setBuildInfoLine(const QString &prefix, const QString &line)
    {
        QStringList info = board.fake.buildInfo();
        bool replaced = false;
        for (QString &l : info) {
            if (l.startsWith(prefix)) {
                l = line;
                replaced = true;
            }
        }
        if (!replaced)
            info << line;
        board.fake.setBuildInfo(info);
    }

    // Shows the host and saves its picture under the test program's
    // "screenshots" folder.
    bool screenshot(const QString &name, const QSize &size = QSize(320, 120))
    {
        host->resize(host->sizeHint().expandedTo(size));
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            return false;
        drain();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return host->grab().save(folder + QStringLiteral("/%1.png").arg(name));
    }

    // Answers the next modal box with the button (Escape for NoButton),
    // once it is open; its text goes to the list when one is given.
    static void answerNextBox(QMessageBox::StandardButton button, QStringList *texts = nullptr)
    {
        QTimer::singleShot(0, [button, texts]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (texts)
                *texts << box->windowTitle() + QStringLiteral(": ") + box->text();
            if (button == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (QAbstractButton *b = box->button(button))
                b->click();
        });
    }

    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        return testsupport::waitFor(condition, timeoutMs);
    }

    static void drain() { testsupport::drainPostedEvents(); }
};

} // namespace uitest
