#include "execution/ToolChangeRun.h"

#include "controller/CncParserState.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/ExecutorAborter.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/SharedPtrDelayedDelete.h"
#include "core/UserInterface.h"
#include "execution/ModalFrame.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "program/GcodeLineLexer.h"

#include <QCoreApplication>
#include <QRegularExpression>

using controller::command::Command;
using controller::command::TCommand;

const QString ToolChangeRun::changeErrorDetail = QStringLiteral("toolChange");

ToolChangeRun::ToolChangeRun(controller::command::TCommandContext owner)
    : ProgramExecutor(std::move(owner))
{
    // Each step reads what the one before it left: the parser state before
    // the change, the change after every line before it has completed.
    setWaitForCompletion(true);
}

ProgramExecutor::SPtr ToolChangeRun::frameBoundChange(const ProgramExecutor::SPtr &change, const QString &line,
                                                      const ProgramExecutor::SPtr &owner)
{
    if (!change)
        return {};
    auto frame = SharedPtrDelayedDelete::create<ToolChangeRun>(owner);
    frame->setChange(change);
    frame->setFollowingWords(wordsAfterChange(line));
    return frame;
}

QString ToolChangeRun::wordsAfterChange(const QString &line)
{
    static const QRegularExpression changeWords(QStringLiteral("N\\d+|T\\d+|M0*6(?![\\d.])"));
    QString rest = line;
    rest.remove(changeWords);
    return rest.simplified();
}

bool ToolChangeRun::mayChangeSpindle(const QString &line)
{
    // An axis word, or an output switched on or off (M62 .. M65).
    static const QRegularExpression moves(
        QStringLiteral("(?<![A-Z])[XYZABCUVW]\\s*[-+.0-9]|(?<![A-Z0-9.])M0*6[2-5](?![0-9.])"));
    return moves.match(stripComments(line).toUpper()).hasMatch();
}

std::optional<ToolChangeRun::ModalState> ToolChangeRun::parseModalState(const QString &answer)
{
    static const QRegularExpression modes(QStringLiteral("\\[GC:([^\\]]*)\\]"));
    const QRegularExpressionMatch m = modes.match(answer);
    if (!m.hasMatch())
        return std::nullopt;
    ModalState state;
    const QStringList words = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (word == QLatin1String("G20") || word == QLatin1String("G21"))
            state.units = word;
        else if (word == QLatin1String("G90") || word == QLatin1String("G91"))
            state.distance = word;
        else if (word == QLatin1String("G93") || word == QLatin1String("G94"))
            state.inverseTime = word == QLatin1String("G93");
        else if (word == QLatin1String("G0") || word == QLatin1String("G1") || word == QLatin1String("G2")
                 || word == QLatin1String("G3") || word == QLatin1String("G80") || word.startsWith(QLatin1String("G38.")))
            state.motion = word;
        else if (word.startsWith(QLatin1Char('F')))
            state.feed = word.midRef(1).toDouble();
    }
    if (state.units.isEmpty() || state.distance.isEmpty() || state.motion.isEmpty())
        return std::nullopt;
    return state;
}

QStringList ToolChangeRun::restoreLines(const ModalState &state, bool reportInches)
{
    const bool feedKnown = !state.inverseTime && state.feed > 0;
    QString motion = state.motion;
    const bool linearWithFeed = motion == QLatin1String("G1") && (feedKnown || state.inverseTime);
    if (motion != QLatin1String("G0") && motion != QLatin1String("G80") && !linearWithFeed)
        motion = QStringLiteral("G80");
    const QString modes = state.units + state.distance;
    // Inverse time last and on its own: a motion word in a G93 block needs a
    // feed word of its own. Before it, G1 takes the feed the change left.
    if (state.inverseTime)
        return {motion, modes + QStringLiteral("G93")};
    if (!feedKnown)
        return {modes + motion};
    // The feed word is read in the units of its own block.
    const QString feedUnits = reportInches ? QStringLiteral("G20") : QStringLiteral("G21");
    const QString feed =
        motion + QStringLiteral("F")
        + formatGcodeNumber(state.feed, reportInches ? GcodeUnits::Inches : GcodeUnits::Millimetres);
    if (feedUnits == state.units)
        return {modes + feed};
    return {feedUnits + feed, modes};
}

void ToolChangeRun::readReportUnits()
{
    // Nothing of the run is under way meanwhile: it holds itself.
    m_readingUnits = true;
    m_hold = sharedExecutor();
    const auto resume = [this]() {
        m_readingUnits = false;
        const ProgramExecutor::SPtr hold = std::move(m_hold);
        m_hold.reset();
        if (isActive())
            postNextStep();
    };
    modal_frame::withReportUnits(
        m_controller, this,
        [this, resume](bool inches) {
            m_reportInches = inches;
            resume();
        },
        [this, resume](const QString &reason) {
            qWarning().noquote() << "[tool change]" << reason;
            if (isActive())
                fail(error::CommandCheckCategory::reportUnitsUnknownCode);
            resume();
        });
}

ScriptVars *ToolChangeRun::scriptVars() const
{
    return m_vars;
}

TCommand ToolChangeRun::makeCommand(const QString &text)
{
    return SharedPtrDelayedDelete::create<Command>(text, sharedFromThis());
}

void ToolChangeRun::doStart(ExecutionContext *context)
{
    auto *controllerContext = qobject_cast<ControllerExecutionContext *>(context);
    m_controller = controllerContext ? controllerContext->controller() : nullptr;
    m_vars = ProgramExecutionContext::heldBy<ScriptVars>(context);
    // A stop of the program from now on stops the spindle for a change too.
    if (ExecutorAborter *aborter = programAborter(); aborter && changesTool())
        aborter->setFramedLines({QStringLiteral("M5")}, {});
    ProgramExecutor::doStart(context);
}

TCommand ToolChangeRun::nextCommand()
{
    switch (m_stage) {
    case Stage::Confirm: {
        if (m_question)
            return {};
        ScriptVars *vars = scriptVars();
        if (changesTool() && vars && !vars->isToolKnown()) {
            askForTool(vars);
            return {};
        }
        m_stage = Stage::ReadState;
        return nextCommand();
    }
    case Stage::ReadState: {
        if (m_readingUnits)
            return {};
        // The feed given back is in the report units.
        if (!m_reportInches) {
            m_reportInches = modal_frame::reportsInches(m_controller);
            if (!m_reportInches) {
                readReportUnits();
                return {};
            }
        }
        m_stage = Stage::Metric;
        const TCommand query = makeCommand(QStringLiteral("$G"));
        connect(query.data(), &Command::receivedResponse, this, [this](const TCommand &answered) {
            m_parserState = answered->responsesText();
            // The board's state as the change meets it, for the change's
            // macros too ($.gc.cs names the system a work zero goes to): no
            // other "$G" is read while a run streams, and the one before the
            // run does not know the program's own system words.
            if (controller::CncParserState *model = m_controller ? m_controller->cncParserState() : nullptr)
                model->parseParserState(m_parserState);
        });
        return query;
    }
    case Stage::Metric: {
        const std::optional<ModalState> state = parseModalState(m_parserState);
        if (!state) {
            qWarning().noquote() << "[tool change] No units, distance or motion mode in the parser state:"
                                 << m_parserState;
            fail(error::CommandCheckCategory::parserStateUnknownCode);
            return {};
        }
        m_restore = restoreLines(*state, m_reportInches.value_or(false));
        m_tail = m_restore;
        if (!m_followingWords.isEmpty())
            m_tail << m_followingWords;
        m_restoreOwed = true;
        if (ExecutorAborter *aborter = programAborter())
            aborter->setFramedLines(changesTool() ? QStringList{QStringLiteral("M5")} : QStringList(), m_restore);
        m_stage = Stage::Change;
        return makeCommand(state->inverseTime ? QStringLiteral("G21G94") : QStringLiteral("G21"));
    }
    case Stage::Change:
        m_stage = Stage::Restore;
        return startChange();
    case Stage::Restore:
        if (m_changeFailed || m_tail.isEmpty()) {
            m_stage = Stage::Done;
            // Given back (or owed by the failure's own path): a stop from
            // now on has nothing of the frame's to send.
            if (!m_changeFailed) {
                m_restoreOwed = false;
                if (ExecutorAborter *aborter = programAborter())
                    aborter->setFramedLines({}, {});
            }
            return {};
        }
        return makeCommand(m_tail.takeFirst());
    case Stage::Done:
        break;
    }
    return {};
}

error::Error ToolChangeRun::describeError(const error::Error &error) const
{
    error::Error described = error;
    if (changesTool())
        described.setDetail(changeErrorDetail, true);
    return described;
}

void ToolChangeRun::fail(int code)
{
    error::Error error = error::CommandCheckCategory::error(code);
    if (changesTool())
        error.setDetail(changeErrorDetail, true);
    setError(error);
}

void ToolChangeRun::askForTool(ScriptVars *vars)
{
    AUserInterface *ui = AUserInterface::instance();
    if (!ui) {
        fail(error::CommandCheckCategory::toolUnknownCode);
        return;
    }
    const int guess = vars->currentTool();
    const QString question = guess > 0
        ? QCoreApplication::translate("ToolChangeRun", "Is tool %1 in the spindle?").arg(guess)
        : QCoreApplication::translate("ToolChangeRun", "Is the spindle empty?");
    const QString text =
        QCoreApplication::translate("ToolChangeRun",
                                    "The program does not know which tool is in the spindle: a tool change was cut "
                                    "off, or it has not met this board before.")
        + QStringLiteral("\n\n") + question + QStringLiteral("\n\n")
        + QCoreApplication::translate("ToolChangeRun",
                                      "Yes runs the tool change with that as the tool in the spindle. No stops "
                                      "here without moving; then set the tool in the spindle with the tool change "
                                      "panel's button.");
    // Yes moves the machine: asked as every such question is (No the
    // default, Escape and closing say No, a key held from before never
    // answers).
    m_question = ui->askBeforeMotion(this, ADialog::Question,
                                     QCoreApplication::translate("ToolChangeRun", "Tool change"), text,
                                     {ADialog::Yes, ADialog::No});
    m_hold = sharedExecutor();
    connect(m_question.data(), &ADialog::finished, this, [this, guess](ADialog::Action action) {
        m_question.clear();
        // Released at the end of this call: the step posted below holds the run.
        const ProgramExecutor::SPtr hold = std::move(m_hold);
        m_hold.reset();
        if (!isActive())
            return;
        if (action == ADialog::Yes) {
            if (ScriptVars *vars = scriptVars())
                vars->setToolState(guess, true);
            m_stage = Stage::ReadState;
        } else {
            fail(error::CommandCheckCategory::toolUnknownCode);
        }
        postNextStep();
    });
}

TCommand ToolChangeRun::startChange()
{
    const ProgramExecutor::SPtr change = std::move(m_pendingChange);
    m_pendingChange.reset();
    if (!change)
        return nextCommand();
    m_change = change;
    ScriptVars *vars = scriptVars();
    if (changesTool() && vars) {
        if (m_kind == Kind::ToolChange && vars->isToolRequested())
            m_silentTool = vars->newTool();
        vars->beginChange();
        m_bracketOpen = true;
    }
    // Nothing of this run is under way while the change runs: it holds
    // itself until the change is done. The change's commands are announced
    // as ours, and its error becomes ours (marked as a change's).
    m_hold = sharedExecutor();
    ProgramExecutor *inner = change.data();
    connect(inner, &ProgramExecutor::cmdCreated, this, [this](const TCommand &command) {
        followChangeCommand(command);
        emit cmdCreated(command);
    });
    connect(inner->executableSignals(), &ExecutableSignals::errorOccurred, this, [this, inner]() {
        error::Error error = inner->error();
        if (changesTool())
            error.setDetail(changeErrorDetail, true);
        setError(error);
    });
    connect(inner->executableSignals(), &ExecutableSignals::done, this, [this, inner]() { onChangeDone(inner); });
    change->start(context());
    return {};
}

void ToolChangeRun::followChangeCommand(const TCommand &command)
{
    ScriptVars *vars = scriptVars();
    if (!command || !vars || !m_bracketOpen)
        return;
    const QString text = command->text();
    if (mayChangeSpindle(text))
        vars->noteChangeMoved();
    // The tool it put in, once the board took the line: "T0" after a drop.
    const std::pair<int, bool> tool = selectedToolNumber(stripComments(text).toUpper());
    if (!tool.second)
        return;
    connect(command.data(), &Command::done, this, [this, line = command.data(), tool]() {
        if (m_bracketOpen && line->isOk() && m_vars)
            m_vars->reportChangedTool(tool.first);
    });
}

void ToolChangeRun::onChangeDone(ProgramExecutor *inner)
{
    // A change that stopped the program, or failed, is not followed.
    m_changeFailed = inner->isAborted() || inner->error().isError();
    m_change.clear();
    endBracket(!m_changeFailed);
    if (m_changeFailed && !isAborted() && !programAborter())
        sendAfterFailure();
    // The next step, posted here, holds the run from now on.
    postNextStep();
    const ProgramExecutor::SPtr hold = std::move(m_hold);
    m_hold.reset();
}

void ToolChangeRun::endBracket(bool completed)
{
    if (!m_bracketOpen)
        return;
    m_bracketOpen = false;
    if (ScriptVars *vars = scriptVars())
        vars->endChange(completed, m_silentTool);
}

ExecutorAborter *ToolChangeRun::programAborter() const
{
    if (ExecutorAborter *own = aborter())
        return own;
    for (controller::command::TCommandContext c = owner(); c; c = c->owner()) {
        if (auto *executor = qobject_cast<ProgramExecutor *>(c.data()); executor && executor->aborter())
            return executor->aborter();
    }
    return nullptr;
}

QStringList ToolChangeRun::stopLines() const
{
    QStringList lines;
    if (changesTool())
        lines << QStringLiteral("M5");
    return lines + m_restore;
}

void ToolChangeRun::sendAfterFailure()
{
    if (!m_restoreOwed)
        return;
    m_restoreOwed = false;
    if (!m_controller)
        return;
    // This run takes no more commands: the lines go in a context of their
    // own, still the lines of the sequence that holds the board for it.
    const auto context = SharedPtrDelayedDelete::create<controller::command::CommandContext>();
    context->setBoardHold(sequenceHold());
    for (const QString &line : stopLines())
        m_controller->send(line, context);
}

bool ToolChangeRun::canSendNext() const
{
    return ProgramExecutor::canSendNext() && m_change.isNull() && !m_question && !m_readingUnits;
}

void ToolChangeRun::doAbort(bool immediate)
{
    ProgramExecutor::doAbort(immediate);
    m_pendingChange.reset();
    delete m_question.data();
    if (ProgramExecutor::SPtr change = m_change.toStrongRef())
        change->abort(immediate);
    endBracket(false);
    // A graceful stop of the program sends the frame's lines once the
    // machine is at rest; any other stop leaves them to the frame.
    if (immediate || !programAborter())
        sendAfterFailure();
    // A change still running holds the run until its end; a question does not.
    if (m_change.isNull()) {
        const ProgramExecutor::SPtr hold = std::move(m_hold);
        m_hold.reset();
    }
}
