#pragma once

// The services the main window hands the probing panels: a probing program
// in an active program holder, a main executor whose state the test sets,
// default settings and a controller that is not connected (its
// configuration gives the machine's travel). The panel sits in a host widget
// that the test may show (under Xvfb) and photograph.

#include "controller/Controller.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "execution/ProgramsOrchestrator.h"
#include "machine/MainProviderInheritable.h"
#include "probing/ProbeProgram.h"
#include "program/HeightMapData.h"
#include "settings/MainSettings.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace probingtest {

// The main executor as far as the panels ask it.
class RecordingExecutor : public IMainExecutor
{
public:
    bool running = false;
    bool programRunning = false;
    bool connectedIdle = true;
    QStringList calls;
    QList<QUuid> macrosRun;
    MainExecutorEvents eventsObject;

    bool canRunMacro() const override { return (connectedIdle && !running) || isMacroRunning(); }
    bool canToggleMacro() const override { return true; }
    void toggleMacro(int) override { calls << QStringLiteral("toggleMacro"); }
    void runMacro(int) override { calls << QStringLiteral("runMacro"); }
    void runMacro(const QString &id) override { runMacro(QUuid(id)); }
    void runMacro(const QUuid &id) override
    {
        calls << QStringLiteral("runMacro");
        macrosRun << id;
    }
    void stopMacro() override { calls << QStringLiteral("stopMacro"); }
    bool isMacroRunning() const override { return running && !programRunning; }
    bool canTogglePause() const override { return false; }
    bool isRunning() const override { return running; }
    bool isProgramRunning() const override { return programRunning; }
    bool isPaused() const override { return false; }
    void start(Executable *) override { calls << QStringLiteral("start"); }
    void abortImmediately() override { calls << QStringLiteral("abortImmediately"); }
    void stop(bool) override { calls << QStringLiteral("stop"); }
    void togglePause() override {}
    bool canStart() const override { return false; }
    void startOrTogglePause() override {}
    void requestStart() override {}
    MainExecutorEvents *events() const override { return const_cast<MainExecutorEvents *>(&eventsObject); }

    void set(bool run, bool program)
    {
        running = run;
        programRunning = program;
        emit eventsObject.executionStarted(nullptr);
    }
};

class ServiceOwner : public MainProviderInheritable
{
public:
    ServiceOwner(IMainExecutor *executor, ActiveProgramHolder *holder)
    {
        setServices(executor, nullptr, nullptr, holder, nullptr);
    }
};

class ProbingRig
{
public:
    testsupport::TestMainProvider provider;
    std::unique_ptr<controller::Controller> controller = std::make_unique<controller::Controller>();
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    machine::MachineDescriptor descriptor;
    ProgramsOrchestrator orchestrator;
    RecordingExecutor executor;
    ProbeProgram *probe = new ProbeProgram();
    ActiveProgramHolder holder{probe};
    std::unique_ptr<QWidget> host;

    ProbingRig()
    {
        descriptor.setMachineType(machine::Gantry);
        provider.controllerObject = controller.get();
        provider.mainSettingsObject = settings.get();
        provider.machineDescriptorObject = &descriptor;
    }

    ~ProbingRig()
    {
        closeBoxes();
        host.reset();
        testsupport::drainPostedEvents();
    }

    HeightMapData *map() const { return probe->heightMapData(); }

    // The panel in a host widget; the settings are loaded into it (when it
    // has any) before the services are handed down, as the window does.
    template<typename Panel>
    Panel *create()
    {
        host = std::make_unique<QWidget>();
        host->resize(420, 640);
        auto *layout = new QVBoxLayout(host.get());
        auto *panel = new Panel(host.get());
        layout->addWidget(panel);
        if constexpr (std::is_base_of_v<SettingsAdapterBase, Panel>) {
            panel->setup(settings.get());
            panel->loadAll();
        }
        ServiceOwner(&executor, &holder).handDownTo(panel);
        testsupport::drainPostedEvents();
        return panel;
    }

    // The message boxes shown now, oldest first.
    static QList<QMessageBox *> boxes()
    {
        QList<QMessageBox *> list;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                list << box;
        }
        return list;
    }

    static void answer(QMessageBox *box, QMessageBox::StandardButton button)
    {
        box->button(button)->click();
        testsupport::drainPostedEvents();
    }

    static void closeBoxes()
    {
        for (QMessageBox *box : boxes())
            box->done(QMessageBox::Cancel);
        testsupport::drainPostedEvents();
    }

    // Shows the host and saves its picture under the test program's
    // "screenshots" folder, for a person to look at.
    bool screenshot(const QString &name)
    {
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            return false;
        testsupport::drainPostedEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return host->grab().save(folder + QStringLiteral("/%1.png").arg(name));
    }
};

} // namespace probingtest
