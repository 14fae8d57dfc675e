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

// One frame outside a run, from its wait for the board to its caller told:
// it reads the board's state, sends its lines one after the answer to the
// other, and every end (answered, refused, given up, stopped, the board
// reset or the link lost) goes through finish(), which gives the board its
// modes back while it can take lines, then end(), which frees the board and
// calls the caller once.
class Frame : public std::enable_shared_from_this<Frame>
{
public:
    Frame(controller::Controller *controller, QObject *guard, Builder builder, Done done, bool tellRefusal)
        : m_controller(controller)
        , m_guard(guard)
        , m_hasGuard(guard != nullptr)
        , m_builder(std::move(builder))
        , m_done(std::move(done))
        , m_tellRefusal(tellRefusal)
    {
    }

    // Lines as they are: no "$G" is read.
    void setLines(const QStringList &lines) { m_lines = lines; }

    void queue(controller::BoardOwner *owner, const QString &name)
    {
        std::shared_ptr<Frame> self = shared_from_this();
        owner->queue(
            name, m_guard, [self](controller::BoardHold *hold) { self->begin(hold); },
            [self](const QString &reason) { self->finish(reason); });
    }

private:
    bool callerGone() const { return m_hasGuard && !m_guard; }

    void begin(controller::BoardHold *hold)
    {
        m_hold = hold;
        m_context = new QObject();
        std::shared_ptr<Frame> self = shared_from_this();
        // A reset or a lost link ends the hold: the frame ends with it.
        QObject::connect(hold, &controller::BoardHold::released, m_context,
                         [self](const QString &reason) { self->onHoldEnded(reason); });
        std::weak_ptr<Frame> weak = self;
        hold->setStopHandler([weak]() {
            if (const std::shared_ptr<Frame> frame = weak.lock())
                frame->stop();
        });
        if (!m_controller || callerGone()) {
            // Nothing is made for a maker that went.
            m_done = {};
            end();
            return;
        }
        if (!m_builder) {
            sendNext();
            return;
        }
        withReportUnits(
            m_controller, m_context, [self](bool inches) { self->readState(inches); },
            [self](const QString &reason) { self->finish(reason); });
    }

    bool boardTakesLines() const { return m_controller && m_hold && !m_hold->isReleased(); }

    void readState(bool inches)
    {
        if (m_ended)
            return;
        if (!boardTakesLines()) {
            finish(tr("the controller was reset or the connection lost"));
            return;
        }
        controller::BoardOwner::Acting acting(m_hold);
        const TCommand query = m_controller->requestParserState();
        Command *raw = query.data();
        std::shared_ptr<Frame> self = shared_from_this();
        whenEnded(raw, [self, raw, inches]() { self->onState(raw, inches); });
        // Its answer may be lost too.
        m_current = query;
        watchAnswer();
    }

    void onState(Command *query, bool inches)
    {
        if (!takeEnd(query))
            return;
        if (callerGone()) {
            m_done = {};
            end();
            return;
        }
        Made made;
        {
            // The builder asks whether the board takes its lines: it does,
            // this frame holds it.
            controller::BoardOwner::Acting acting(m_hold);
            made = make(inches, query->isOk(), query->responsesText(), m_builder);
        }
        if (!made.refusal.isEmpty()) {
            finish(made.refusal);
            return;
        }
        m_lines = made.lines;
        // framed() puts the give-back at the end of the lines: it is sent
        // apart, after a refusal too.
        if (!made.giveBack.isEmpty() && m_lines.size() >= made.giveBack.size())
            m_lines.erase(m_lines.end() - made.giveBack.size(), m_lines.end());
        m_giveBack = made.giveBack;
        sendNext();
    }

    void postNext()
    {
        std::shared_ptr<Frame> self = shared_from_this();
        // Not from within the queue's handling of an answer.
        QMetaObject::invokeMethod(m_context, [self]() { self->sendNext(); }, Qt::QueuedConnection);
    }

    void sendNext()
    {
        if (m_ended)
            return;
        if (!boardTakesLines()) {
            finish(tr("the controller was reset or the connection lost"));
            return;
        }
        if (!m_givingBack && m_next >= m_lines.size()) {
            finish(QString());
            return;
        }
        if (m_givingBack) {
            if (m_next >= m_giveBack.size()) {
                end();
                return;
            }
            controller::CncStatus *status = m_controller->cncStatus();
            // Stopped: the board takes the give-back once it is at rest.
            if (m_stopped && status && !status->isIdle() && !status->isAlarm()) {
                waitForRest(status);
                return;
            }
            // The board in Alarm takes no G-code: kept for the alarm's end.
            if (status && status->isAlarm()) {
                if (m_reason.isEmpty())
                    m_reason = tr("the controller is in Alarm");
                deferGiveBack(m_controller, m_giveBack.mid(m_next));
                m_next = m_giveBack.size();
                end();
                return;
            }
        }
        const QString line = m_givingBack ? m_giveBack.at(m_next++) : m_lines.at(m_next++);
        if (!m_givingBack)
            m_sentAny = true;
        const TCommand command = m_controller->send(line, m_hold->context());
        Command *sent = command.data();
        m_current = command;
        std::shared_ptr<Frame> self = shared_from_this();
        whenEnded(sent, [self, sent]() { self->onAnswer(sent); });
        watchAnswer();
    }

    // Calls the function once: on the command's answer, or, for a command
    // that gets none (withdrawn, refused by the queue, a lost link), when
    // it is let go.
    void whenEnded(Command *command, std::function<void()> function)
    {
        auto called = std::make_shared<bool>(false);
        const auto once = [called, function]() {
            if (!std::exchange(*called, true))
                function();
        };
        QObject::connect(command, &Command::receivedResponse, m_context, once);
        QObject::connect(command, &Command::withdrawn, m_context, once);
        QObject::connect(command, &Command::done, m_context, once);
    }

    // The end of the line on its way counts; one the stop or the give-up
    // cut off does not (the frame's end goes on from there).
    bool takeEnd(const Command *command)
    {
        if (m_ended || command == m_cutOff)
            return false;
        if (m_current.data() == command)
            m_current.reset();
        if (m_idle)
            m_idle->stop();
        return true;
    }

    void onAnswer(const Command *sent)
    {
        if (!takeEnd(sent))
            return;
        if (!sent->isOk()) {
            const QString why = QStringLiteral("%1: %2").arg(
                sent->text(), sent->responses().isEmpty() ? tr("no answer") : sent->responsesText());
            if (m_reason.isEmpty())
                m_reason = why;
            // Nothing that depends on the refused line goes; the state is
            // given back all the same (each of its lines stands alone).
            if (!m_givingBack) {
                qWarning().noquote() << kTag << "Refused:" << why << "; not sent:" << m_lines.mid(m_next);
                startGiveBack();
            }
        }
        postNext();
    }

    // A line the board does not answer while it stands idle was lost (or
    // the board hangs): the frame does not hold the board for ever. A board
    // that moves may take minutes for a line (a slow probe): only idle time
    // counts.
    void watchAnswer()
    {
        controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
        controller::BoardOwner *owner = m_controller ? m_controller->boardOwner() : nullptr;
        if (!status || !owner || owner->idleAnswerTimeout() <= 0)
            return;
        if (!m_idle) {
            m_idle = new QTimer(m_context);
            m_idle->setSingleShot(true);
            std::shared_ptr<Frame> self = shared_from_this();
            QObject::connect(m_idle, &QTimer::timeout, m_context, [self]() { self->giveUp(); });
            QObject::connect(status, &controller::CncStatus::statusChanged, m_context, [self, status]() {
                if (!self->m_idle || self->m_ended)
                    return;
                if (!status->isIdle())
                    self->m_idle->stop();
                else if (self->m_current && !self->m_idle->isActive())
                    self->m_idle->start();
            });
        }
        m_idle->setInterval(owner->idleAnswerTimeout());
        if (status->isIdle())
            m_idle->start();
        else
            m_idle->stop();
    }

    // No answer in time: the line is given up, on the link too, and the
    // frame ends as one refused there.
    void giveUp()
    {
        if (m_ended || !m_current)
            return;
        const QString text =
            tr("The controller did not answer \"%1\" while it stood idle; the lines after it were not sent.")
                .arg(Command::elided(m_current->text()));
        tell(text);
        m_told = true;
        if (m_reason.isEmpty())
            m_reason = text;
        cutOff();
        if (m_givingBack) {
            // The rest of the give-back still goes.
            postNext();
            return;
        }
        startGiveBack();
        postNext();
    }

    // The operator's Abort: the stop byte ends the motion at once and
    // empties the board's buffer, so nothing of the frame after it runs;
    // the board's modes are given back once it is at rest.
    void stop()
    {
        if (m_ended)
            return;
        if (m_reason.isEmpty())
            m_reason = tr("stopped by the operator");
        if (!m_sentAny) {
            // Stopped while the board's state is read: nothing has moved.
            end();
            return;
        }
        m_stopped = true;
        if (m_controller && m_controller->connection())
            m_controller->connection()->writeByte(realtime::Stop);
        if (!m_givingBack)
            qWarning().noquote() << kTag << "Stopped by the operator; not sent:" << m_lines.mid(m_next);
        cutOff();
        m_givingBack = true;
        m_next = 0;
        postNext();
    }

    // The line on its way is nobody's any more: taken back, given up on the
    // link.
    void cutOff()
    {
        m_cutOff = m_current.data();
        m_current.reset();
        if (m_idle)
            m_idle->stop();
        if (m_hold)
            m_hold->withdrawLines();
    }

    void startGiveBack()
    {
        if (m_givingBack)
            return;
        m_givingBack = true;
        m_next = 0;
    }

    void waitForRest(controller::CncStatus *status)
    {
        if (m_rest)
            return;
        std::shared_ptr<Frame> self = shared_from_this();
        m_rest = QObject::connect(status, &controller::CncStatus::statusChanged, m_context, [self, status]() {
            if (self->m_ended || (!status->isIdle() && !status->isAlarm()))
                return;
            QObject::disconnect(self->m_rest);
            self->m_rest = QMetaObject::Connection();
            self->sendNext();
        });
    }

    void onHoldEnded(const QString &reason)
    {
        if (m_ended)
            return;
        if (m_reason.isEmpty())
            m_reason = reason.isEmpty() ? tr("the frame was ended") : reason;
        finish(m_reason);
    }

    // Every end comes here: the modes go back while the board takes lines,
    // and the caller is told once the frame is over.
    void finish(const QString &reason)
    {
        if (m_ended)
            return;
        if (m_reason.isEmpty())
            m_reason = reason;
        // The frame's lines changed the board's modes, and not all of the
        // give-back has gone.
        const bool owed = m_sentAny && !m_giveBack.isEmpty() && !(m_givingBack && m_next >= m_giveBack.size());
        if (owed && boardTakesLines()) {
            startGiveBack();
            postNext();
            return;
        }
        if (owed)
            tell(tr("The controller was reset or the connection lost before its units and modes (%1) were given "
                    "back: check them before the next run.")
                     .arg(m_giveBack.join(QLatin1Char(' '))));
        end();
    }

    void end()
    {
        if (std::exchange(m_ended, true))
            return;
        if (m_rest)
            QObject::disconnect(m_rest);
        if (m_idle)
            m_idle->stop();
        m_current.reset();
        // The board is free before the one that asked is told: what it does
        // next (the jog lines that follow the way up) goes on a free board;
        // sequences that waited take it on a later turn.
        if (QPointer<controller::BoardHold> hold = m_hold)
            hold->release();
        // The connections go with it, on a later turn: one of them may be
        // running now.
        if (m_context)
            m_context->deleteLater();
        const Done done = std::exchange(m_done, {});
        if (done) {
            if (!callerGone())
                done(m_reason.isEmpty(), m_reason);
        } else if (m_tellRefusal && !m_told && !m_reason.isEmpty() && !callerGone()) {
            tell(m_reason);
        }
    }

    QPointer<controller::Controller> m_controller;
    QPointer<QObject> m_guard;
    bool m_hasGuard = false;
    Builder m_builder;
    Done m_done;
    bool m_tellRefusal = false;
    bool m_told = false;
    QPointer<controller::BoardHold> m_hold;
    // The receiver of the frame's connections while it runs.
    QObject *m_context = nullptr;
    QTimer *m_idle = nullptr;
    QStringList m_lines;
    QStringList m_giveBack;
    int m_next = 0;
    bool m_sentAny = false;
    bool m_givingBack = false;
    bool m_stopped = false;
    bool m_ended = false;
    QString m_reason;
    // The line on its way to the board.
    TCommand m_current;
    // The line the stop or the give-up cut off: no answer of it counts.
    const Command *m_cutOff = nullptr;
    QMetaObject::Connection m_rest;
};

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
    const bool tellRefusal = !done;
    auto frame = std::make_shared<Frame>(controller, guard, std::move(builder), std::move(done), tellRefusal);
    frame->queue(owner, name.isEmpty() ? tr("a frame of computed lines") : name);
    return true;
}

bool sendLines(controller::Controller *controller, const QStringList &lines, Done done, const QString &name)
{
    controller::BoardOwner *owner = controller ? controller->boardOwner() : nullptr;
    if (!owner)
        return false;
    auto frame = std::make_shared<Frame>(controller, nullptr, Builder(), std::move(done), false);
    frame->setLines(lines);
    frame->queue(owner, name.isEmpty() ? tr("the controller's modes given back") : name);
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
