#include "execution/ModalFrame.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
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

// Builders that run now: they ask whether the board takes commands, which
// the frames outside a run say it does not while they go.
int building = 0;

Lines buildLines(const Builder &builder, const BoardState &state)
{
    ++building;
    struct Leave
    {
        ~Leave() { --building; }
    } leave;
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

// The frames outside a run, by controller: one goes at a time, from its
// "$G" request to the answer to its last line; the others wait for their
// turn in order, so that no two frames' lines mix.
struct FrameQueue
{
    bool active = false;
    QList<std::function<void()>> waiting;
};

QHash<const controller::Controller *, FrameQueue> &frameQueues()
{
    static QHash<const controller::Controller *, FrameQueue> queues;
    return queues;
}

void startNextFrame(const controller::Controller *key)
{
    QHash<const controller::Controller *, FrameQueue> &queues = frameQueues();
    auto it = queues.find(key);
    if (it == queues.end() || it->active)
        return;
    if (it->waiting.isEmpty()) {
        queues.erase(it);
        emit events()->sendingChanged();
        return;
    }
    it->active = true;
    const std::function<void()> start = it->waiting.takeFirst();
    start();
}

// The turn of the frame going now: the last copy of it ends the turn,
// whatever dropped the callbacks that held it (a guard gone, a command
// dropped), and the next frame starts.
class FrameTurn
{
public:
    explicit FrameTurn(const controller::Controller *key) : m_key(key) {}
    ~FrameTurn() { end(); }
    FrameTurn(const FrameTurn &) = delete;
    FrameTurn &operator=(const FrameTurn &) = delete;
    void end()
    {
        const controller::Controller *key = std::exchange(m_key, nullptr);
        if (!key)
            return;
        frameQueues()[key].active = false;
        startNextFrame(key);
    }

private:
    const controller::Controller *m_key;
};

// Queues the start of a frame; it runs at once when no other frame goes.
void queueFrame(const controller::Controller *key, std::function<void(const std::shared_ptr<FrameTurn> &)> start)
{
    const bool first = !frameQueues().contains(key);
    frameQueues()[key].waiting.append([key, start]() { start(std::make_shared<FrameTurn>(key)); });
    if (first)
        emit events()->sendingChanged();
    startNextFrame(key);
}

// The lines of a frame outside a run, each sent once the one before was
// answered.
struct Turn
{
    QPointer<controller::Controller> controller;
    QStringList lines;
    QStringList giveBack;
    int next = 0;
    bool givingBack = false;
    QString reason;
    Done done;
    std::shared_ptr<FrameTurn> frame;
};

void endTurn(const std::shared_ptr<Turn> &turn)
{
    // The next frame may start once this one was told.
    const std::shared_ptr<FrameTurn> frame = std::move(turn->frame);
    if (turn->done)
        turn->done(turn->reason.isEmpty(), turn->reason);
}

void sendNext(const std::shared_ptr<Turn> &turn)
{
    controller::Controller *c = turn->controller;
    if (!c) {
        if (turn->reason.isEmpty())
            turn->reason = tr("the controller is gone");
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
        if (c->cncStatus() && c->cncStatus()->isAlarm()) {
            qWarning().noquote() << kTag << "The controller is in Alarm; its modal state is not given back:"
                                 << turn->giveBack.mid(turn->next);
            if (turn->reason.isEmpty())
                turn->reason = tr("the controller is in Alarm");
            endTurn(turn);
            return;
        }
    }
    const QString line = turn->givingBack ? turn->giveBack.at(turn->next++) : turn->lines.at(turn->next++);
    const TCommand command = c->send(line, controller::command::TCommandContext());
    Command *sent = command.data();
    // On the answer; or, for a line that gets none (a lost link, a line the
    // queue refused), when it is let go. The console may hold a line long
    // after its answer.
    auto answered = std::make_shared<bool>(false);
    const auto onAnswer = [turn, sent, answered, c]() {
        if (std::exchange(*answered, true))
            return;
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
}

void sendInTurn(controller::Controller *c, const Made &made, Done done, const std::shared_ptr<FrameTurn> &frame)
{
    auto turn = std::make_shared<Turn>();
    turn->controller = c;
    turn->frame = frame;
    turn->lines = made.lines;
    // framed() puts the give-back at the end of the lines: it is sent apart,
    // after a refusal too.
    if (!made.giveBack.isEmpty() && turn->lines.size() >= made.giveBack.size())
        turn->lines.erase(turn->lines.end() - made.giveBack.size(), turn->lines.end());
    turn->giveBack = made.giveBack;
    turn->done = std::move(done);
    sendNext(turn);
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

FrameEvents *events()
{
    static FrameEvents notifier;
    return &notifier;
}

bool isSending(const controller::Controller *controller)
{
    if (!controller || building > 0)
        return false;
    const auto it = frameQueues().constFind(controller);
    return it != frameQueues().constEnd() && (it->active || !it->waiting.isEmpty());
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

bool send(controller::Controller *controller, QObject *guard, Builder builder, Done done)
{
    if (!controller)
        return false;
    QObject *context = guard ? guard : controller;
    const auto refuse = [done](const QString &reason) {
        if (done)
            done(false, reason);
        else
            tell(reason);
    };
    QPointer<controller::Controller> c(controller);
    QPointer<QObject> alive(context);
    queueFrame(controller, [c, alive, context, builder, done, refuse](const std::shared_ptr<FrameTurn> &frame) {
        if (!c || !alive)
            return;
        withReportUnits(
            c, context,
            [c, alive, context, builder, done, refuse, frame](bool inches) {
                if (!c || !alive)
                    return;
                const TCommand query = c->requestParserState();
                Command *raw = query.data();
                QObject::connect(raw, &Command::done, context, [c, raw, inches, builder, done, refuse, frame]() {
                    if (!c)
                        return;
                    const Made made = make(inches, raw->isOk(), raw->responsesText(), builder);
                    if (!made.refusal.isEmpty()) {
                        frame->end();
                        refuse(made.refusal);
                        return;
                    }
                    if (made.lines.isEmpty()) {
                        frame->end();
                        if (done)
                            done(true, QString());
                        return;
                    }
                    sendInTurn(c, made, done, frame);
                });
            },
            [frame, refuse](const QString &reason) {
                frame->end();
                refuse(reason);
            });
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
    if (!controller)
        return false;
    QObject *context = guard ? guard : controller;
    QPointer<controller::Controller> c(controller);
    QPointer<QObject> alive(context);
    withReportUnits(
        controller, context,
        [c, alive, context, next, failed](bool inches) {
            if (!alive)
                return;
            if (!c) {
                if (failed)
                    failed();
                return;
            }
            const TCommand query = c->requestParserState();
            Command *raw = query.data();
            QObject::connect(raw, &Command::done, context, [c, raw, inches, next, failed]() {
                const std::optional<BoardState> state = raw->isOk() ? parse(raw->responsesText()) : std::nullopt;
                if (!c || !state) {
                    tell(unreadText(raw->responsesText()));
                    if (failed)
                        failed();
                    return;
                }
                next(ToolChangeRun::restoreLines(state->modes, inches));
            });
        },
        [failed](const QString &reason) {
            tell(reason);
            if (failed)
                failed();
        });
    return true;
}

void giveBack(controller::Controller *controller, const QStringList &lines)
{
    if (!controller || lines.isEmpty())
        return;
    if (controller->cncStatus() && controller->cncStatus()->isAlarm()) {
        qWarning().noquote() << kTag << "The controller is in Alarm; its modal state is not given back:" << lines;
        return;
    }
    controller->sendAll(lines, controller::command::TCommandContext());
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
