/*
 * Turns held directions into jog lines. Presses merge into m_direction and, from rest, call
 * sendNext, which sends one step line or the first increment of a continuous chain. The answer to
 * the last increment and the flow's roomForIncrement call sendNext again, and it works out step,
 * feed and length afresh, so directions pressed or released meanwhile shape the next increment.
 * The two subclasses at the end supply the axis letters and the limits from the controller
 * configuration.
 */
#include "machine/JogVector.h"

#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "core/Format.h"
#include "machine/JogCmdSender.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <memory>

using controller::command::TCommand;

JogVector::JogVector(JogCmdSender *sender, const QStringList &axisNames, QObject *parent)
    : QObject(parent)
    , m_sender(sender)
    , m_axisNames(axisNames)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer]() { return timer->elapsed(); };
    // Room for the next increment of a chain that waits for it.
    if (sender && sender->flow()) {
        connect(sender->flow(), &JogFlow::roomForIncrement, this, [this]() {
            if (isContinuous() && !sendNext())
                m_direction = Vector3D();
        });
    }
}

JogVector::~JogVector() = default;

void JogVector::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

bool JogVector::isAtRest() const
{
    const float x = m_direction[0];
    const float y = m_direction[1];
    const float z = m_direction[2];
    return isZero(std::sqrt(x * x + y * y + z * z));
}

bool JogVector::isContinuous() const
{
    // Both tests are needed: step() is 0 for the FAST kind even at rest.
    return !isAtRest() && isZero(step());
}

int JogVector::movingComponent() const
{
    for (int i = 0; i < 3; ++i) {
        if (!isZero(m_direction[i]))
            return i;
    }
    return -1;
}

// While moving, the result starts from the active feeds and steps and changes just the components
// named in the direction. With X held at feed 1000, a press of Y at 500 gives feeds 1000 and 500,
// and feed() goes on reading X until X is released.
JogParams JogVector::paramsFor(const Vector3D &direction, double step, double feed) const
{
    JogParams params;
    if (!isAtRest()) {
        // The axes already moving keep their own feeds and steps.
        params.feed = m_active.feed;
        params.step = m_active.step;
    }
    for (int i = 0; i < 3; ++i) {
        if (!isZero(direction[i])) {
            params.feed[i] = float(std::abs(feed));
            params.step[i] = float(std::abs(step));
        }
    }
    return params;
}

double JogVector::step() const
{
    switch (m_active.kind) {
    case JogDelegate::ONE_MM:
        return 1.0;
    case JogDelegate::FAST:
        return 0.0;
    case JogDelegate::NORMAL:
        break;
    }
    // At rest the answer is 1 and not 0, so a NORMAL vector without a direction does not pass for
    // a continuous one.
    const int moving = movingComponent();
    return moving < 0 ? 1.0 : double(m_active.step[moving]);
}

double JogVector::feed() const
{
    const int moving = movingComponent();
    if (moving < 0)
        return 0.0;
    const double rate = maxRates()[moving];
    if (m_active.kind == JogDelegate::FAST)
        return rate;
    return std::min(rate, double(m_active.feed[moving]));
}

double JogVector::acceleration() const
{
    const Vector3D rates = accelerations();
    double lowest = 0.0;
    for (int i = 0; i < 3; ++i) {
        // An acceleration of 0 is unknown and is skipped, or it would win as the lowest: X 500
        // with Y unknown gives 500, X 500 with Y 300 gives 300.
        if (isZero(m_direction[i]) || rates[i] <= 0.0f)
            continue;
        lowest = lowest > 0.0 ? std::min(lowest, double(rates[i])) : double(rates[i]);
    }
    return lowest;
}

double JogVector::increment() const
{
    const double s = step();
    if (!isZero(s))
        return s;
    // Feeds are per minute, the flow works in units per second: a feed of 3000 is 50 per second,
    // and an increment of 0.1 s is then 5 long.
    const double speed = feed() / 60.0;
    const JogFlow *flow = m_sender ? m_sender->flow() : nullptr;
    const double seconds = flow ? flow->incrementSeconds(speed, acceleration(), m_rtt) : JogFlow::minIncrementSeconds;
    const double length = speed * seconds;
    qDebug() << "[jog]" << "Continuous step" << length;
    return length;
}

QString JogVector::commandText(Vector6D *move) const
{
    static const QString machineAxes = QStringLiteral("XYZABC");
    const double f = feed();
    const float length = float(increment());
    QString text = QStringLiteral("G21G91");
    const int count = std::min(3, int(m_axisNames.size()));
    for (int i = 0; i < count; ++i) {
        const float delta = length * m_direction[i];
        if (isZero(delta))
            continue;
        const QString word = formatGcodeNumber(double(delta));
        text += m_axisNames.at(i) + word;
        // The move the board makes is the one the line names.
        const int axis = machineAxes.indexOf(m_axisNames.at(i).toUpper());
        // Only single letters are mapped: indexOf finds an empty name at 0, which would count it
        // as X.
        if (move && axis >= 0 && m_axisNames.at(i).size() == 1)
            (*move)[axis] = word.toFloat();
    }
    return text + QStringLiteral("F") + formatGcodeNumber(std::round(f));
}

void JogVector::rttMeasure(bool start)
{
    if (start) {
        m_sentAt = m_clock();
        return;
    }
    const qint64 elapsed = m_sentAt < 0 ? 0 : m_clock() - m_sentAt;
    // The first sample counts in full, later ones by 40 percent: after 50 ms, an answer in 100 ms
    // gives 0.4 * 100 + 0.6 * 50 = 70 ms.
    m_rtt = m_rtt > 0 ? qint64(0.4 * double(elapsed) + 0.6 * double(m_rtt)) : elapsed;
    qDebug() << "[jog]" << "JogVector::rttMeasure" << elapsed << m_rtt;
}

// True also covers having nothing to send yet, at rest or while the flow has no room; false makes
// apply() and the roomForIncrement handler clear the direction.
bool JogVector::sendNext()
{
    if (isAtRest())
        return true;
    // "F0" would be refused by the controller, and a continuous chain of
    // them would run for as long as the key is held.
    if (std::lround(feed()) <= 0) {
        m_sender->reportZeroFeed();
        return false;
    }
    const bool continuous = isZero(step());
    // A continuous increment waits for room in the board's planner: a line
    // left waiting in its receive buffer would run after the cancel.
    if (continuous && !m_sender->flow()->mayQueueIncrement())
        return true;
    TCommand command;
    if (continuous) {
        Vector6D move;
        const QString text = commandText(&move);
        command = m_sender->sendIncrement(text, move);
    } else {
        // A step the machine cannot go is not sent: the press ends at rest.
        Vector6D move;
        const QString text = commandText(&move);
        if (!m_sender->isWithinTravel(move))
            return false;
        command = m_sender->sendJog(text);
    }
    rttMeasure(true);
    const quint64 number = ++m_increment;
    if (command && continuous) {
        connect(command.data(), &controller::command::Command::receivedResponse, this, [this, number](const TCommand &) {
            if (number != m_increment)
                return;
            rttMeasure(false);
            sendNext();
        });
    }
    return true;
}

// A component of 0 leaves the held one alone, and an opposite press replaces it: X at 1 becomes
// -1. While moving, the params are dropped and nothing is sent here; a running chain picks up the
// new direction.
void JogVector::apply(const Vector3D &direction, const JogParams &params)
{
    const bool wasAtRest = isAtRest();
    for (int i = 0; i < 3; ++i) {
        if (!isZero(direction[i]))
            m_direction[i] = direction[i];
    }
    if (!wasAtRest)
        return;
    m_active = params;
    if (!sendNext())
        m_direction = Vector3D();
}

void JogVector::press(const Vector3D &direction, double feed)
{
    if (!isAtRest() && !isZero(step()))
        return;
    if (!m_sender->canJog())
        return;
    const JogParams params = paramsFor(direction, 0.0, feed);
    // Set here because apply() takes the params only from rest; paramsFor() must run first, as it
    // reads the old ones.
    m_active = params;
    apply(direction, params);
}

void JogVector::stepJog(const Vector3D &direction, double step, double feed)
{
    if (!m_sender->canJog())
        return;
    apply(direction, paramsFor(direction, step, feed));
}

void JogVector::pressStored(const Vector3D &direction)
{
    if (!m_sender->canJog())
        return;
    JogParams params;
    params.kind = m_delegate ? m_delegate->jogType() : JogDelegate::NORMAL;
    params.feed = m_stored.feed;
    params.step = m_stored.step;
    apply(direction, params);
}

void JogVector::release(const Vector3D &direction)
{
    // Both are read before the direction is cleared: at rest a NORMAL jog's step() is 1, so a
    // later test would miss the continuous jog and never send the cancel.
    const bool wasAtRest = isAtRest();
    const bool continuous = isZero(step());
    for (int i = 0; i < 3; ++i) {
        if (!isZero(direction[i]))
            m_direction[i] = 0.0f;
    }
    if (wasAtRest)
        return;
    if (continuous && isAtRest()) {
        m_sender->stopJog();
        m_rtt = 0;
    }
}

void JogVector::halt()
{
    // isContinuous() needs the direction, so this test comes before the clearing; the next chain
    // then measures its own round trip.
    if (isContinuous())
        m_rtt = 0;
    m_direction = Vector3D();
}

// The vectors of the jog controller --------------------------------------------

namespace {

Vector6D configMaxRates(JogCmdSender *sender)
{
    controller::Controller *c = sender ? sender->controller() : nullptr;
    controller::config::Config *config = c ? c->config() : nullptr;
    return config ? config->maxRates() : Vector6D();
}

Vector6D configAccelerations(JogCmdSender *sender)
{
    controller::Controller *c = sender ? sender->controller() : nullptr;
    controller::config::Config *config = c ? c->config() : nullptr;
    return config ? config->accelerations() : Vector6D();
}

} // namespace

LinearJogVector::LinearJogVector(JogCmdSender *sender, QObject *parent)
    : JogVector(sender, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, parent)
{
}

Vector3D LinearJogVector::maxRates() const
{
    const Vector6D rates = configMaxRates(sender());
    return Vector3D(rates[0], rates[1], rates[2]);
}

Vector3D LinearJogVector::accelerations() const
{
    const Vector6D rates = configAccelerations(sender());
    return Vector3D(rates[0], rates[1], rates[2]);
}

RotaryJogVector::RotaryJogVector(JogCmdSender *sender, QObject *parent)
    : JogVector(sender, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, parent)
{
}

Vector3D RotaryJogVector::maxRates() const
{
    const Vector6D rates = configMaxRates(sender());
    // The last three of the six machine axes move to components 0 to 2, where the direction and
    // the axis letters expect them.
    return Vector3D(rates[3], rates[4], rates[5]);
}

Vector3D RotaryJogVector::accelerations() const
{
    const Vector6D rates = configAccelerations(sender());
    return Vector3D(rates[3], rates[4], rates[5]);
}
