#include "execution/ModalFrame.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/command/Command.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/CompositeExecutable.h"
#include "core/UserInterface.h"
#include "execution/CommandListProgram.h"
#include "settings/MainSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <memory>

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

Made make(const controller::Controller *c, bool answered, const QString &answer, const Builder &builder)
{
    Made made;
    const std::optional<BoardState> state = answered ? parse(answer) : std::nullopt;
    if (!state) {
        made.refusal = unreadText(answer);
        return made;
    }
    const Lines built = builder(*state);
    if (!built.refusal.isEmpty()) {
        made.refusal = built.refusal;
        return made;
    }
    // An empty part of a setting split at ";" is no line for the board.
    QStringList lines;
    for (const QString &line : built.lines) {
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    if (lines.isEmpty() || !built.units) {
        made.lines = lines;
        return made;
    }
    const bool reportInches = reportsInches(c);
    const bool inches = *built.units == Units::Reported && reportInches;
    made.lines = framed(lines, *state, inches, reportInches);
    made.giveBack = ToolChangeRun::restoreLines(state->modes, reportInches);
    return made;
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

bool reportsInches(const controller::Controller *controller)
{
    controller::config::Config *config = controller ? controller->config() : nullptr;
    return config && config->intValueOr(controller::config::ConfigKeys::REPORT_INCHES, 0) != 0;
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
    const TCommand query = controller->requestParserState();
    Command *raw = query.data();
    QPointer<controller::Controller> c(controller);
    QObject::connect(raw, &Command::done, guard ? guard : controller, [c, raw, builder, done]() {
        if (!c)
            return;
        const Made made = make(c, raw->isOk(), raw->responsesText(), builder);
        if (!made.refusal.isEmpty()) {
            if (done)
                done(false, made.refusal);
            else
                tell(made.refusal);
            return;
        }
        if (made.lines.isEmpty()) {
            if (done)
                done(true, QString());
            return;
        }
        // Each line's answer is counted; the first refusal is the reason.
        struct Tally
        {
            int left = 0;
            QString reason;
        };
        auto tally = std::make_shared<Tally>();
        tally->left = made.lines.size();
        for (const QString &line : made.lines) {
            const TCommand command = c->send(line, controller::command::TCommandContext());
            Command *sent = command.data();
            QObject::connect(sent, &Command::done, c.data(), [sent, tally, done]() {
                if (!sent->isOk() && tally->reason.isEmpty())
                    tally->reason = QStringLiteral("%1: %2").arg(
                        sent->text(), sent->responses().isEmpty() ? tr("no answer") : sent->responsesText());
                if (--tally->left == 0 && done)
                    done(tally->reason.isEmpty(), tally->reason);
            });
        }
    });
    return true;
}

CompositeExecutable *step(Builder builder, MainSettings *settings)
{
    auto *frame = new CompositeExecutable();
    auto *holder = new CompositeExecutable();
    QPointer<MainSettings> guardedSettings(settings);
    frame->addStep([builder, holder, guardedSettings](const Executable::Completion &complete, Executable *read) {
        holder->clear();
        auto *context = qobject_cast<ControllerExecutionContext *>(read->context());
        controller::Controller *controller = context ? context->controller() : nullptr;
        if (!controller) {
            complete(false);
            return;
        }
        const TCommand query = controller->requestParserState();
        Command *raw = query.data();
        QPointer<controller::Controller> c(controller);
        QObject::connect(raw, &Command::done, read->context(),
                         [c, raw, builder, holder, guardedSettings, complete]() {
                             const Made made = make(c, raw->isOk(), raw->responsesText(), builder);
                             if (!made.refusal.isEmpty()) {
                                 tell(made.refusal);
                                 complete(false);
                                 return;
                             }
                             if (made.lines.isEmpty()) {
                                 complete(true);
                                 return;
                             }
                             CompositeExecutable *program =
                                 makeCommandListExecutable(made.lines, guardedSettings, true);
                             if (!made.giveBack.isEmpty()) {
                                 // A line refused, or a stop, leaves the board in
                                 // millimetres: its state is given back all the same.
                                 const QStringList lines = made.giveBack;
                                 QObject::connect(program->executableSignals(), &ExecutableSignals::done,
                                                  program->executableSignals(), [c, program, lines]() {
                                                      if (!program->isCompleted())
                                                          giveBack(c, lines);
                                                  });
                             }
                             holder->adoptExecutable(program);
                             complete(true);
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
    const TCommand query = controller->requestParserState();
    Command *raw = query.data();
    QPointer<controller::Controller> c(controller);
    QObject::connect(raw, &Command::done, guard ? guard : controller, [c, raw, next, failed]() {
        const std::optional<BoardState> state = raw->isOk() ? parse(raw->responsesText()) : std::nullopt;
        if (!c || !state) {
            tell(unreadText(raw->responsesText()));
            if (failed)
                failed();
            return;
        }
        next(ToolChangeRun::restoreLines(state->modes, reportsInches(c)));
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
