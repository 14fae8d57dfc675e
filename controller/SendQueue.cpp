#include "controller/SendQueue.h"

#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/SequenceTag.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <memory>

namespace controller {

using command::Command;
using command::CommandContext;
using command::TCommand;
using sequence_tag::wireLength;

namespace {
// A tagged line without its tag. Nearly every answer is a plain "ok": that
// one is a shared text, not a copy of its own for every line.
QString untagged(const QString &line)
{
    static const QString ok = QStringLiteral("ok");
    if (line.size() == ok.size() + sequence_tag::length && line.startsWith(ok))
        return ok;
    return line.chopped(sequence_tag::length);
}
} // namespace

SendQueue::SendQueue(CncStatus *status, QObject *parent)
    : QObject(parent)
    , Postable(this)
    , m_progress(new CommandProgress(this))
    , m_status(status)
    , m_prefixes{QStringLiteral("ok"), QStringLiteral("error:")}
{
    if (m_status)
        connect(m_status, &CncStatus::maxBufferSizeChanged, this, &SendQueue::updateBufferSize);
    connect(m_progress, &CommandProgress::commandChanged, events(), &QueueEvents::activeCommandChanged);
    setClock(nullptr);
}

SendQueue::~SendQueue()
{
    // Taken out first: a command released here may make its client call back.
    QList<TCommand> sent;
    QList<TCommand> pending;
    // What gathered on its way to the link still goes.
    endBatch();
    sent.swap(m_sent);
    pending.swap(m_pending);
}

bool SendQueue::send(const TCommand &command)
{
    if (!command || command->text().isEmpty() || !m_blockers.isEmpty())
        return false;
    if (m_admission && !m_admission(*command))
        return false;
    if (command->isRefused()) {
        qWarning().noquote() << "[queue]" << command->refusal();
        return false;
    }
    const bool host = !m_status || m_status->isHostControl();
    const bool pendant = m_status && m_status->isMpgControl();
    if (!host && !pendant) {
        qWarning() << "[queue]" << "Unknown app mode, ignore command [" << command->text() << "]!";
        removeCommands(true, nullptr);
        return false;
    }
    if (pendant && command->text() != QLatin1String("$MPG=0") && command->text() != QLatin1String("$BT"))
        return false;
    if (wireLength(command->data()) > m_window) {
        qWarning().noquote() << "[queue]" << refusal(*command);
        return false;
    }
    if (!m_stoppedRuns.isEmpty() && stoppedRunOf(command->context().data())) {
        qDebug().noquote() << "[queue]" << QStringLiteral("Not sent: \"%1\".").arg(Command::elided(command->text()))
                           << runStop(command->context().data()).reason;
        return false;
    }
    BoardOwner::Admission admission = BoardOwner::Admission::Go;
    if (m_owner) {
        m_owner->bind(*command);
        admission = m_owner->admission(*command);
        if (admission == BoardOwner::Admission::Refuse) {
            qWarning().noquote() << "[queue]"
                                 << QStringLiteral("Not sent: \"%1\": %2.")
                                        .arg(Command::elided(command->text()), m_owner->refusal(*command));
            return false;
        }
    }
    // Only lines that go now pass the queue's own: the others wait for the
    // board, and the lines behind them may go first.
    if (admission == BoardOwner::Admission::Go && !hasPendingToGo() && mayHandOn(*command))
        write(command);
    else
        m_pending.append(command);
    return true;
}

void SendQueue::setOwner(BoardOwner *owner)
{
    if (m_owner)
        disconnect(m_owner, nullptr, this, nullptr);
    m_owner = owner;
    // The board passes to another sequence: its waiting lines go now.
    if (m_owner) {
        connect(m_owner, &BoardOwner::changed, this, &SendQueue::postSendPending);
        connect(m_owner, &BoardOwner::linesWithdrawn, this, &SendQueue::removeHoldLines);
    }
}

bool SendQueue::hasPendingToGo() const
{
    if (!m_owner)
        return !m_pending.isEmpty();
    for (const TCommand &command : m_pending) {
        if (m_owner->admission(*command) != BoardOwner::Admission::Wait)
            return true;
    }
    return false;
}

QString SendQueue::refusal(const Command &command) const
{
    if (command.isRefused())
        return command.refusal();
    const int length = wireLength(command.data());
    if (length <= m_window)
        return QString();
    return tr("Command \"%1\" refused: %2 bytes with its sequence tag, but the controller's receive buffer "
              "takes at most %3.")
        .arg(Command::elided(command.text()))
        .arg(length)
        .arg(m_window);
}

ISendQueue::RunStop SendQueue::runStop(const CommandContext *context) const
{
    const StoppedRun *stopped = m_stoppedRuns.isEmpty() ? nullptr : stoppedRunOf(context);
    if (!stopped)
        return {};
    RunStop stop;
    stop.reason = tr("Nothing more of the run is sent: the controller refused its line \"%1\" (%2).")
                      .arg(Command::elided(stopped->refusedLine), stopped->answer);
    const Command *refused = stopped->refused.data();
    stop.answered = !refused || refused->isOk() || refused->isError();
    return stop;
}

int SendQueue::lineNumber(const Command *command) const
{
    return command ? command->handOnNumber() : -1;
}

TCommand SendQueue::handedOn(int number) const
{
    return number < 0 ? TCommand() : m_handedOn.value(number);
}

void SendQueue::appendSent(const TCommand &command)
{
    m_sent.append(command);
    m_sentBytes += wireLength(command->data());
}

void SendQueue::takenFromSent(const Command &command)
{
    m_sentBytes -= wireLength(command.data());
}

bool SendQueue::fits(const Command &command) const
{
    // The link's flow holds the lines after a storing line, and tags the
    // lines as it writes them: here only the bytes count.
    const int inFlight = m_sentBytes;
    const int limit = m_window + handOnLimit();
    // A command accepted under a larger window than the present one goes
    // alone: the controller has shown that its buffer holds it.
    return inFlight + wireLength(command.data()) <= limit || inFlight == 0;
}

bool SendQueue::waitsForLowMark(const Command &command) const
{
    return m_refillWait && ofRefillSequence(command);
}

bool SendQueue::ofRefillSequence(const Command &command) const
{
    // A byte command is no line of a batch: it goes as soon as it fits.
    if (!command.data().endsWith('\r'))
        return false;
    const BoardHold *hold = BoardOwner::holdOf(command);
    if (m_refillHasHold)
        return hold && hold == m_refillHold.data();
    return !hold;
}

bool SendQueue::mayHandOn(const Command &command)
{
    if (m_refillWait) {
        if (m_refillHasHold && (!m_refillHold || m_refillHold->isReleased())) {
            // The sequence that filled the queue has ended.
            m_refillWait = false;
        } else if (waitsForLowMark(command)) {
            if (m_sentBytes > handOnLowMark())
                return false;
            m_refillWait = false;
            beginBatch();
        }
    }
    if (fits(command))
        return true;
    // Full: this sequence's lines wait for the low mark, and what it
    // gathered goes to the link now.
    if (command.data().endsWith('\r')) {
        const BoardHold *hold = BoardOwner::holdOf(command);
        m_refillWait = true;
        m_refillHasHold = hold != nullptr;
        m_refillHold = hold;
    }
    endBatch();
    return false;
}

void SendQueue::beginBatch()
{
    if (m_batching)
        return;
    m_batching = true;
    m_batchLines = 0;
    m_batchChecked = 0;
    m_batchIdleTurns = 0;
    emit holdHandOns(true);
    // The sequence's steps come a turn after another: the batch gathers as
    // long as each turn brings lines, and no longer.
    post([this]() { checkBatch(); });
}

void SendQueue::checkBatch()
{
    if (!m_batching)
        return;
    if (m_batchLines == m_batchChecked) {
        // A step that brought nothing (its lines all dropped) may be
        // followed by one that does; two turns without are the end.
        if (++m_batchIdleTurns >= 2) {
            endBatch();
            return;
        }
    } else {
        m_batchIdleTurns = 0;
    }
    m_batchChecked = m_batchLines;
    post([this]() { checkBatch(); });
}

void SendQueue::endBatch()
{
    if (!m_batching)
        return;
    m_batching = false;
    emit holdHandOns(false);
}

int SendQueue::handOnLowMark() const
{
    return m_window + handOnLimit() / 2;
}

void SendQueue::setClock(std::function<qint64()> clock)
{
    if (!clock) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        clock = [steady]() { return steady->elapsed(); };
    }
    m_clock = std::move(clock);
    m_rateBucket = m_clock() / rateBucketMs;
    std::fill(std::begin(m_rateCounts), std::end(m_rateCounts), 0);
    m_rateTotal = 0;
}

void SendQueue::advanceRate() const
{
    const qint64 bucket = m_clock() / rateBucketMs;
    if (bucket - m_rateBucket >= rateBuckets) {
        std::fill(std::begin(m_rateCounts), std::end(m_rateCounts), 0);
        m_rateTotal = 0;
    } else {
        while (m_rateBucket < bucket) {
            ++m_rateBucket;
            qint64 &count = m_rateCounts[m_rateBucket % rateBuckets];
            m_rateTotal -= count;
            count = 0;
        }
    }
    m_rateBucket = std::max(m_rateBucket, bucket);
}

void SendQueue::countAnswered(int bytes)
{
    advanceRate();
    m_rateCounts[m_rateBucket % rateBuckets] += bytes;
    m_rateTotal += bytes;
}

int SendQueue::answerRate() const
{
    advanceRate();
    return int(m_rateTotal * 1000 / (rateBucketMs * rateBuckets));
}

int SendQueue::handOnLimit() const
{
    // What the board took lately, not what it might take: a board that
    // takes more shows it within a second, as the lines go.
    const qint64 measured = qint64(answerRate()) * m_lookAheadMs / 1000;
    return int(std::clamp<qint64>(measured, m_lookAhead, std::max(m_lookAhead, maxLookAheadBytes)));
}

void SendQueue::write(const TCommand &command)
{
    Command *c = command.data();
    // Its time-out and its release come through writtenTimedOut and
    // writtenReleased.
    c->setWriter(this, this);
    appendSent(command);
    emit commandHandedOn(command);
    if (!c->data().endsWith('\r')) {
        // A byte command: no line, no tag; it goes as it is.
        emit actualSend(c->data());
        c->markSent();
        emit events()->commandSent(command);
        return;
    }
    if (m_batching) {
        // Another sender's line does not wait for the batch to be complete.
        if (!ofRefillSequence(*c)) {
            endBatch();
        } else if (++m_batchLines % maxBatchLines == 0) {
            // A long batch goes in parts: the link never waits for all of
            // a refill that a busy thread makes over many turns.
            emit holdHandOns(false);
            emit holdHandOns(true);
        }
    }
    const int number = m_nextHandOn;
    m_nextHandOn = m_nextHandOn == INT_MAX ? 0 : m_nextHandOn + 1;
    m_handedOn.insert(number, command);
    c->setHandOnNumber(number);
    // Sent once the link wrote it (takeWritten): until then it may still be
    // taken back, and the board knows nothing of it.
    emit handOn(c->data(), number);
}

void SendQueue::writtenTimedOut(const TCommand &timedOut)
{
    // Nobody waits for its answer any more: it holds the others no
    // longer. A late answer may still come: the link's flow keeps the
    // tag of a line it wrote till then.
    const int number = lineNumber(timedOut.data());
    if (number >= 0)
        emit withdrawFromLink({number}, false, true);
    const bool removed = removeSent(timedOut);
    timedOut->markWithdrawn();
    if (removed)
        postSendPending();
}

void SendQueue::writtenReleased(Command &command)
{
    postSendPendingIfRoom();
    const int number = command.handOnNumber();
    if (number < 0)
        return;
    command.setHandOnNumber(-1);
    m_handedOn.remove(number);
    const bool withdrawn = m_withdrawnLive.remove(number);
    if (withdrawn || command.isSent() || m_goneLines.size() >= maxGoneLines)
        return;
    CommandProgress::Properties properties = CommandProgress::trackedProperties(command);
    if (!properties.isEmpty())
        m_goneLines.insert(number, {std::move(properties), command.text()});
}

bool SendQueue::waitsForRoom() const
{
    if (!m_refillWait)
        return false;
    for (const TCommand &command : m_pending) {
        const BoardOwner::Admission admission =
            m_owner ? m_owner->admission(*command) : BoardOwner::Admission::Go;
        if (admission == BoardOwner::Admission::Wait)
            continue;
        return admission == BoardOwner::Admission::Go && waitsForLowMark(*command)
            && m_sentBytes > handOnLowMark();
    }
    return false;
}

void SendQueue::postSendPendingIfRoom()
{
    // Between the marks an answer frees room that nothing may take yet: a
    // call for each answer would find nothing to do.
    if (!waitsForRoom())
        postSendPending();
}

void SendQueue::postSendPending()
{
    if (m_sendPosted)
        return;
    m_sendPosted = true;
    post([this]() { sendPending(); });
}

void SendQueue::sendPending()
{
    m_sendPosted = false;
    // Released once the list is consistent again, at the end of this call.
    QList<TCommand> refused;
    for (int i = 0; i < m_pending.size();) {
        const TCommand command = m_pending.at(i);
        const BoardOwner::Admission admission =
            m_owner ? m_owner->admission(*command) : BoardOwner::Admission::Go;
        if (admission == BoardOwner::Admission::Wait) {
            ++i;
            continue;
        }
        if (admission == BoardOwner::Admission::Refuse) {
            // Taken before the board was held by another sequence: it never
            // goes between that sequence's lines.
            qWarning().noquote() << "[queue]"
                                 << QStringLiteral("Not sent: \"%1\": %2.")
                                        .arg(Command::elided(command->text()), m_owner->refusal(*command));
            refused.append(m_pending.takeAt(i));
            continue;
        }
        // The lines that go keep their order: none passes one that does not fit.
        if (!mayHandOn(*command))
            break;
        m_pending.removeAt(i);
        write(command);
        command->markHandedOn();
    }
    for (const TCommand &command : qAsConst(refused))
        command->markWithdrawn();
}

bool SendQueue::removeSent(const TCommand &command)
{
    const int i = m_sent.indexOf(command);
    if (i < 0)
        return false;
    // The caller holds the command, so it is not released inside the list.
    m_sent.removeAt(i);
    takenFromSent(*command);
    return true;
}

void SendQueue::takeWritten(const QVector<int> &numbers)
{
    for (int number : numbers) {
        // Also a command taken back meanwhile that still lives: the board
        // has it all the same.
        const TCommand command = handedOn(number);
        if (!command) {
            const auto gone = m_goneLines.find(number);
            if (gone != m_goneLines.end()) {
                m_progress->addSentProperties(std::move(gone->properties), number, gone->text);
                m_goneLines.erase(gone);
            }
            continue;
        }
        m_progress->addSentCommand(command, number);
        command->markSent();
        emit events()->commandSent(command);
    }
}

bool SendQueue::handleLinkLine(const QString &line, int number)
{
    if (m_progress->handleRunLine(line, number))
        return true;
    // Untagged, or a tag of no line the link wrote: not the queue's.
    if (number < 0 || sequence_tag::numberOfReceived(line) < 0)
        return false;
    // The link's flow stops its lines on every error answer to a line it
    // wrote; once this one is handled (its run has failed and taken its
    // lines back) they may go on, whoever the line belonged to.
    postResume(line, number);
    return handleTagged(untagged(line), number, handedOn(number));
}

bool SendQueue::handleTagged(const QString &reply, int number, const TCommand &command)
{
    if (!command) {
        // The answer to a command the host let go of after the link wrote
        // it: the controller read it all the same; nobody waits for it.
        qDebug().noquote() << "[queue]" << "Answer to a command no longer waited for:" << reply;
        return true;
    }
    if (isCompletion(reply)) {
        const bool error = reply.startsWith(QLatin1String("error:"));
        // Stopped before anyone hears of the answer: a listener may write
        // the next line right away.
        if (error && m_sent.contains(command)) {
            if (CommandContext *run = runOf(*command))
                stopRun(command, reply, run);
        }
        // Written and answered: no longer the link's to give back.
        m_withdrawing.remove(number);
        if (error)
            withdrawBehind(command);
        command->addResponse(reply);
        const bool removed = removeSent(command);
        // What the board takes is what the look-ahead follows.
        if (removed) {
            countAnswered(wireLength(command->data()));
            postSendPendingIfRoom();
        }
        return true;
    }
    command->appendResponse(reply);
    return true;
}

void SendQueue::lineRead(const QString &line, int number)
{
    if (!line.startsWith(QLatin1String("error:")) || m_sent.isEmpty())
        return;
    if (sequence_tag::numberOfReceived(line) < 0)
        return;
    const TCommand command = handedOn(number);
    if (!command || !m_sent.contains(command))
        return;
    if (CommandContext *run = runOf(*command))
        stopRun(command, untagged(line), run);
}

CommandContext *SendQueue::runOf(const Command &command)
{
    CommandContext *run = nullptr;
    for (CommandContext *c = command.context().data(); c && c->endsAtFirstError(); c = c->owner().data())
        run = c;
    return run;
}

bool SendQueue::isStopped(const CommandContext *run) const
{
    for (const StoppedRun &stopped : m_stoppedRuns) {
        if (stopped.run && stopped.run.data() == run)
            return true;
    }
    return false;
}

const SendQueue::StoppedRun *SendQueue::stoppedRunOf(const CommandContext *context) const
{
    for (const CommandContext *c = context; c; c = c->owner().data()) {
        for (const StoppedRun &stopped : m_stoppedRuns) {
            if (stopped.run && stopped.run.data() == c)
                return &stopped;
        }
    }
    return nullptr;
}

void SendQueue::removeStopped(const CommandContext *run)
{
    for (int i = 0; i < m_stoppedRuns.size();) {
        const StoppedRun &stopped = m_stoppedRuns.at(i);
        if (!stopped.run || !run || stopped.run.data() == run)
            m_stoppedRuns.removeAt(i);
        else
            ++i;
    }
}

void SendQueue::stopRun(const TCommand &refused, const QString &answer, CommandContext *run)
{
    if (isStopped(run))
        return;
    // Runs gone since are forgotten here.
    for (int i = m_stoppedRuns.size() - 1; i >= 0; --i) {
        if (!m_stoppedRuns.at(i).run)
            m_stoppedRuns.removeAt(i);
    }
    m_stoppedRuns.append({run, refused.data(), refused->text(), answer});
    // Written after it: in the controller's buffer, the controller's to run.
    // A line handed on is on the wire only if the link's flow had written it
    // when the answer came (noteLinesInFlight); the others it still held are
    // taken back.
    QStringList inBuffer;
    bool after = false;
    for (const TCommand &c : qAsConst(m_sent)) {
        if (c == refused)
            after = true;
        else if (after && c->belongsTo(run) && m_inFlightAtError.contains(lineNumber(c.data())))
            inBuffer << c->text();
    }
    refused->setLinesInBuffer(inBuffer);
    // Released once the list is consistent again, at the end of this call.
    QList<TCommand> dropped;
    for (int i = 0; i < m_pending.size();) {
        if (m_pending.at(i)->belongsTo(run))
            dropped.append(m_pending.takeAt(i));
        else
            ++i;
    }
    for (const TCommand &command : qAsConst(dropped))
        command->markWithdrawn();
    if (!dropped.isEmpty())
        postSendPending();
    qDebug().noquote() << "[queue]"
                       << QStringLiteral("\"%1\" refused: %2 line(s) of its run in the controller's buffer, %3 not sent")
                              .arg(Command::elided(refused->text()))
                              .arg(inBuffer.size())
                              .arg(dropped.size());
}

void SendQueue::noteLinesInFlight(const QVector<int> &numbers)
{
    m_inFlightAtError = QSet<int>(numbers.cbegin(), numbers.cend());
}

void SendQueue::postResume(const QString &reply, int number)
{
    if (!reply.startsWith(QLatin1String("error:")))
        return;
    QPointer<SendQueue> self(this);
    post([self, number]() {
        if (self)
            emit self->resumeOnLink(number);
    });
}

void SendQueue::takeForgotten(const QVector<int> &numbers)
{
    bool freed = false;
    QList<TCommand> dropped;
    for (int number : numbers) {
        for (int i = 0; i < m_sent.size(); ++i) {
            if (lineNumber(m_sent.at(i).data()) != number)
                continue;
            // Released once the list is consistent again, at the end of this
            // call; the link keeps the tag held till no late answer can come.
            dropped.append(m_sent.takeAt(i));
            takenFromSent(*dropped.last());
            m_withdrawing.remove(number);
            freed = true;
            break;
        }
    }
    if (!dropped.isEmpty()) {
        QStringList texts;
        for (const TCommand &command : qAsConst(dropped)) {
            texts << Command::elided(command->text());
            command->markWithdrawn();
        }
        qDebug().noquote() << "[queue]" << "The controller emptied its buffer; not answered:"
                           << texts.join(QStringLiteral(", "));
    }
    if (freed)
        postSendPending();
}

void SendQueue::withdrawBehind(const TCommand &failed)
{
    // The run that sent the line fails: what it handed on behind the line
    // and the link has not written must not reach the board. The link stops
    // its lines on the error answer, so nothing more went out meanwhile.
    // A line of no run (the console, the controller's own queries) stops
    // nothing: what others sent behind it still goes.
    const CommandContext *run = runOf(*failed);
    if (!run)
        return;
    QVector<int> behind;
    bool after = false;
    for (const TCommand &command : qAsConst(m_sent)) {
        if (command == failed) {
            after = true;
            continue;
        }
        if (after && command->belongsTo(run)) {
            const int number = lineNumber(command.data());
            if (number >= 0)
                behind.append(number);
        }
    }
    if (!behind.isEmpty()) {
        for (int number : qAsConst(behind))
            m_withdrawing.insert(number);
        emit withdrawFromLink(behind, false, false);
    }
}

void SendQueue::takeWithdrawn(const QVector<int> &numbers)
{
    // A line handed on and still held by the queue never reached the
    // board: it leaves the queue unanswered. Only a line this queue asked
    // back: a report that comes after the queue forgot the number must not
    // take a newer line.
    QSet<int> unsent;
    for (int number : numbers) {
        m_goneLines.remove(number);
        if (m_handedOn.contains(number))
            m_withdrawnLive.insert(number);
        if (m_withdrawing.remove(number))
            unsent.insert(number);
    }
    if (unsent.isEmpty())
        return;
    QList<TCommand> dropped;
    for (int i = 0; i < m_sent.size();) {
        if (!unsent.contains(lineNumber(m_sent.at(i).data()))) {
            ++i;
            continue;
        }
        dropped.append(m_sent.takeAt(i));
        takenFromSent(*dropped.last());
    }
    for (const TCommand &command : qAsConst(dropped))
        command->markWithdrawn();
    if (!dropped.isEmpty())
        postSendPending();
}

bool SendQueue::isCompletion(const QString &reply) const
{
    for (const QString &prefix : m_prefixes) {
        if (reply.startsWith(prefix))
            return true;
    }
    return false;
}

void SendQueue::removeCommands(bool alsoSent, const CommandContext *context)
{
    // The run's own stop has begun: its lines (the stop's) go again.
    removeStopped(context);
    if (!context) {
        removeWhere(alsoSent, true, [](const Command &) { return true; });
        return;
    }
    removeWhere(alsoSent, false, [context](const Command &command) { return command.belongsTo(context); });
}

void SendQueue::removeHoldLines(const BoardHold *hold)
{
    if (!hold)
        return;
    const CommandContext *context = hold->context().data();
    removeWhere(true, false, [hold, context](const Command &command) {
        const BoardHold *of = BoardOwner::holdOf(command);
        return (of && hold->encloses(of)) || (context && command.belongsTo(context));
    });
}

void SendQueue::removeWhere(bool alsoSent, bool everything, const std::function<bool(const Command &)> &matches)
{
    // The dropped commands are released only when the lists are consistent
    // again, at the end of this call.
    QList<TCommand> dropped;
    bool sentDropped = false;
    const auto take = [&](QList<TCommand> &list) {
        bool any = false;
        for (int i = 0; i < list.size();) {
            if (matches(*list.at(i))) {
                dropped.append(list.takeAt(i));
                any = true;
            } else {
                ++i;
            }
        }
        return any;
    };
    take(m_pending);
    if (alsoSent)
        sentDropped = take(m_sent);
    m_sentBytes = 0;
    for (const TCommand &command : qAsConst(m_sent))
        m_sentBytes += wireLength(command->data());
    // Every line handed on goes back to the link's flow, which drops those
    // it has not written; those written are given up on it, which counts
    // them until the board is past them.
    QVector<int> numbers;
    for (const TCommand &command : qAsConst(dropped)) {
        if (command->isOk() || command->isError())
            continue;
        const int number = lineNumber(command.data());
        if (number >= 0)
            numbers.append(number);
    }
    // The link's flow may not have written them yet: those it drops come
    // back through takeWithdrawn. Without the written ones, the lines
    // handed on that the flow still holds are unsent all the same: they go
    // too, and those it wrote stay awaited.
    if (!numbers.isEmpty() || (everything && alsoSent))
        emit withdrawFromLink(numbers, everything && alsoSent, true);
    if (!alsoSent) {
        QVector<int> unwritten;
        for (const TCommand &command : qAsConst(m_sent)) {
            const int number = lineNumber(command.data());
            if (number >= 0 && matches(*command) && !command->isSent()) {
                unwritten.append(number);
                m_withdrawing.insert(number);
            }
        }
        if (!unwritten.isEmpty())
            emit withdrawFromLink(unwritten, false, false);
    }
    for (const TCommand &command : qAsConst(dropped))
        command->markWithdrawn();
    if (sentDropped)
        postSendPending();
}

int SendQueue::bytesInFlight() const
{
    return m_sentBytes;
}

int SendQueue::pendingCount(const CommandContext *context) const
{
    if (!context)
        return m_pending.size();
    int count = 0;
    for (const TCommand &command : m_pending) {
        if (command->context().data() == context)
            ++count;
    }
    return count;
}

void SendQueue::dump() const
{
    qDebug() << "[queue]" << "SendQueue::dump() start";
    qDebug() << "[queue]" << "Sent command count: " << sentCount();
    for (const TCommand &command : m_sent)
        qDebug() << "[queue]" << "Cmd: " << command->debugString();
    qDebug() << "[queue]" << "Commands in queue: " << pendingCount();
    for (const TCommand &command : m_pending)
        qDebug() << "[queue]" << "Cmd: " << command->debugString();
    qDebug() << "[queue]" << "SendQueue::dump() end";
}

void SendQueue::forgetAbandoned()
{
    m_withdrawing.clear();
    emit forgetOnLink();
}

void SendQueue::setBlocked(bool blocked, bool clearAll, int key)
{
    if (blocked)
        m_blockers.insert(key);
    else
        m_blockers.remove(key);
    if (clearAll)
        removeCommands(true, nullptr);
}

std::function<void()> SendQueue::scopedUnblock(int key)
{
    const bool wasBlocked = m_blockers.contains(key);
    m_blockers.remove(key);
    QPointer<SendQueue> self(this);
    return [self, key, wasBlocked]() {
        if (self)
            self->setBlocked(wasBlocked, false, key);
    };
}

void SendQueue::updateBufferSize()
{
    if (!m_status || !m_status->isValid())
        m_window = defaultWindow;
    else
        m_window = qMax(m_window, int(double(m_status->maxBufferSize()) * 0.75));
    qDebug() << "[queue]" << "SendQueue::updateBufferSize" << m_window;
    emit windowChanged(m_window);
    postSendPending();
}

} // namespace controller
