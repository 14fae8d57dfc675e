#pragma once

// The tool-change library and macros as the program runs them: the macro
// executor with its script engine, on the controller connected to the fake
// board over a pseudo-terminal, on a new "config.db" made by the program's
// own set-up (which imports the library). The rig follows the commands as
// the main window does: a T word sets the current tool of the shared script
// variables, the answer of a probing line sets "$.prb". Messages and inputs
// go to a recording user interface; a stop of the running program to a
// recording main executor. The board's sensors are its "Pn:" field, set by
// the test or scripted from the output lines the board receives.

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ISendQueue.h"
#include "controller/command/Command.h"
#include "core/ExecutableSignals.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "macros/MacroExecutor.h"
#include "macros/MacroManager.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "tests/machine/MachineFakes.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStringList>

#include <functional>
#include <memory>

namespace toolstest {

class BoardScriptRig
{
public:
    static constexpr int controllerId = 1;

    BoardScriptRig()
    {
        static int counter = 0;
        db.reset(SettingsBase::open(dir.filePath(QStringLiteral("config.db")),
                                    QStringLiteral("board_scripts_%1").arg(++counter), true));
        provider.settingsBaseObject = db.get();
        provider.controllerObject = board.controller.get();
        provider.userInterfaceObject = &ui;
        provider.macroManagerObject = &macros;
        provider.mainSettingsObject = settings.get();
        board.fake.setToolChanger(true);
        board.fake.setSetting(132, QStringLiteral("200.000"));
        // The system the board reports, as the main window keeps it for $.gc.
        vars.parserState()->setCoordinateSystem(QStringLiteral("G54"));
        // The changer's parameters the tables are written for: safe Z -5,
        // output 5 releases the collet, a holder entered in +Y, left upwards.
        params = ToolChangeParams(0, controllerId, 0);
        params.setTcType(1);
        params.setSafeZPos(-5);
        params.setToolCtrlOutputId(5);
        params.setMoveWithToolOffsetY(-100);
        params.setMoveWithoutToolOffsetZ(50);
    }

    ~BoardScriptRig() { board.fake.setGcodeFollower({}); }

    // Connects over a pseudo-terminal and loads the macros.
    bool open()
    {
        if (!db || !board.openPty() || !board.settle() || !board.report(QStringLiteral("Idle")))
            return false;
        board.controller->cncInfo()->setControllerId(controllerId);
        macros.loadMacros();
        QObject::connect(board.controller->queue()->events(), &controller::QueueEvents::commandSent, &observer,
                         [this](const controller::command::TCommand &command) { observe(command); });
        return macros.macroByName(QStringLiteral("tc_vlib")) && macros.macroByName(QStringLiteral("tc_flib"));
    }

    // Stores the parameters (with the magazine size) and n holders at
    // (100 i, 50, -20) with carousel angle 15 i, holder i holding tool
    // firstTool + i - 1 (length 50, radius 3, measured 1).
    void setUp(int holders, int basketSize = -1, int firstTool = 11)
    {
        params.setBasketSize(basketSize < 0 ? holders : basketSize);
        ToolChangeParamsSettings().saveParams(params, db.get());
        for (int i = 1; i <= holders; ++i) {
            const int tool = db->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, "
                                                              "measured_length) VALUES (%1, 50, 3, 1)")
                                                   .arg(firstTool + i - 1))
                                 .value_or(0);
            ToolHoldersSettings().insertHolder(
                ToolHolderRecord(0, controllerId, 0, tool, 100 * i, 50, -20, 15 * i, 1, 0, 0, 0, QString(), 0), db.get());
        }
    }

    // The script of the named macro of the library.
    QString macro(const QString &name) const
    {
        const auto q = db->executeQuery(QStringLiteral("SELECT script FROM tc_macros WHERE name = :n ORDER BY id"),
                                        {{QStringLiteral(":n"), name}});
        return q->next() ? q->value(0).toString() : QString();
    }

    // Runs the script to its end; false when it did not end or failed.
    // sent, messages and stops tell what the run did.
    bool run(const QString &script)
    {
        board.fake.clearRecord();
        ui.messages.clear();
        ui.questions.clear();
        executor.calls.clear();
        auto run = SharedPtrDelayedDelete::create<MacroExecutor>();
        run->feedFromText(script);
        auto *context = new ProgramExecutionContext(board.controller.get());
        context->hold<MainSettings>(settings.get());
        context->hold<ScriptVars>(&vars);
        context->hold<IMainExecutor>(&executor);
        bool ended = false;
        bool failed = false;
        QObject receiver;
        QObject::connect(run->executableSignals(), &ExecutableSignals::done, context, &QObject::deleteLater);
        QObject::connect(run->executableSignals(), &ExecutableSignals::done, &receiver, [&ended]() { ended = true; });
        QObject::connect(run->executableSignals(), &ExecutableSignals::errorOccurred, &receiver,
                         [&failed]() { failed = true; });
        run->start(context);
        run.reset();
        if (!board.waitFor([&ended]() { return ended; }))
            return false;
        testsupport::drainPostedEvents();
        return !failed;
    }

    // A library function called after both libraries were included.
    bool call(const QString &code)
    {
        return run(QStringLiteral("{\n// include \"tc_vlib\"\n// include \"tc_flib\"\n") + code + QStringLiteral("\n}"));
    }

    // The G-code lines the board received in the last run.
    QStringList sent() const
    {
        QStringList lines;
        for (const QString &line : board.fake.receivedCommands()) {
            if (!line.startsWith(QLatin1Char('$')))
                lines << line;
        }
        return lines;
    }
    // The texts of the messages of the last run.
    QStringList messages() const
    {
        QStringList texts;
        for (const QString &m : ui.messages)
            texts << m.mid(m.indexOf(QStringLiteral(": ")) + 2);
        return texts;
    }
    int stops() const { return executor.calls.count(QStringLiteral("stop(false)")); }

    // The board reports these inputs active ("I7" ...), and the controller
    // has seen the report.
    bool setInputs(const QList<int> &active)
    {
        QString names;
        for (int n : active)
            names += QStringLiteral("I%1").arg(n);
        if (names.isEmpty())
            board.fake.removeStatusField(QStringLiteral("Pn"));
        else
            board.fake.setStatusField(QStringLiteral("Pn"), names);
        return board.waitPolls();
    }

    // Every G-code line the board accepts goes to the function, which may
    // change the board (its inputs, a probe answer); a line it answers gets
    // that reply. The status report goes out before the completion of each
    // line, so a macro reading the sensors after a line reads them as they
    // are after it, however the poll falls.
    void follow(std::function<QStringList(const QString &)> follower)
    {
        board.fake.setGcodeFollower([this, follower](const QString &line) {
            QStringList reply = follower ? follower(line) : QStringList();
            if (reply.isEmpty())
                reply << QStringLiteral("ok");
            reply.prepend(board.fake.statusReport());
            return reply;
        });
    }

    QString scalar(const QString &sql) const
    {
        const auto q = db->executeQuery(sql);
        return q->next() ? q->value(0).toString() : QString();
    }

    testsupport::TempDir dir;
    std::unique_ptr<SettingsBase> db;
    testsupport::ControllerBoard board;
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    MacroManager macros;
    ScriptVars vars;
    machinetest::FakeExecutor executor;
    ToolChangeParams params;

private:
    // As the main window follows the commands it sends.
    void observe(const controller::command::TCommand &command)
    {
        if (!command)
            return;
        const QString text = command->text();
        static const QRegularExpression toolWord(QStringLiteral("^T(\\d+)$"));
        const QRegularExpressionMatch t = toolWord.match(text);
        if (t.hasMatch())
            vars.setTool(t.captured(1).toInt());
        if (!text.contains(QLatin1String("G38.2")))
            return;
        QObject::connect(command.data(), &controller::command::Command::receivedResponse, &observer,
                         [this](const controller::command::TCommand &answer) {
                             static const QRegularExpression probe(QStringLiteral("PRB:([^:]*)"));
                             const QRegularExpressionMatch m = probe.match(answer->responsesText());
                             if (m.hasMatch())
                                 vars.setProbeCoordinates(controller::parseVector6(m.captured(1)));
                         });
    }

    QObject observer;
};

} // namespace toolstest
