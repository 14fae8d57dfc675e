#include "execution/ModalFrame.h"

#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/RealTimeCommand.h"
#include "controller/SendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/command/Command.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/CompositeExecutable.h"
#include "core/Format.h"
#include "core/UserInterface.h"
#include "execution/CommandListProgram.h"
#include "settings/MainSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <utility>

using controller::command::Command;
using controller::command::TCommand;

namespace modal_frame {

namespace {

const char kTag[] = "[frame]";

QString tr(const char *text)
{
    return QCoreApplication::translate("ModalFrame", text);
}

QString unreadText(const QString &answer)
{
    return tr("The controller's modal state (units, distance and motion mode) could not be read (\"$G\" answered "
              "\"%1\"); nothing was sent.")
        .arg(answer);
}

QString unknownUnitsText()
{
    return tr("The controller's report units (setting $13) are not known, and its settings could not be read; "
              "nothing was sent.");
}

void tell(const QString &text)
{
    qWarning().noquote() << kTag << text;
    if (AUserInterface *ui = AUserInterface::instance())
        ui->createDialog(ui, ADialog::Warning, QString(), text, {ADialog::Ok});
}

// What the builder makes of the answer, framed; a refusal text otherwise.
struct Made
{
    QStringList lines;
    QStringList giveBack;
    QString refusal;
};

Lines buildLines(const Builder &builder, const BoardState &state)
{
    return builder(state);
}

Made make(bool reportInches, bool answered, const QString &answer, const Builder &builder)
{
    Made made;
    std::optional<BoardState> state = answered ? parse(answer) : std::nullopt;
    if (!state) {
        made.refusal = unreadText(answer);
        return made;
    }
    state->reportInches = reportInches;
    const Lines built = buildLines(builder, *state);
    if (!built.refusal.isEmpty()) {
        made.refusal = built.refusal;
        return made;
    }
    // An empty part of a setting split at ";" is no line for the board.
    QStringList lines;
    for (const QString &line : built.lines) {
        if (line.trimmed().isEmpty())
            continue;
        // A number that could not be written: nothing of the frame goes,
        // rather than the lines before it alone.
        if (holdsUnwritableNumber(line)) {
            made.refusal = unwritableNumberRefusal(line);
            return made;
        }
        lines << line;
    }
    if (lines.isEmpty() || !built.units) {
        made.lines = lines;
        return made;
    }
    const bool inches = *built.units == Units::Reported && reportInches;
    made.lines = framed(lines, *state, inches, reportInches);
    made.giveBack = ToolChangeRun::restoreLines(state->modes, reportInches);
    return made;
}

// The lines of a frame outside a run, each sent once the one before was
// answered, in the hold the frame took the board with.
struct Turn
{
    QPointer<controller::Controller> controller;
    QPointer<controller::BoardHold> hold;
    QStringList lines;
    QStringList giveBack;
    int next = 0;
    bool givingBack = false;
    bool ended = false;
    QString reason;
    Done done;
    // The line on its way to the board, and how long it has gone unanswered
    // while the board stood idle.
    TCommand current;
    QTimer *idleTimer = nullptr;
    QMetaObject::Connection statusConnection;
    // The operator stopped the frame: its modes are given back once the
    // board is at rest.
    bool stopped = false;
    QMetaObject::Connection restConnection;
    // The line the stop cut off: the board forgot it, its answer never comes.
    const Command *cutOff = nullptr;
};

void sendNext(const std::shared_ptr<Turn> &turn);

void endTurn(const std::shared_ptr<Turn> &turn)
{
    if (std::exchange(turn->ended, true))
        return;
    QObject::disconnect(turn->statusConnection);
    QObject::disconnect(turn->restConnection);
    delete std::exchange(turn->idleTimer, nullptr);
    turn->current.reset();
    // The board is free before the one that asked is told: what it does
    // next (the jog lines that follow the way up) goes on a free board;
    // sequences that waited take it on a later turn.
    if (QPointer<controller::BoardHold> hold = turn->hold)
        hold->release();
    if (turn->done)
        turn->done(turn->reason.isEmpty(), turn->reason);
}

// A line the board does not answer while it stands idle was lost (or the
// board hangs): the frame does not hold the board for ever. A board that
// moves may take minutes for a line (a slow probe): only idle time counts.
void watchAnswer(const std::shared_ptr<Turn> &turn)
{
    controller::Controller *c = turn->controller;
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    if (!status || !owner || owner->idleAnswerTimeout() <= 0)
        return;
    if (!turn->idleTimer) {
        turn->idleTimer = new QTimer();
        turn->idleTimer->setSingleShot(true);
        std::weak_ptr<Turn> weak = turn;
        QObject::connect(turn->idleTimer, &QTimer::timeout, turn->idleTimer, [weak]() {
            const std::shared_ptr<Turn> t = weak.lock();
            if (!t || t->ended || !t->current)
                return;
            const QString line = t->current->text();
            const QString text =
                tr("The controller did not answer \"%1\" while it stood idle; the lines after it were not sent.")
                    .arg(Command::elided(line));
            if (t->reason.isEmpty())
                t->reason = text;
            tell(text);
            // Nobody waits for the line any more: the queue lets it go once
            // the frame has ended.
            const controller::command::TCommandContext context =
                t->hold ? t->hold->context() : controller::command::TCommandContext();
            t->current.reset();
            endTurn(t);
            if (controller::Controller *ctl = t->controller; ctl && ctl->sendQueue() && context)
                ctl->sendQueue()->removeCommands(true, context.data());
        });
        std::weak_ptr<Turn> weakStatus = turn;
        turn->statusConnection = QObject::connect(status, &controller::CncStatus::statusChanged, turn->idleTimer,
                                                  [weakStatus, status]() {
                                                      const std::shared_ptr<Turn> t = weakStatus.lock();
                                                      if (!t || !t->idleTimer)
                                                          return;
                                                      if (!status->isIdle())
                                                          t->idleTimer->stop();
                                                      else if (t->current && !t->idleTimer->isActive())
                                                          t->idleTimer->start();
                                                  });
    }
    turn->idleTimer->setInterval(owner->idleAnswerTimeout());
    if (status->isIdle())
        turn->idleTimer->start();
    else
        turn->idleTimer->stop();
}

void sendNext(const std::shared_ptr<Turn> &turn)
{
    if (turn->ended)
        return;
    controller::Controller *c = turn->controller;
    if (!c || !turn->hold || turn->hold->isReleased()) {
        if (turn->reason.isEmpty())
            turn->reason = c ? tr("the controller was reset or the connection lost") : tr("the controller is gone");
        endTurn(turn);
        return;
    }
    if (!turn->givingBack && turn->next >= turn->lines.size()) {
        turn->givingBack = true;
        turn->next = 0;
    }
    if (turn->givingBack) {
        if (turn->next >= turn->giveBack.size()) {
            endTurn(turn);
            return;
        }
        // Stopped: the board takes the give-back once it is at rest (Alarm
        // keeps it for later, below).
        controller::CncStatus *status = c->cncStatus();
        if (turn->stopped && status && !status->isIdle() && !status->isAlarm()) {
            if (!turn->restConnection) {
                // Holds the frame until then: nothing else does while no
                // line of it is on its way. Let go at the frame's end.
                turn->restConnection =
                    QObject::connect(status, &controller::CncStatus::statusChanged, c, [t = turn, status]() {
                        if (t->ended || (!status->isIdle() && !status->isAlarm()))
                            return;
                        // Kept here: the disconnection lets the lambda go.
                        const std::shared_ptr<Turn> frame = t;
                        QObject::disconnect(frame->restConnection);
                        frame->restConnection = QMetaObject::Connection();
                        sendNext(frame);
                    });
            }
            return;
        }
        if (c->cncStatus() && c->cncStatus()->isAlarm()) {
            const QStringList lines = turn->giveBack.mid(turn->next);
            if (turn->reason.isEmpty())
                turn->reason = tr("the controller is in Alarm");
            deferGiveBack(c, lines);
            endTurn(turn);
            return;
        }
    }
    const QString line = turn->givingBack ? turn->giveBack.at(turn->next++) : turn->lines.at(turn->next++);
    const TCommand command = c->send(line, turn->hold->context());
    Command *sent = command.data();
    turn->current = command;
    // On the answer; or, for a line that gets none (a lost link, a line the
    // queue refused), when it is let go. The console may hold a line long
    // after its answer.
    auto answered = std::make_shared<bool>(false);
    const auto onAnswer = [turn, sent, answered, c]() {
        // A line the stop cut off: the give-back goes on from the stop.
        if (std::exchange(*answered, true) || turn->ended || turn->cutOff == sent)
            return;
        if (turn->current.data() == sent)
            turn->current.reset();
        if (turn->idleTimer)
            turn->idleTimer->stop();
        // The next line goes on a later turn: not from within the queue's
        // handling of this answer.
        QMetaObject::invokeMethod(c, [turn]() { sendNext(turn); }, Qt::QueuedConnection);
        if (!sent->isOk()) {
            if (turn->reason.isEmpty())
                turn->reason = QStringLiteral("%1: %2").arg(
                    sent->text(), sent->responses().isEmpty() ? tr("no answer") : sent->responsesText());
            // Nothing that depends on the refused line goes; the state is
            // given back all the same (each of its lines stands alone).
            if (!turn->givingBack) {
                qWarning().noquote() << kTag << "Refused:" << turn->reason << "; not sent:"
                                     << turn->lines.mid(turn->next);
                turn->givingBack = true;
                turn->next = 0;
            }
        }
    };
    QObject::connect(sent, &Command::receivedResponse, c, onAnswer);
    QObject::connect(sent, &Command::done, c, onAnswer);
    if (sent->isSent() || c->sendQueue())
        watchAnswer(turn);
}

void sendInTurn(controller::Controller *c, const Made &made, Done done, controller::BoardHold *hold)
{
    auto turn = std::make_shared<Turn>();
    turn->controller = c;
    turn->hold = hold;
    turn->lines = made.lines;
    // framed() puts the give-back at the end of the lines: it is sent apart,
    // after a refusal too.
    if (!made.giveBack.isEmpty() && turn->lines.size() >= made.giveBack.size())
        turn->lines.erase(turn->lines.end() - made.giveBack.size(), turn->lines.end());
    turn->giveBack = made.giveBack;
    turn->done = std::move(done);
    // The operator's Abort: the stop byte ends the motion at once and
    // empties the board's buffer, so nothing of the frame after it runs; the
    // board's modes are given back once it is at rest.
    std::weak_ptr<Turn> stoppable = turn;
    hold->setStopHandler([stoppable]() {
        const std::shared_ptr<Turn> t = stoppable.lock();
        if (!t || t->ended)
            return;
        controller::Controller *ctl = t->controller;
        if (t->reason.isEmpty())
            t->reason = tr("stopped by the operator");
        t->stopped = true;
        if (ctl && ctl->connection())
            ctl->connection()->writeByte(realtime::Stop);
        if (!t->givingBack)
            qWarning().noquote() << kTag << "Stopped by the operator; not sent:" << t->lines.mid(t->next);
        t->givingBack = true;
        t->next = 0;
        if (t->idleTimer)
            t->idleTimer->stop();
        // The line on its way was forgotten by the board: nobody waits for it.
        const controller::command::TCommandContext context =
            t->hold ? t->hold->context() : controller::command::TCommandContext();
        t->cutOff = t->current.data();
        t->current.reset();
        if (ctl && ctl->sendQueue() && context)
            ctl->sendQueue()->removeCommands(true, context.data());
        if (ctl)
            QMetaObject::invokeMethod(ctl, [t]() { sendNext(t); }, Qt::QueuedConnection);
    });
    // A reset or a lost link ends the hold: the frame ends with it.
    std::weak_ptr<Turn> weak = turn;
    QObject::connect(hold, &controller::BoardHold::released, c, [weak](const QString &reason) {
        const std::shared_ptr<Turn> t = weak.lock();
        if (!t || t->ended)
            return;
        if (t->reason.isEmpty())
            t->reason = reason.isEmpty() ? tr("the frame was ended") : reason;
        endTurn(t);
    });
    sendNext(turn);
}

// Give-backs that the board in Alarm did not take, by controller: sent once
// the alarm is cleared, dropped with a word to the operator at a reset or a
// lost link (the board's modes are its defaults then).
struct DeferredGiveBack
{
    QStringList lines;
    QMetaObject::Connection status;
    QMetaObject::Connection reset;
};

QHash<const controller::Controller *, DeferredGiveBack> &deferredGiveBacks()
{
    static QHash<const controller::Controller *, DeferredGiveBack> deferred;
    return deferred;
}

} // namespace

QString BoardState::systemCode() const
{
    return system >= 1 && system <= 6 ? QStringLiteral("G5%1").arg(3 + system) : QString();
}

std::optional<BoardState> parse(const QString &answer)
{
    const std::optional<ToolChangeRun::ModalState> modes = ToolChangeRun::parseModalState(answer);
    if (!modes)
        return std::nullopt;
    BoardState state;
    state.modes = *modes;
    static const QRegularExpression system(QStringLiteral("\\[GC:[^\\]]*\\bG5([4-9])(?![.\\d])"));
    const QRegularExpressionMatch m = system.match(answer);
    if (m.hasMatch())
        state.system = m.captured(1).toInt() - 3;
    return state;
}

QStringList framed(const QStringList &lines, const BoardState &state, bool inches, bool reportInches)
{
    QString open = inches ? QStringLiteral("G20") : QStringLiteral("G21");
    // An inverse time feed mode would take the F of a move as a time.
    if (state.modes.inverseTime)
        open += QStringLiteral("G94");
    return QStringList{open} + lines + ToolChangeRun::restoreLines(state.modes, reportInches);
}

std::optional<bool> reportsInches(const controller::Controller *controller)
{
    controller::config::Config *config = controller ? controller->config() : nullptr;
    const std::optional<int> value =
        config ? config->knownInt(controller::config::ConfigKeys::REPORT_INCHES) : std::nullopt;
    if (!value)
        return std::nullopt;
    return *value != 0;
}

void withReportUnits(controller::Controller *controller, QObject *guard, std::function<void(bool inches)> next,
                     std::function<void(const QString &reason)> failed)
{
    if (const std::optional<bool> inches = reportsInches(controller)) {
        next(*inches);
        return;
    }
    if (!controller) {
        if (failed)
            failed(unknownUnitsText());
        return;
    }
    qInfo().noquote() << kTag << "The report units ($13) are not known: the settings are read first";
    QPointer<controller::Controller> c(controller);
    controller->readConfig(
        [c, next, failed](controller::config::Config *) {
            // Known now, or not at all: the read failed or was not made.
            if (const std::optional<bool> inches = reportsInches(c)) {
                next(*inches);
                return;
            }
            if (failed)
                failed(unknownUnitsText());
        },
        guard ? guard : controller);
}

Builder linesWhile(const QStringList &lines, std::function<bool()> allowed)
{
    return [lines, allowed = std::move(allowed)](const BoardState &) {
        Lines made;
        if (!allowed || allowed())
            made.lines = lines;
        return made;
    };
}

QString systemWord(const BoardState &state, QString *refusal)
{
    if (state.system >= 1 && state.system <= 6)
        return QStringLiteral("P%1").arg(state.system);
    if (refusal)
        *refusal = tr("The controller names no work coordinate system of G54 to G59 in its modal state; no work "
                      "offset was written.");
    return QString();
}

bool send(controller::Controller *controller, QObject *guard, Builder builder, Done done, const QString &name)
{
    controller::BoardOwner *owner = controller ? controller->boardOwner() : nullptr;
    if (!owner)
        return false;
    const auto refuse = [done](const QString &reason) {
        if (done)
            done(false, reason);
        else
            tell(reason);
    };
    QPointer<controller::Controller> c(controller);
    QPointer<QObject> alive(guard ? guard : controller);
    owner->queue(
        name.isEmpty() ? tr("a frame of computed lines") : name, guard,
        [c, alive, builder, done, refuse](controller::BoardHold *hold) {
            QPointer<controller::BoardHold> h(hold);
            // The frame's maker went before its lines were made: the board
            // is free again.
            const auto leave = [h]() {
                if (h)
                    h->release();
            };
            // Stopped while the board's state is read: nothing has moved.
            hold->setStopHandler([h, done]() {
                if (!h)
                    return;
                h->release();
                if (done)
                    done(false, tr("stopped by the operator"));
            });
            if (!c || !alive) {
                leave();
                return;
            }
            withReportUnits(
                c, hold,
                [c, alive, h, builder, done, refuse, leave](bool inches) {
                    if (!c || !alive || !h || h->isReleased()) {
                        leave();
                        return;
                    }
                    controller::BoardOwner::Acting acting(h);
                    const TCommand query = c->requestParserState();
                    Command *raw = query.data();
                    QObject::connect(raw, &Command::done, h.data(), [c, alive, h, raw, inches, builder, done, refuse,
                                                                     leave]() {
                        if (!c || !alive || !h || h->isReleased()) {
                            leave();
                            return;
                        }
                        Made made;
                        {
                            // The builder asks whether the board takes its lines: it
                            // does, this frame holds it.
                            controller::BoardOwner::Acting acting(h);
                            made = make(inches, raw->isOk(), raw->responsesText(), builder);
                        }
                        if (!made.refusal.isEmpty()) {
                            leave();
                            refuse(made.refusal);
                            return;
                        }
                        if (made.lines.isEmpty()) {
                            leave();
                            if (done)
                                done(true, QString());
                            return;
                        }
                        sendInTurn(c, made, done, h);
                    });
                },
                [refuse, leave](const QString &reason) {
                    leave();
                    refuse(reason);
                });
        },
        refuse);
    return true;
}

bool sendLines(controller::Controller *controller, const QStringList &lines, Done done, const QString &name)
{
    controller::BoardOwner *owner = controller ? controller->boardOwner() : nullptr;
    if (!owner)
        return false;
    QPointer<controller::Controller> c(controller);
    owner->queue(
        name.isEmpty() ? tr("the controller's modes given back") : name, nullptr,
        [c, lines, done](controller::BoardHold *hold) {
            if (!c) {
                hold->release();
                return;
            }
            Made made;
            made.lines = lines;
            sendInTurn(c, made, done, hold);
        },
        [done](const QString &reason) {
            if (done)
                done(false, reason);
        });
    return true;
}

namespace {

// The step's lines, made of the "$G" answer, as the command program the
// holder runs next.
void makeStepLines(const QPointer<controller::Controller> &c, QObject *context, bool inches, const Builder &builder,
                   CompositeExecutable *holder, const QPointer<MainSettings> &settings,
                   const Executable::Completion &complete)
{
    if (!c) {
        complete(false);
        return;
    }
    const TCommand query = c->requestParserState();
    Command *raw = query.data();
    QObject::connect(raw, &Command::done, context, [c, raw, inches, builder, holder, settings, complete]() {
        const Made made = make(inches, raw->isOk(), raw->responsesText(), builder);
        if (!made.refusal.isEmpty()) {
            tell(made.refusal);
            complete(false);
            return;
        }
        if (made.lines.isEmpty()) {
            complete(true);
            return;
        }
        // One line after the answer to the other: the first refusal ends them.
        CompositeExecutable *program = makeCommandListExecutable(made.lines, settings, true);
        if (!made.giveBack.isEmpty()) {
            // A line refused, or a stop, leaves the board in millimetres:
            // its state is given back all the same.
            const QStringList lines = made.giveBack;
            QObject::connect(program->executableSignals(), &ExecutableSignals::done, program->executableSignals(),
                             [c, program, lines]() {
                                 if (!program->isCompleted())
                                     giveBack(c, lines);
                             });
        }
        holder->adoptExecutable(program);
        complete(true);
    });
}

} // namespace

CompositeExecutable *step(Builder builder, MainSettings *settings)
{
    auto *frame = new CompositeExecutable();
    auto *holder = new CompositeExecutable();
    QPointer<MainSettings> guardedSettings(settings);
    frame->addStep([builder, holder, guardedSettings](const Executable::Completion &complete, Executable *read) {
        holder->clear();
        QObject *context = read->context();
        auto *controllerContext = qobject_cast<ControllerExecutionContext *>(context);
        controller::Controller *controller = controllerContext ? controllerContext->controller() : nullptr;
        if (!controller) {
            complete(false);
            return;
        }
        QPointer<controller::Controller> c(controller);
        withReportUnits(
            controller, context,
            [c, context, builder, holder, guardedSettings, complete](bool inches) {
                makeStepLines(c, context, inches, builder, holder, guardedSettings, complete);
            },
            [complete](const QString &reason) {
                tell(reason);
                complete(false);
            });
    });
    frame->adoptExecutable(holder);
    return frame;
}

bool readState(controller::Controller *controller, QObject *guard,
               std::function<void(const QStringList &giveBack)> next, std::function<void()> failed)
{
    controller::BoardOwner *owner = controller ? controller->boardOwner() : nullptr;
    if (!owner)
        return false;
    QPointer<controller::Controller> c(controller);
    QPointer<QObject> alive(guard ? guard : controller);
    const auto fail = [failed](const QString &reason) {
        tell(reason);
        if (failed)
            failed();
    };
    // The read is a sequence of its own: nothing changes the board's modes
    // between it and its answer. What follows it (a macro, a tool switched
    // on) starts once the board is free again.
    owner->queue(
        tr("a read of the controller's modes"), guard,
        [c, alive, next, failed, fail](controller::BoardHold *hold) {
            QPointer<controller::BoardHold> h(hold);
            const auto leave = [h]() {
                if (h)
                    h->release();
            };
            if (!c || !alive) {
                leave();
                if (alive && failed)
                    failed();
                return;
            }
            withReportUnits(
                c, hold,
                [c, alive, h, next, failed, leave](bool inches) {
                    if (!alive || !c || !h || h->isReleased()) {
                        leave();
                        if (alive && failed)
                            failed();
                        return;
                    }
                    controller::BoardOwner::Acting acting(h);
                    const TCommand query = c->requestParserState();
                    Command *raw = query.data();
                    QObject::connect(raw, &Command::done, h.data(), [c, alive, raw, inches, next, failed, leave]() {
                        leave();
                        if (!alive)
                            return;
                        const std::optional<BoardState> state =
                            raw->isOk() ? parse(raw->responsesText()) : std::nullopt;
                        if (!c || !state) {
                            tell(unreadText(raw->responsesText()));
                            if (failed)
                                failed();
                            return;
                        }
                        next(ToolChangeRun::restoreLines(state->modes, inches));
                    });
                },
                [fail, leave](const QString &reason) {
                    leave();
                    fail(reason);
                });
        },
        [alive, fail](const QString &reason) {
            if (alive)
                fail(reason);
        });
    return true;
}

CompositeExecutable *givingBackOnFailure(CompositeExecutable *program)
{
    auto *frame = new CompositeExecutable();
    auto giveBackLines = std::make_shared<QStringList>();
    auto target = std::make_shared<QPointer<controller::Controller>>();
    frame->addStep([giveBackLines, target](const Executable::Completion &complete, Executable *read) {
        giveBackLines->clear();
        auto *controllerContext = qobject_cast<ControllerExecutionContext *>(read->context());
        controller::Controller *c = controllerContext ? controllerContext->controller() : nullptr;
        *target = c;
        const bool reading = readState(
            c, read->context(),
            [giveBackLines, complete](const QStringList &lines) {
                *giveBackLines = lines;
                complete(true);
            },
            [complete]() { complete(false); });
        if (!reading)
            complete(false);
    });
    // Refused or stopped: what its lines set is not what the program had.
    QObject::connect(program->executableSignals(), &ExecutableSignals::done, program->executableSignals(),
                     [program, giveBackLines, target]() {
                         if (!program->isCompleted() && !giveBackLines->isEmpty())
                             giveBack(*target, std::exchange(*giveBackLines, {}));
                     });
    frame->adoptExecutable(program);
    return frame;
}

void giveBack(controller::Controller *controller, const QStringList &lines)
{
    if (!controller || lines.isEmpty())
        return;
    if (controller->cncStatus() && controller->cncStatus()->isAlarm()) {
        deferGiveBack(controller, lines);
        return;
    }
    // In a sequence of its own, each line after the answer to the one
    // before: a run that gives its modes back at its end waits for nobody,
    // and the lines go once the board is free.
    sendLines(controller, lines);
}

void deferGiveBack(controller::Controller *controller, const QStringList &lines)
{
    if (!controller || lines.isEmpty())
        return;
    const QString modes = lines.join(QLatin1Char(' '));
    qWarning().noquote() << kTag << "The controller is in Alarm; its modal state is given back once it is cleared:"
                         << lines;
    QHash<const controller::Controller *, DeferredGiveBack> &deferred = deferredGiveBacks();
    // The first one deferred holds the modes the board had before any of
    // the frames that the alarm cut short.
    if (deferred.contains(controller))
        return;
    tell(tr("The controller is in Alarm: its units and modes (%1) were not given back. They are sent once the "
            "alarm is cleared.")
             .arg(modes));
    DeferredGiveBack &entry = deferred[controller];
    entry.lines = lines;
    const controller::Controller *key = controller;
    QPointer<controller::Controller> c(controller);
    const auto drop = [key]() {
        QHash<const controller::Controller *, DeferredGiveBack> &all = deferredGiveBacks();
        const auto it = all.find(key);
        if (it == all.end())
            return QStringList();
        QObject::disconnect(it->status);
        QObject::disconnect(it->reset);
        const QStringList kept = it->lines;
        all.erase(it);
        return kept;
    };
    if (controller::CncStatus *status = controller->cncStatus()) {
        entry.status = QObject::connect(status, &controller::CncStatus::statusChanged, controller, [c, status, drop]() {
            if (!c || status->isAlarm() || !status->isIdle())
                return;
            const QStringList kept = drop();
            if (!kept.isEmpty())
                sendLines(c, kept);
        });
    }
    entry.reset = QObject::connect(controller, &controller::Controller::reseting, controller, [drop, modes]() {
        if (drop().isEmpty())
            return;
        tell(tr("The controller was reset before its units and modes (%1) were given back: check them before the "
                "next run.")
                 .arg(modes));
    });
    QObject::connect(controller, &QObject::destroyed, [drop]() { drop(); });
}

CompositeExecutable *step(const QStringList &lines, MainSettings *settings)
{
    return step(
        [lines](const BoardState &) {
            Lines made;
            made.lines = lines;
            return made;
        },
        settings);
}

} // namespace modal_frame
