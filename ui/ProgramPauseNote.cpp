/*
 * Turns a hold of the board into a one-line message when the hold falls on an M0 of the active
 * program. followExecutor() binds to the current executor and collects each M0 it creates,
 * together with the program's command made just before it. Status changes, sent commands, their
 * answers and the reported running line all lead to update(), which works out the text afresh from
 * the oldest M0 still waiting. set() is the one place that stores the text and emits the signal.
 * The start and the end of a run empty the list, so nothing carries over from one run to the next.
 */
#include "ui/ProgramPauseNote.h"

#include "controller/CncStatus.h"
#include "controller/command/Command.h"
#include "controller/run/ProgramExecutor.h"
#include "core/ObjectHelpers.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramWithData.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

#include <QDebug>
#include <QRegularExpression>

ProgramPauseNote::ProgramPauseNote(ActiveProgramHolder *holder, controller::CncStatus *status, QObject *parent)
    : QObject(parent)
    , m_holder(holder)
    , m_status(status)
{
    if (holder) {
        connect(holder->events(), &ActiveProgramEvents::mainExecutorChanged, this, [this]() { followExecutor(); });
        connect(holder->events(), &ActiveProgramEvents::activeProgramChanged, this, [this]() { followExecutor(); });
    }
    if (status)
        connect(status, &controller::CncStatus::statusChanged, this, [this]() { update(); });
    followExecutor();
}

bool ProgramPauseNote::pausesProgram(const QString &line)
{
    // Takes M followed by zeros only: "M0", "M00" and "N10M0" match, while "M05", "M30" and "M0.5"
    // do not. Comments are stripped first, so an M0 mentioned inside one does not count.
    static const QRegularExpression pause(QStringLiteral("(?<![A-Z])M0*0(?![0-9.])"));
    const QString words = stripComments(line).toUpper();
    return words.contains(QLatin1Char('M')) && pause.match(words).hasMatch();
}

QString ProgramPauseNote::commentOf(const QString &line)
{
    // The leftmost match wins: "M0 (clamps) ; later" gives "clamps", and "M0 ; look" gives "look".
    // Only one of the two groups takes part in a match, hence the null test below.
    static const QRegularExpression comment(QStringLiteral("\\(([^()]*)\\)|;(.*)$"));
    const QRegularExpressionMatch match = comment.match(line);
    if (!match.hasMatch())
        return QString();
    const QString text = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
    return text.trimmed();
}

void ProgramPauseNote::followExecutor()
{
    ProgramWithData *program = m_holder ? m_holder->activeProgram() : nullptr;
    const ProgramExecutor::SPtr shared = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    // m_executor is a raw pointer compared by address only. The second condition forces a new
    // binding when the tracker is gone, even if the address is the same.
    if (shared.data() == m_executor && m_tracker)
        return;
    // The tracker is the context of every connection to the executor, the program and the
    // commands, so deleting it cuts them all at once and no late signal can touch the lists
    // cleared below.
    delete m_tracker.data();
    m_executor = shared.data();
    m_program = program;
    m_pauses.clear();
    m_last.clear();
    m_runReported = false;
    set(QString());
    if (!m_executor)
        return;
    ProgramExecutor *executor = m_executor;
    m_tracker = new ObjectsTracker({this, executor, program});
    QObject *context = m_tracker;
    const auto restart = [this]() {
        m_pauses.clear();
        m_last.clear();
        m_runReported = false;
        set(QString());
    };
    connect(executor->executableSignals(), &ExecutableSignals::started, context, restart);
    connect(executor->executableSignals(), &ExecutableSignals::done, context, restart);
    connect(program->events(), &ProgramExecutionStateEvents::runCommandIndexChanged, context, [this](int index) {
        // A negative index names no line, so it does not count as a report; otherwise a board
        // without "run" reports would be judged by the wrong rule in update().
        if (index < 0)
            return;
        m_runReported = true;
        update();
    });
    connect(executor, &ProgramExecutor::cmdCreated, context,
            [this, executor, context](const controller::command::TCommand &command) {
                // The program's own lines, not those of a macro it calls.
                if (!command || command->context().data() != executor)
                    return;
                controller::command::Command *made = command.data();
                // Read before m_last moves on: for the lines A, M0, B the entry pairs the M0 with
                // A.
                const QPointer<controller::command::Command> before = m_last;
                m_last = made;
                // Command texts are upper case: most lines hold no M at all.
                if (!made->text().contains(QLatin1Char('M')) || !pausesProgram(made->text()))
                    return;
                m_pauses.append({made, before});
                connect(made, &controller::command::Command::sent, context, [this]() { update(); });
                // Answered: the board went on (or refused it); released: the run dropped it.
                connect(made, &controller::command::Command::receivedResponse, context,
                        [this, made]() { forget(made); });
                connect(made, &controller::command::Command::done, context, [this, made]() { forget(made); });
            });
    update();
}

void ProgramPauseNote::forget(controller::command::Command *command)
{
    // Compares addresses only and never follows the pointer. An M0 dropped earlier is simply not
    // found.
    for (int i = 0; i < m_pauses.size(); ++i) {
        if (m_pauses.at(i).command == command) {
            m_pauses.removeAt(i);
            break;
        }
    }
    update();
}

void ProgramPauseNote::update()
{
    const bool holding = m_status && m_status->isHold();
    // The oldest M0 the board has not answered: the one it holds at, if any.
    while (!m_pauses.isEmpty() && !m_pauses.first().command)
        m_pauses.removeFirst();
    controller::command::Command *pause = m_pauses.isEmpty() ? nullptr : m_pauses.first().command.data();
    // An M0 that is still unsent cannot be what the board holds at, so such a hold came from
    // elsewhere.
    if (!holding || !pause || !pause->isSent()) {
        set(QString());
        return;
    }
    const int index = ProgramCommand(pause).lineIndex();
    bool reached = false;
    if (m_runReported) {
        reached = m_program && index >= 0 && m_program->runCommandIndex() == index;
    } else {
        const controller::command::Command *before = m_pauses.first().before.data();
        // A null predecessor counts as answered: either the M0 is the run's first line or the
        // command before it has been released. m_status is not null here, because holding requires
        // it.
        reached = m_status->isHoldComplete() && (!before || before->isOk() || before->isError());
    }
    if (!reached) {
        set(QString());
        return;
    }
    ProgramData *data = m_program ? m_program->programData() : nullptr;
    // The program's own line is preferred because command texts are upper case, which would change
    // the comment's spelling. The command's text serves when the index lies outside the program.
    const QString line = data && index >= 0 && index < data->lineCount() ? data->line(index)->toString()
                                                                         : pause->text();
    const QString comment = commentOf(line);
    QString where;
    if (index < 0)
        where = comment.isEmpty() ? tr("Program paused at M0.") : tr("Program paused at M0: %1.").arg(comment);
    else
        where = comment.isEmpty() ? tr("Program paused at M0, line %1.").arg(index + 1)
                                  : tr("Program paused at M0, line %1: %2.").arg(index + 1).arg(comment);
    const QString text = where + QLatin1Char(' ') + tr("Press Start to go on.");
    // update() runs on each status change, so the text is logged only when it differs from the one
    // already shown.
    if (text != m_text)
        qInfo().noquote() << "[main]" << text;
    set(text);
}

void ProgramPauseNote::set(const QString &text)
{
    if (text == m_text)
        return;
    // Stored before the signal, so a receiver that calls text() reads the new message.
    m_text = text;
    emit changed(text);
}
