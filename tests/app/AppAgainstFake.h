#pragma once

#include "tests/support/BoardFree.h"
#include "app/Application.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "execution/ModalFrame.h"
#include "settings/MainSettings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/FakeController.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/WaitFor.h"
#include "ui/frmMain.h"

#include <functional>
#include <memory>

namespace apptest {

// The built program (its Application and main window) connected over TCP
// to a fake board, as the operator connects it in the settings dialog. The
// files the program keeps beside itself are put back when the rig goes;
// the board goes before the application, so the link closes from its side.
struct AppAgainstFake
{
    std::unique_ptr<testsupport::FilesBesideProgram> files;
    std::unique_ptr<Application> app;
    std::unique_ptr<testsupport::FakeController> fake;
    frmMain *window = nullptr;

    ~AppAgainstFake()
    {
        fake.reset();
        app.reset();
        files.reset();
    }

    // Starts the program and links it to the board. `prepareBoard` runs
    // before the board listens; `configure` sets the window's settings before
    // the link is chosen (which connects at once). True once the session is
    // open and the lines it framed of its own are answered.
    bool start(const std::function<void(testsupport::FakeController &)> &prepareBoard,
               const std::function<void(MainSettings &)> &configure)
    {
        files = std::make_unique<testsupport::FilesBesideProgram>(
            std::initializer_list<const char *>{"settings.ini", "config.db", "cnc_cfg.ini"});
        static char name[] = "tst_app";
        static char *argv[] = {name, nullptr};
        static int argc = 1;
        app = std::make_unique<Application>(argc, argv);
        // The fake board needs the event loop of the application object.
        fake = std::make_unique<testsupport::FakeController>();
        if (prepareBoard)
            prepareBoard(*fake);
        if (!fake->listenTcp())
            return false;
        if (!testsupport::waitFor([this]() { return app->mainWindow() && app->mainWindow()->isVisible(); }))
            return false;
        testsupport::waitForAnswersAsTestsWait(*app->controller());
        MainSettings *settings = app->mainSettings();
        settings->queryStateTime.setValue(20);
        if (configure)
            configure(*settings);
        settings->tcpIP.setValue(QStringLiteral("127.0.0.1"));
        settings->tcpPort.setValue(fake->tcpPort());
        settings->connProtocol.setValue(MainSettings::TCP);
        if (!testsupport::waitFor([this]() { return app->controller()->session() != nullptr; }))
            return false;
        window = app->mainWindow();
        return window != nullptr && framesWritten();
    }

    // The lines the program frames of its own (the active head's offset,
    // once the board's first report came; a safe position after an abort)
    // go one after the answer to the other, and no run starts while they
    // do: true once the board reported and the last of them was answered.
    bool framesWritten()
    {
        controller::Controller *c = app->controller();
        if (!testsupport::waitFor([c]() { return c->cncStatus() && c->cncStatus()->isValid(); }))
            return false;
        // What the first report set off (the head's offset) is queued now.
        testsupport::drainPostedEvents();
        return testsupport::waitFor([c]() { return testsupport::boardIsFree(c); });
    }
};

} // namespace apptest
