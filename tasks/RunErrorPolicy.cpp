/*
 * Turns a failed command, a failed check or a hang in the active program's run into a message for
 * the operator, and stops the run. Each change of the main executor leads to follow(), which
 * attaches the hang watcher and the error handler. For most errors onError() sends a feed hold and
 * keeps a shared reference to the executor until the message is answered, the link closes or an
 * alarm comes, whichever is first. A failed tool change and a hang stop the run without waiting
 * for the answer.
 */
#include "tasks/RunErrorPolicy.h"

#include "controller/CncStatus.h"

#include "controller/CommandCategory.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/run/ExecutorAborter.h"
#include "core/MainProvider.h"
#include "core/UserInterface.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ExecutorWatcher.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramWithData.h"
#include "execution/ToolChangeRun.h"
#include "program/ProgramData.h"
#include "settings/MainSettings.h"
#include "tasks/MainExecutor.h"

#include <QDebug>

#include <memory>
#include <utility>

RunErrorPolicy::RunErrorPolicy(MainExecutor *executor, ActiveProgramHolder *programs,
                               controller::Controller *controller, controller::CncDataProvider *dataProvider,
                               QObject *parent)
    : QObject(parent)
    , Postable(this)
    , m_executor(executor)
    , m_programs(programs)
    , m_controller(controller)
    , m_dataProvider(dataProvider)
{
    // Without a program holder nothing is followed, so no error or hang is reported.
    if (!m_programs)
        return;
    connect(m_programs->events(), &ActiveProgramEvents::mainExecutorChanged, this, [this]() {
        ProgramWithData *program = m_programs->activeProgram();
        // With no active program this passes a null executor, which follow() ignores.
        follow(program ? program->mainExecutor() : ProgramExecutor::SPtr(), m_programs->activeProgramContext());
    });
}

AUserInterface *RunErrorPolicy::userInterface() const
{
    return m_ui ? m_ui.data() : AUserInterface::instance();
}

controller::Controller *RunErrorPolicy::controller() const
{
    if (m_controller)
        return m_controller;
    // The result may be null, so each user of controller() has to test it.
    return MainProvider::instance() ? appController() : nullptr;
}

int RunErrorPolicy::takeStoppingLine()
{
    // Reading clears the line, so one error's line is handed out once; -1 means there is none. The
    // index counts from 0, unlike the number in the message.
    return std::exchange(m_stoppingLine, -1);
}

ADialog *RunErrorPolicy::tell(int type, const QString &text, int action)
{
    AUserInterface *ui = userInterface();
    // Without a user interface the text goes to the log and the caller gets null: nobody will
    // answer, so it must not wait for a dialog to finish.
    if (!ui) {
        qWarning().noquote() << "[main]" << text;
        return nullptr;
    }
    ui->beep();
    ADialog *dialog = ui->createDialog(this, type, QString(), text, {ADialog::Action(action)});
    emit dialogShown(dialog);
    return dialog;
}

void RunErrorPolicy::follow(const ProgramExecutor::SPtr &executor, QObject *context)
{
    if (!executor)
        return;
    // The same executor can become the main one again. The mark, kept on the executor itself,
    // stops it from getting a second watcher and aborter.
    if (!executor->property("run_error_followed").toBool()) {
        executor->setProperty("run_error_followed", true);
        auto *watcher = new ExecutorWatcher(m_dataProvider, executor);
        connect(watcher, &ExecutorWatcher::hangDetected, this, &RunErrorPolicy::onHang);
        if (m_settings)
            executor->setAborter(new ExecutorAborter(m_settings->abortSafePositionCommands(), executor.data()));
    }
    // The handler captures the plain pointer: a shared one would keep the executor alive for as
    // long as the connection exists.
    ProgramExecutor *raw = executor.data();
    connect(raw->executableSignals(), &ExecutableSignals::errorOccurred, context,
            [this, raw](error::Error error) { onError(raw, error); });
}

void RunErrorPolicy::onError(Executable *executable, const error::Error &error)
{
    // An aborted run may still deliver errors; they bring no further message.
    if (!executable || executable->isAborted())
        return;
    ProgramWithData *program = m_programs ? m_programs->activeProgram() : nullptr;
    ProgramData *data = program ? program->programData() : nullptr;
    QString text;
    if (error.categoryId() == error::CommandCategory::categoryId) {
        const controller::command::TCommand command = error::CommandCategory::command(error);
        if (!command || !command->isError())
            return;
        const int line = ProgramCommand(command.data()).lineIndex() + 1;
        m_stoppingLine = line - 1;
        const QString detail = QStringLiteral("%1: %2 < %3\n").arg(line).arg(command->text(), command->responsesText());
        text = tr("Error message(s) received:\n") + detail + QStringLiteral("\n\n")
            + tr("Some errors caught in executed G code program. Please fix the errors and repeat the program.");
        // Nothing of the run was written after the answer; what went before
        // it is the board's, and the operator must know it may still run.
        const QStringList buffered = command->linesInBuffer();
        if (!buffered.isEmpty()) {
            // With 14 buffered lines, ten are listed, followed by "...", and the sentence still
            // gives 14.
            constexpr int shown = 10;
            QStringList lines;
            for (const QString &l : buffered.mid(0, shown))
                lines << controller::command::Command::elided(l, 80);
            if (buffered.size() > shown)
                lines << QStringLiteral("...");
            text += QStringLiteral("\n\n")
                + tr("%n line(s) written after it had reached the controller's buffer when the error came; the feed "
                     "is held, and a cycle start would run them:",
                     "", buffered.size())
                + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
        }
    } else if (error.categoryId() == error::CommandCheckCategory::categoryId) {
        // The line of the command that failed when the error names one (a
        // line the link refuses), else the line handed out last.
        const controller::command::TCommand command = error::CommandCategory::command(error);
        const int commandLine = command ? ProgramCommand(command.data()).lineIndex() : -1;
        // Here next is the line number counted from 1: a command index of 11 gives 12, and so does
        // a program whose nextIndex() is 12. With neither it is 0, m_stoppingLine becomes -1 and
        // the line text stays empty.
        const int next = commandLine >= 0 ? commandLine + 1 : program ? program->nextIndex() : 0;
        m_stoppingLine = next - 1;
        const QString lineText = data && next > 0 && next <= data->lineCount() ? data->line(next - 1)->toString() : QString();
        text = tr("Error") + QStringLiteral(":\n%1: %2\n").arg(next).arg(controller::command::Command::elided(lineText, 80))
            + error.message();
    } else {
        return;
    }
    // The run stays until the message is answered, whatever the board still
    // answers: see the class comment.
    auto *programExecutor = dynamic_cast<ProgramExecutor *>(executable);
    // The handlers below share one holder, so the first to reset it lets the run go for all of
    // them. With a copy of the executor's pointer in each, the run would last until every
    // connection was gone. For an executable of another kind the holder is empty and a reset does
    // nothing.
    auto hold = std::make_shared<ProgramExecutor::SPtr>(programExecutor ? programExecutor->sharedExecutor()
                                                                         : ProgramExecutor::SPtr());
    const bool change = error.detail(ToolChangeRun::changeErrorDetail).toBool();
    ADialog *dialog = tell(ADialog::Warning, text, change ? ADialog::Ok : ADialog::Abort);
    if (change) {
        // Posted: the error is still being passed up the run.
        post([this, hold]() {
            // The stop comes before the release, so the reference held here keeps the executor
            // alive while it is being stopped.
            m_executor->stopAfterError();
            hold->reset();
        });
        return;
    }
    controller::Controller *c = controller();
    if (controller::connection::Connection *link = c ? c->connection() : nullptr) {
        // The feed hold is a realtime character, written straight to the link instead of waiting
        // behind queued lines.
        link->writeByte('!');
        // A lost link ends the run at once, as it ends every run.
        connect(link, &controller::connection::Connection::closed, dialog ? static_cast<QObject *>(dialog) : this,
                [hold]() { hold->reset(); });
    }
    // So does an alarm: the board takes nothing of the run, and the operator
    // unlocks or homes it at once, whatever this message waits for.
    if (controller::CncStatus *status = c ? c->cncStatus() : nullptr) {
        // Tied to the dialog when there is one, so the watch for an alarm ends with the message.
        connect(status, &controller::CncStatus::statusChanged, dialog ? static_cast<QObject *>(dialog) : this,
                [hold, status]() {
                    if (status->isAlarm())
                        hold->reset();
                });
        // The alarm may have come before the connection was made, and no further status change
        // need follow.
        if (status->isAlarm())
            hold->reset();
    }
    if (!dialog) {
        // Nobody to answer: the run stops as an answer would stop it.
        post([this, hold]() {
            m_executor->stopAfterError();
            hold->reset();
        });
        return;
    }
    // The result is not looked at: however the dialog finishes, the run stops.
    connect(dialog, &ADialog::finished, this, [this, hold]() {
        m_executor->stopAfterError();
        hold->reset();
    });
}

void RunErrorPolicy::onHang()
{
    controller::Controller *c = controller();
    if (controller::ISendQueue *queue = c ? c->sendQueue() : nullptr)
        queue->dump();
    m_executor->abortImmediately();
    // Sent after the abort as a command of its own, so that the spindle stops although the program
    // no longer runs.
    if (c)
        c->send(QStringLiteral("M5"));
    // The run is already aborted by now, so the answer to this message is not waited for.
    tell(ADialog::Critical, tr("G code translation unexpectedly stopped."), ADialog::Ok);
}
