#include "controller/BoardOwner.h"

#include "controller/CncStatus.h"
#include "controller/command/Command.h"
#include "controller/command/StoringLine.h"
#include "core/UserInterface.h"
#include "core/Postable.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <utility>

namespace controller {

namespace {
const char kTag[] = "[owner]";
} // namespace

// Hold -----------------------------------------------------------------------

BoardHold::BoardHold(BoardOwner *owner, const QString &name, BoardHold *enclosing)
    : QObject(owner)
    , m_owner(owner)
    , m_name(name)
    , m_enclosing(enclosing)
    , m_context(SharedPtrDelayedDelete::create<command::CommandContext>())
{
    m_context->setBoardHold(this);
}

BoardHold::~BoardHold() = default;

bool BoardHold::isOnTop() const
{
    return !m_released && m_owner && m_owner->top() == this;
}

bool BoardHold::encloses(const BoardHold *other) const
{
    for (const BoardHold *h = other; h; h = h->m_enclosing.data()) {
        if (h == this)
            return true;
    }
    return false;
}

void BoardHold::release()
{
    end(QString());
}

void BoardHold::end(const QString &reason)
{
    if (m_released)
        return;
    // The holds taken within it end with it, in one step: theirs is the
    // board only while this one holds it.
    QList<BoardHold *> ending;
    if (m_owner) {
        for (const QPointer<BoardHold> &h : qAsConst(m_owner->m_holds)) {
            if (h && h != this && !h->m_released && encloses(h))
                ending.append(h);
        }
    }
    ending.append(this);
    if (m_owner)
        m_owner->endHolds(ending, reason);
    else
        BoardOwner::announceEnded(ending, reason);
}

void BoardHold::whenOnTop(QObject *guard, std::function<void()> function)
{
    if (m_released || !function)
        return;
    if (isOnTop()) {
        function();
        return;
    }
    m_onTop.append({guard, std::move(function)});
}

void BoardHold::addLine(command::Command *command)
{
    if (m_lines.size() >= m_pruneAt) {
        dropFinishedLines();
        m_pruneAt = std::max(minPruneLines, 2 * m_lines.size());
    }
    m_lines.append(command);
    // Until the hold is to end with its lines, their answers change
    // nothing: a run's lines cost no connection of their own.
    if (m_releaseWhenDone)
        followLine(command);
}

void BoardHold::followLine(command::Command *command)
{
    QPointer<BoardHold> self(this);
    const auto check = [self]() {
        if (self)
            QMetaObject::invokeMethod(self.data(), &BoardHold::checkDone, Qt::QueuedConnection);
    };
    connect(command, &command::Command::receivedResponse, this, check);
    connect(command, &command::Command::withdrawn, this, check);
    connect(command, &command::Command::done, this, check);
}

void BoardHold::stop()
{
    if (m_released || !m_stop)
        return;
    const std::function<void()> stop = std::exchange(m_stop, {});
    qDebug().noquote() << kTag << m_name << "stopped by the operator";
    stop();
}

void BoardHold::withdrawLines()
{
    if (m_owner)
        emit m_owner->linesWithdrawn(this);
}

void BoardHold::releaseWhenDone()
{
    if (!m_releaseWhenDone) {
        m_releaseWhenDone = true;
        for (const QPointer<command::Command> &line : qAsConst(m_lines)) {
            if (line && !line->isOk() && !line->isError() && !line->isWithdrawn())
                followLine(line.data());
        }
    }
    checkDone();
}

void BoardHold::checkDone()
{
    if (!m_releaseWhenDone || m_released)
        return;
    dropFinishedLines();
    if (!m_lines.isEmpty()) {
        watchIdle();
        return;
    }
    if (m_idleTimer)
        m_idleTimer->stop();
    if (!isOnTop()) {
        // A hold within it has the board: this one ends after it.
        QPointer<BoardHold> self(this);
        whenOnTop(this, [self]() {
            if (self)
                self->checkDone();
        });
        return;
    }
    release();
}

void BoardHold::dropFinishedLines()
{
    const auto finished = [](const QPointer<command::Command> &line) {
        return !line || line->isOk() || line->isError() || line->isWithdrawn();
    };
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), finished), m_lines.end());
}

void BoardHold::watchIdle()
{
    CncStatus *status = m_owner ? m_owner->status() : nullptr;
    if (!status || !m_owner || m_owner->idleAnswerTimeout() <= 0)
        return;
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &QTimer::timeout, this, &BoardHold::onIdleTimeout);
        // Only the time the board stands idle counts: a board that moves
        // may take long for a line.
        connect(status, &CncStatus::statusChanged, this, [this, status]() {
            if (m_released || m_lines.isEmpty())
                return;
            if (!status->isIdle())
                m_idleTimer->stop();
            else if (!m_idleTimer->isActive())
                m_idleTimer->start();
        });
    }
    m_idleTimer->setInterval(m_owner->idleAnswerTimeout());
    if (status->isIdle() && !m_idleTimer->isActive())
        m_idleTimer->start();
}

void BoardHold::onIdleTimeout()
{
    if (m_released || m_lines.isEmpty())
        return;
    const command::Command *line = m_lines.first().data();
    const QString text = QCoreApplication::translate("BoardOwner",
                                                     "The controller did not answer \"%1\" while it stood idle; %2 "
                                                     "was given up.")
                             .arg(line ? command::Command::elided(line->text()) : QString(), m_name);
    qWarning().noquote() << kTag << text;
    if (AUserInterface *ui = AUserInterface::instance())
        ui->createDialog(ui, ADialog::Warning, QString(), text, {ADialog::Ok});
    m_lines.clear();
    // Given up on the link too: nothing after it waits for its answer.
    withdrawLines();
    end(text);
}

// Owner ----------------------------------------------------------------------

BoardOwner::BoardOwner(QObject *parent)
    : QObject(parent)
{
}

BoardOwner::~BoardOwner()
{
    m_waiting.clear();
    for (const QPointer<BoardHold> &hold : qAsConst(m_holds)) {
        if (hold)
            hold->m_owner = nullptr;
    }
}

BoardHold *BoardOwner::makeHold(const QString &name, BoardHold *enclosing)
{
    auto *hold = new BoardHold(this, name, enclosing);
    m_holds.append(hold);
    qDebug().noquote() << kTag << name << "holds the controller" << (enclosing ? QStringLiteral("within ") + enclosing->name() : QString());
    emit changed();
    return hold;
}

void BoardOwner::setStatus(CncStatus *status)
{
    m_status = status;
    m_statusAlive = status;
}

BoardHold *BoardOwner::stoppable() const
{
    BoardHold *outer = m_holds.isEmpty() ? nullptr : m_holds.first().data();
    return outer && outer->isStoppable() ? outer : nullptr;
}

BoardHold *BoardOwner::acting() const
{
    if (!m_acting || QThread::currentThread()->loopLevel() != m_actingLevel)
        return nullptr;
    return m_acting.data();
}

bool BoardOwner::mayStart() const
{
    BoardHold *current = top();
    if (!current)
        return m_waiting.isEmpty();
    BoardHold *actor = acting();
    return actor && actor == current;
}

QString BoardOwner::refusal(const command::Command &command) const
{
    if (command.isBoundToSequence() && (!holdOf(command) || holdOf(command)->isReleased()))
        return tr("the sequence it belongs to has ended");
    return busyReason();
}

QString BoardOwner::busyReason() const
{
    if (mayStart())
        return QString();
    if (BoardHold *current = top())
        return tr("%1 holds the controller").arg(current->name());
    return tr("%1 waits for the controller").arg(m_waiting.first().name);
}

BoardHold *BoardOwner::take(const QString &name, QString *reason)
{
    if (!mayStart()) {
        if (reason)
            *reason = busyReason();
        return nullptr;
    }
    return makeHold(name, top());
}

void BoardOwner::queue(const QString &name, QObject *guard, std::function<void(BoardHold *)> start,
                       std::function<void(const QString &)> dropped)
{
    if (mayStart()) {
        BoardHold *hold = makeHold(name, top());
        Acting acting(hold);
        start(hold);
        return;
    }
    qDebug().noquote() << kTag << name << "waits for the controller:" << busyReason();
    m_waiting.append({name, guard, guard != nullptr, std::move(start), std::move(dropped)});
    emit changed();
}

void BoardOwner::endHolds(const QList<BoardHold *> &ending, const QString &reason)
{
    // Every hold is ended before anyone hears of it: a callback that runs
    // for one finds the others ended too, and nothing of theirs goes.
    for (BoardHold *hold : ending) {
        hold->m_released = true;
        hold->m_onTop.clear();
        if (hold->m_idleTimer)
            hold->m_idleTimer->stop();
        m_holds.removeAll(hold);
        if (m_acting == hold)
            m_acting = nullptr;
    }
    // Holds gone without an end (their owner's children deleted) leave too.
    m_holds.removeAll(nullptr);
    QList<QPointer<BoardHold>> guarded;
    for (BoardHold *hold : ending)
        guarded.append(hold);
    emit changed();
    // Innermost first, each once.
    for (int i = guarded.size() - 1; i >= 0; --i) {
        if (BoardHold *hold = guarded.at(i).data()) {
            qDebug().noquote() << kTag << hold->m_name
                               << (reason.isEmpty() ? QStringLiteral("ends") : QStringLiteral("ends: ") + reason);
            emit hold->released(reason);
            hold->deleteLater();
        }
    }
    resumeTop();
}

void BoardOwner::announceEnded(const QList<BoardHold *> &ending, const QString &reason)
{
    QList<QPointer<BoardHold>> guarded;
    for (BoardHold *hold : ending) {
        hold->m_released = true;
        hold->m_onTop.clear();
        guarded.append(hold);
    }
    for (int i = guarded.size() - 1; i >= 0; --i) {
        if (BoardHold *hold = guarded.at(i).data()) {
            emit hold->released(reason);
            hold->deleteLater();
        }
    }
}

void BoardOwner::resumeTop()
{
    // The hold now on top goes on: its waiting lines (the send queue follows
    // changed()) and its steps that waited for the board to come back.
    if (BoardHold *current = top()) {
        QList<BoardHold::Waiter> waiters = std::move(current->m_onTop);
        current->m_onTop.clear();
        for (BoardHold::Waiter &w : waiters) {
            if (current->isReleased())
                break;
            if (!w.guard)
                continue;
            if (!current->isOnTop()) {
                current->m_onTop.append(std::move(w));
                continue;
            }
            w.function();
        }
        return;
    }
    // A free board: the next sequence that waits takes it, on a later turn,
    // once the one that ended has left the code that released it.
    postStartWaiting();
}

void BoardOwner::postStartWaiting()
{
    if (m_startPosted || m_waiting.isEmpty())
        return;
    m_startPosted = true;
    postToObject(this, [this]() {
        m_startPosted = false;
        startWaiting();
    });
}

void BoardOwner::startWaiting()
{
    while (!top() && !m_waiting.isEmpty()) {
        Waiting next = m_waiting.takeFirst();
        if (next.hasGuard && !next.guard)
            continue;
        BoardHold *hold = makeHold(next.name, nullptr);
        Acting acting(hold);
        next.start(hold);
    }
    emit changed();
}

void BoardOwner::bind(command::Command &command) const
{
    if (command.isBoundToHold())
        return;
    QObject *hold = command.context() ? command.context()->sequenceHold() : nullptr;
    if (!hold)
        hold = acting();
    command.bindToHold(hold);
    if (auto *h = qobject_cast<BoardHold *>(hold); h && !h->isReleased())
        h->addLine(&command);
}

bool BoardOwner::isQuery(const QByteArray &data)
{
    return command::isQueryLine(data);
}

BoardHold *BoardOwner::holdOf(const command::Command &command)
{
    return qobject_cast<BoardHold *>(command.boardHold());
}

BoardOwner::Admission BoardOwner::admission(const command::Command &command) const
{
    // Real-time bytes and byte commands act at once and are never held.
    if (!command.data().endsWith('\r'))
        return Admission::Go;
    // The line of a sequence that has ended goes nowhere: what it held of
    // the board is gone.
    if (command.isBoundToSequence() && (!holdOf(command) || holdOf(command)->isReleased()))
        return Admission::Refuse;
    BoardHold *current = top();
    if (!current)
        return Admission::Go;
    BoardHold *hold = holdOf(command);
    if (hold == current)
        return Admission::Go;
    // A hold that another one was taken within gets the board back later.
    if (hold && hold->encloses(current))
        return Admission::Wait;
    // A query changes nothing on the board: whoever asks it, it goes, and a
    // sequence whose step reads the state is not left waiting for itself.
    if (isQuery(command.data()))
        return Admission::Go;
    return Admission::Refuse;
}

void BoardOwner::releaseAll(const QString &reason)
{
    QList<Waiting> waiting = std::move(m_waiting);
    m_waiting.clear();
    QList<BoardHold *> ending;
    for (const QPointer<BoardHold> &hold : qAsConst(m_holds)) {
        if (hold && !hold->m_released)
            ending.append(hold);
    }
    if (!ending.isEmpty())
        endHolds(ending, reason);
    m_holds.clear();
    for (Waiting &w : waiting) {
        if (w.dropped && (!w.hasGuard || w.guard))
            w.dropped(reason);
    }
    emit changed();
}

// Acting ---------------------------------------------------------------------

BoardOwner::Acting::Acting(BoardHold *hold)
    : m_owner(hold ? hold->m_owner : nullptr)
{
    if (m_owner) {
        m_previous = m_owner->m_acting;
        m_previousLevel = m_owner->m_actingLevel;
        m_owner->m_acting = hold;
        m_owner->m_actingLevel = QThread::currentThread()->loopLevel();
    }
}

BoardOwner::Acting::~Acting()
{
    if (m_owner) {
        m_owner->m_acting = m_previous;
        m_owner->m_actingLevel = m_previousLevel;
    }
}

} // namespace controller
