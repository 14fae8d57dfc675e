#pragma once

// Macro runs against the fake board: a macro executor on the controller
// (over TCP on 127.0.0.1), started in a run context that holds the
// settings and the shared script variables, as the main executor gives it;
// the dialogs go to the recording user interface. The configuration
// database of MacroDb and the macro manager are the application's.

#include "core/ExecutableSignals.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "macros/LocalScriptVars.h"
#include "macros/MacroExecutor.h"
#include "macros/MacroManager.h"
#include "settings/MainSettings.h"
#include "tests/macros/MacroDb.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/RecordingUserInterface.h"

#include <QSignalSpy>

#include <memory>

namespace macrotest {

struct MacroRig
{
    MacroRig()
    {
        db.provider.controllerObject = board.controller.get();
        db.provider.mainSettingsObject = settings.get();
        db.provider.userInterfaceObject = &ui;
        db.provider.macroManagerObject = &macros;
    }

    bool open() { return db.isValid() && board.openReady(); }

    // A new context of a run, as the main executor makes one.
    ProgramExecutionContext *newContext()
    {
        auto *context = new ProgramExecutionContext(board.controller.get());
        context->hold<MainSettings>(settings.get());
        context->hold<ScriptVars>(&vars);
        return context;
    }

    // Starts the macro text; the executor, once started, holds itself.
    QSharedPointer<MacroExecutor> start(const QString &text)
    {
        auto executor = SharedPtrDelayedDelete::create<MacroExecutor>();
        executor->feedFromText(text);
        ProgramExecutionContext *context = newContext();
        QObject::connect(executor->executableSignals(), &ExecutableSignals::done, context, &QObject::deleteLater);
        done = std::make_unique<QSignalSpy>(executor->executableSignals(), &ExecutableSignals::done);
        failed = false;
        QObject::connect(executor->executableSignals(), &ExecutableSignals::errorOccurred, context,
                         [this]() { failed = true; });
        executor->start(context);
        return executor;
    }

    // Runs the macro text to its end; the lines the board received.
    QStringList run(const QString &text, bool *ok = nullptr)
    {
        board.fake.clearRecord();
        QWeakPointer<MacroExecutor> executor = start(text);
        const bool ended = waitDone();
        if (ok)
            *ok = ended;
        return board.fake.receivedCommands();
    }

    bool waitDone(int timeoutMs = 15000)
    {
        return testsupport::ControllerBoard::waitFor([this]() { return done && done->count() > 0; }, timeoutMs);
    }

    MacroDb db;
    testsupport::ControllerBoard board;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    testsupport::RecordingUserInterface ui;
    MacroManager macros;
    ScriptVars vars;
    std::unique_ptr<QSignalSpy> done;
    bool failed = false;
};

} // namespace macrotest
