#include "execution/ToolChangeRun.h"

#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QRegularExpression>

using controller::command::Command;
using controller::command::TCommand;

ToolChangeRun::ToolChangeRun(controller::command::TCommandContext owner)
    : ProgramExecutor(std::move(owner))
{
    // Each step reads what the one before it left: the parser state before
    // the change, the change after every line before it has completed.
    setWaitForCompletion(true);
}

QString ToolChangeRun::wordsAfterChange(const QString &line)
{
    static const QRegularExpression changeWords(QStringLiteral("N\\d+|T\\d+|M0*6(?![\\d.])"));
    QString rest = line;
    rest.remove(changeWords);
    return rest.simplified();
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

bool ToolChangeRun::reportsInches() const
{
    auto *context = qobject_cast<ControllerExecutionContext *>(this->context());
    controller::Controller *c = context ? context->controller() : nullptr;
    controller::config::Config *config = c ? c->config() : nullptr;
    return config && config->intValueOr(controller::config::ConfigKeys::REPORT_INCHES, 0) != 0;
}

TCommand ToolChangeRun::makeCommand(const QString &text)
{
    return SharedPtrDelayedDelete::create<Command>(text, sharedFromThis());
}

TCommand ToolChangeRun::nextCommand()
{
    switch (m_stage) {
    case Stage::ReadState: {
        m_stage = Stage::Metric;
        const TCommand query = makeCommand(QStringLiteral("$G"));
        connect(query.data(), &Command::receivedResponse, this,
                [this](const TCommand &answered) { m_parserState = answered->responsesText(); });
        return query;
    }
    case Stage::Metric: {
        const std::optional<ModalState> state = parseModalState(m_parserState);
        if (!state) {
            qWarning().noquote() << "[tool change] No units, distance or motion mode in the parser state:"
                                 << m_parserState;
            setError(error::CommandCheckCategory::error(error::CommandCheckCategory::parserStateUnknownCode));
            return {};
        }
        m_tail = restoreLines(*state, reportsInches());
        if (!m_followingWords.isEmpty())
            m_tail << m_followingWords;
        m_stage = Stage::Change;
        return makeCommand(state->inverseTime ? QStringLiteral("G21G94") : QStringLiteral("G21"));
    }
    case Stage::Change:
        m_stage = Stage::Restore;
        return startChange();
    case Stage::Restore:
        if (m_changeFailed || m_tail.isEmpty()) {
            m_stage = Stage::Done;
            return {};
        }
        return makeCommand(m_tail.takeFirst());
    case Stage::Done:
        break;
    }
    return {};
}

TCommand ToolChangeRun::startChange()
{
    const ProgramExecutor::SPtr change = std::move(m_pendingChange);
    m_pendingChange.reset();
    if (!change) {
        m_stage = Stage::Done;
        return {};
    }
    m_change = change;
    // Nothing of this run is under way while the change runs: it holds
    // itself until the change is done.
    m_holdDuringChange = sharedExecutor();
    followNested(change);
    ProgramExecutor *inner = change.data();
    connect(inner->executableSignals(), &ExecutableSignals::done, this, [this, inner]() {
        // A change that stopped the program, or failed, is not followed.
        m_changeFailed = inner->isAborted() || inner->error().isError();
        m_change.clear();
        // The next step, posted by followNested, holds the run from here.
        const ProgramExecutor::SPtr hold = std::move(m_holdDuringChange);
        m_holdDuringChange.reset();
    });
    change->start(context());
    return {};
}

bool ToolChangeRun::canSendNext() const
{
    return ProgramExecutor::canSendNext() && m_change.isNull();
}

void ToolChangeRun::doAbort(bool immediate)
{
    ProgramExecutor::doAbort(immediate);
    m_pendingChange.reset();
    if (ProgramExecutor::SPtr change = m_change.toStrongRef())
        change->abort(immediate);
}
