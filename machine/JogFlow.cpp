#include "machine/JogFlow.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/RealTimeCommand.h"
#include "controller/connection/Connection.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

using controller::command::Command;
using controller::command::TCommand;

namespace {

double lengthOf(const Vector6D &v)
{
    double sum = 0.0;
    for (int i = 0; i < 6; ++i)
        sum += double(v[i]) * double(v[i]);
    return std::sqrt(sum);
}

} // namespace

JogFlow::JogFlow(controller::Controller *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    if (controller && controller->cncStatus())
        connect(controller->cncStatus(), &controller::CncStatus::reportHandled, this, &JogFlow::onReport);
}

JogFlow::~JogFlow() = default;

int JogFlow::linesInFlight() const
{
    return int(std::count_if(m_lines.cbegin(), m_lines.cend(), [](const Line &l) { return !l.command.isNull(); }));
}

bool JogFlow::hasLinesBeforeCancel() const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(),
                       [this](const Line &l) { return !l.command.isNull() && l.generation < m_generation; });
}

void JogFlow::prune()
{
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), [](const Line &l) { return l.command.isNull(); }),
                  m_lines.end());
}

int JogFlow::plannerCapacity() const
{
    controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
    if (!status)
        return 0;
    // An idle board's planner is empty: its free blocks are all it has.
    const int idleFree = status->freePlannerBlocksCount();
    return idleFree > 0 ? idleFree : status->maxPlannerBlocksCount();
}

double JogFlow::queuedBlocks() const
{
    controller::CncStatus *status = m_controller->cncStatus();
    const int free = status->reportedFreePlannerBlocks();
    if (free >= 0)
        return std::max(0, plannerCapacity() - free) + m_answeredSinceReport;
    // No "Bf:": the distance still ahead of the reported position, in
    // increments. A block begun counts whole, as the board counts it, and
    // one the report (to 0.001) shows just ended may not have.
    if (!m_queuedEndKnown || m_lastIncrement <= 0.0)
        return 0.0;
    const double ahead = lengthOf(m_queuedEnd - status->machinePosition());
    return std::ceil((ahead + 0.001) / m_lastIncrement + 1e-3);
}

bool JogFlow::mayQueueIncrement() const
{
    if (m_cancelling || linesInFlight() > 0)
        return false;
    if (!m_controller || !m_controller->cncStatus())
        return false;
    const int room = std::min(maxQueuedIncrements, plannerCapacity());
    return queuedBlocks() < room;
}

double JogFlow::incrementSeconds(double speed, double acceleration, qint64 roundTripMs) const
{
    const double interval = m_controller ? double(m_controller->statusInterval()) / 1000.0 : 0.1;
    const double roundTrip = double(std::max<qint64>(roundTripMs, 0)) / 1000.0;
    // The next report and the next line arrive while this one runs.
    double seconds = 1.5 * (interval + roundTrip);
    // Braking from full speed (v² / 2a, run at v) ends within the increment,
    // also when the cancel takes a round trip to arrive.
    if (acceleration > 0.0 && speed > 0.0)
        seconds = std::max(seconds, 1.25 * speed / (2.0 * acceleration) + roundTrip);
    return std::min(std::max(seconds, minIncrementSeconds), maxIncrementSeconds);
}

void JogFlow::sent(const TCommand &command, bool increment, const Vector6D &move)
{
    if (!command)
        return;
    prune();
    if (increment) {
        controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
        // A chain that starts from rest starts where the board stands.
        if (status && !m_queuedEndKnown) {
            m_queuedEnd = status->machinePosition();
            m_queuedEndKnown = true;
        }
        m_queuedEnd += move;
        m_lastIncrement = lengthOf(move);
    }
    Command *c = command.data();
    m_lines.append(Line{c, m_generation, increment, move});
    connect(c, &Command::receivedResponse, this, [this, c]() { onAnswer(c); });
    connect(c, &Command::done, this, [this, c]() { onGone(c); });
}

void JogFlow::onAnswer(Command *command)
{
    const auto it = std::find_if(m_lines.begin(), m_lines.end(), [command](const Line &l) { return l.command == command; });
    if (it == m_lines.end())
        return;
    const Line line = *it;
    m_lines.erase(it);
    const bool planned = command->isOk();
    if (planned)
        ++m_answeredSinceReport;
    else if (line.increment)
        m_queuedEnd -= line.move;
    if (planned && m_cancelling && line.generation < m_generation) {
        // Written before the cancel and planned only now: the cancel may
        // have found it still waiting for planner room.
        qDebug() << "[jog]" << "A jog line was planned after the cancel; cancelling again";
        writeCancel();
        m_cancelAgain = true;
    }
}

void JogFlow::onGone(Command *command)
{
    // A line dropped unanswered (a reset, a closed link) is no longer on its way.
    const auto it = std::find_if(m_lines.begin(), m_lines.end(), [command](const Line &l) { return l.command == command; });
    if (it == m_lines.end())
        return;
    m_lines.erase(it);
    m_queuedEndKnown = false;
}

void JogFlow::cancelled()
{
    ++m_generation;
    m_cancelling = true;
    m_cancelAgain = false;
    m_queuedEndKnown = false;
}

void JogFlow::writeCancel()
{
    controller::connection::Connection *link = m_controller ? m_controller->connection() : nullptr;
    if (link)
        link->sendRealTime(realtime::JogCancel);
}

void JogFlow::onReport()
{
    // Every answer read so far came before this report, so the report counts its line.
    m_answeredSinceReport = 0;
    prune();
    controller::CncStatus *status = m_controller->cncStatus();
    // A board at rest with no line on its way has nothing queued.
    if (!status->isJog() && m_lines.isEmpty())
        m_queuedEndKnown = false;
    if (m_cancelling) {
        if (!status->isJog() && !hasLinesBeforeCancel()) {
            m_cancelling = false;
            m_cancelAgain = false;
            qDebug() << "[jog]" << "Jog cancel complete";
            emit roomForIncrement();
        } else if (m_cancelAgain && status->isJog()) {
            writeCancel();
        }
        return;
    }
    if (mayQueueIncrement())
        emit roomForIncrement();
}
