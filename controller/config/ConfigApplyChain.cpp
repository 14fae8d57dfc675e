/*
 * Sends a list of setting lines to the controller one at a time, reads the configuration back and
 * hands a report to a callback. A chain first queues for the board; once it has the hold, sendNext
 * and onAnswer alternate until no line is left, then readBack leads through onRead to finish. A
 * lost session or a missing answer skips the read: giveUpLines sorts what is left into the report
 * and finish follows at once. Every path ends in finish, which sets m_done, the flag the other
 * steps test first, and later deletes the chain.
 */
#include "controller/config/ConfigApplyChain.h"

#include "controller/BoardOwner.h"
#include "controller/Controller.h"
#include "controller/ControllerSession.h"
#include "controller/command/Command.h"
#include "controller/config/ConfigTypes.h"
#include "controller/config/SettingLine.h"
#include "core/Postable.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <memory>

namespace {

// Chains alive, counted from constructor to destructor, so one still waiting for the board or for
// its finishing call is included.
int s_running = 0;

// Keys outside the enumeration have no type to compare by, so their texts must match exactly: "1"
// and "1.0" differ there.
bool sameValue(int key, const QString &a, const QString &b)
{
    using namespace controller::config;
    if (!isKey(key))
        return a == b;
    return valueType(key) == ValueType::Decimal ? equalDoubles(a, b) : equalInts(a, b);
}

} // namespace

// On false, key and value are left untouched.
bool ConfigApplyChain::settingOf(const QString &line, int *key, QString *value)
{
    const auto setting = controller::config::parseSettingLine(line, controller::config::SettingValue::MayBeEmpty);
    if (!setting || setting->key < 0)
        return false;
    *key = setting->key;
    *value = setting->value;
    return true;
}

// Confirmed lines are not listed, so a chain in which all went well gives an empty text.
QString ConfigApplyChain::Report::text() const
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("ConfigApplyChain", text); };
    QStringList lines;
    if (linkLost)
        lines << tr("The connection to the controller was lost.");
    for (const QString &line : refused)
        lines << tr("Refused: %1").arg(line);
    for (const QString &line : unconfirmed)
        lines << tr("Sent, not confirmed: %1").arg(line);
    for (const QString &line : unsent)
        lines << tr("Not sent: %1").arg(line);
    for (const QString &line : differing)
        lines << tr("Read back differently: %1").arg(line);
    if (timedOut)
        lines << tr("The controller did not answer in time.");
    // onSessionGone and onNoAnswer set readFailed too; this general line appears only when neither
    // of them has already named the reason.
    if (readFailed && !linkLost && !timedOut)
        lines << tr("The configuration could not be read back.");
    return lines.join(QLatin1Char('\n'));
}

// Without a controller or session this returns null and finished is never called. Otherwise the
// chain deletes itself after the finishing call.
ConfigApplyChain *ConfigApplyChain::start(controller::Controller *controller, const QStringList &lines, int intervalMs,
                                          Finished finished, int replyTimeoutMs)
{
    controller::ControllerSession *session = controller ? controller->session() : nullptr;
    if (!session)
        return nullptr;
    return new ConfigApplyChain(controller, session, lines, intervalMs, std::move(finished), replyTimeoutMs);
}

ConfigApplyChain::ConfigApplyChain(controller::Controller *controller, controller::ControllerSession *session,
                                   const QStringList &lines, int intervalMs, Finished finished, int replyTimeoutMs)
    : m_controller(controller)
    , m_session(session)
    , m_lines(lines)
    , m_interval(std::max(0, intervalMs))
    , m_finished(std::move(finished))
    , m_replyTimer(new QTimer(this))
{
    ++s_running;
    // A line that never gets its answer would hold the chain, and the
    // dialog's buttons, for good.
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setInterval(std::max(1, replyTimeoutMs));
    connect(m_replyTimer, &QTimer::timeout, this, &ConfigApplyChain::onNoAnswer);
    connect(session, &QObject::destroyed, this, &ConfigApplyChain::onSessionGone);
    // Its turn comes once no other sequence holds the board; a reset or a
    // lost link drops the wait, as it ends the session.
    controller::BoardOwner *owner = controller->boardOwner();
    // A dropped wait ends like a lost session: no line is current yet, so the whole list is
    // reported as unsent.
    owner->queue(
        tr("the settings chain"), this, [this](controller::BoardHold *hold) { begin(hold); },
        [this](const QString &) { onSessionGone(); });
}

ConfigApplyChain::~ConfigApplyChain()
{
    --s_running;
    if (controller::BoardHold *hold = m_hold.data())
        hold->release();
}

void ConfigApplyChain::begin(controller::BoardHold *hold)
{
    m_hold = hold;
    m_started = true;
    // The hold ends with the session (a reset, a lost link).
    connect(hold, &controller::BoardHold::released, this, [this]() {
        // finish sets m_done before it releases the hold, so the chain's own release is not taken
        // for a lost session.
        if (!m_done)
            onSessionGone();
    });
    // With nothing to send the chain is a plain read, and onRead has no confirmed lines to
    // compare.
    if (m_lines.isEmpty()) {
        qDebug() << "commandsApplyChain: Need to read config.";
        postToObject(this, [this]() { readBack(); });
        return;
    }
    m_lastSent.start();
    // The first line too waits for the interval.
    postToObjectDelayed(this, m_interval, [this]() { sendNext(); });
}

int ConfigApplyChain::running()
{
    return s_running;
}

void ConfigApplyChain::sendNext()
{
    if (m_done)
        return;
    if (!m_session) {
        onSessionGone();
        return;
    }
    // takeFirst needs a non-empty list. begin and onAnswer check that before they schedule this
    // call, and giveUpLines, which empties the list, is followed by finish, so m_done stops the
    // call above.
    m_current = m_lines.takeFirst();
    qDebug() << "Send command to console: " << m_current;
    m_lastSent.restart();
    // In the hold's context: the chain's lines go while it holds the board.
    const controller::command::TCommand command =
        m_hold ? m_controller->send(m_current, m_hold->context()) : controller::command::TCommand();
    m_currentCommand = command;
    m_replyTimer->start();
    // No command, or one refused on the spot, is settled here as a refused line instead of waiting
    // for the timer; the chain then goes on with the next line.
    if (!command || command->isRefused()) {
        onAnswer(false, command ? command->refusal() : QString());
        return;
    }
    connect(command.data(), &controller::command::Command::receivedResponse, this,
            [this](const controller::command::TCommand &answered) {
                onAnswer(answered->isOk(), answered->responses().isEmpty() ? QString() : answered->responses().last());
            });
}

void ConfigApplyChain::onAnswer(bool ok, const QString &answer)
{
    // m_current is empty between lines, so a second answer to a settled line changes nothing.
    if (m_done || m_current.isEmpty())
        return;
    m_replyTimer->stop();
    m_currentCommand.reset();
    ++m_report.sent;
    if (ok)
        m_report.confirmed << m_current;
    else
        m_report.refused << QStringLiteral("%1 (%2)").arg(m_current, answer);
    m_current.clear();
    if (m_lines.isEmpty()) {
        readBack();
        return;
    }
    // The interval runs from send to send, not from the answer. With 200 ms, an answer after 50 ms
    // leaves a wait of 150; one after 300 ms gives -100, raised to 0.
    const qint64 wait = std::max<qint64>(0, m_interval - m_lastSent.elapsed());
    postToObjectDelayed(this, int(wait), [this]() { sendNext(); });
}

void ConfigApplyChain::readBack()
{
    if (m_done)
        return;
    if (!m_session) {
        onSessionGone();
        return;
    }
    // If the chain is deleted before the read ends, the callback finds null here and does nothing.
    QPointer<ConfigApplyChain> self(this);
    // The read is the chain's own: it goes while the chain holds the board.
    controller::BoardOwner::Acting acting(m_hold.data());
    m_controller->readConfig(
        [self](controller::config::Config *read) {
            if (self)
                self->onRead(read);
        },
        this);
}

void ConfigApplyChain::onRead(controller::config::Config *read)
{
    if (m_done)
        return;
    if (!read) {
        m_report.readFailed = true;
    } else {
        for (const QString &line : qAsConst(m_report.confirmed)) {
            int key = 0;
            QString value;
            if (!settingOf(line, &key, &value) || !read->contains(key))
                continue;
            const QString held = read->values().value(key);
            // For "$110=5000" with 4000 held, the entry reads "$110: sent 5000, the controller
            // holds 4000". The two texts go into one arg call, so a "%3" inside the first is not
            // replaced by the second.
            if (!sameValue(key, value, held))
                m_report.differing << tr("$%1: sent %2, the controller holds %3").arg(key).arg(value, held);
        }
    }
    finish(read);
}

// One loss can arrive here by several ways, such as the destroyed session and the released hold;
// the first one writes the report.
void ConfigApplyChain::onSessionGone()
{
    if (m_done)
        return;
    m_report.linkLost = true;
    m_report.readFailed = true;
    giveUpLines();
    finish(nullptr);
}

void ConfigApplyChain::giveUpLines()
{
    if (!m_current.isEmpty()) {
        // A line already sent may have reached the board, so it counts as unconfirmed, not unsent.
        // With A answered, B sent and C waiting, A stays confirmed, B is unconfirmed and C unsent.
        if (m_currentCommand && m_currentCommand->isSent())
            m_report.unconfirmed << m_current;
        else
            m_report.unsent << m_current;
    }
    m_current.clear();
    m_currentCommand.reset();
    m_report.unsent << m_lines;
    m_lines.clear();
}

void ConfigApplyChain::onNoAnswer()
{
    if (m_done || m_current.isEmpty())
        return;
    m_report.timedOut = true;
    m_report.readFailed = true;
    giveUpLines();
    // Given up on the link too: a storing line no answer comes for would
    // hold every later line.
    if (controller::BoardHold *hold = m_hold.data())
        hold->withdrawLines();
    // This comes after the withdrawal because finish releases the hold.
    finish(nullptr);
}

void ConfigApplyChain::finish(controller::config::Config *read)
{
    // Set before the release below, whose signal leads back into this object.
    m_done = true;
    m_replyTimer->stop();
    // The read's configuration lives on until the controller's next read; a
    // copy keeps it for the finishing function on the next turn.
    std::shared_ptr<controller::config::Config> copy;
    if (read) {
        copy.reset(read->clone());
        // clone gives the copy the parent of the original; left in place, both that parent and the
        // shared pointer would delete it.
        copy->setParent(nullptr);
    }
    Finished finished = std::move(m_finished);
    const Report report = m_report;
    // The next sequence goes on its way first: a message box the finishing
    // function shows must not hold it.
    if (controller::BoardHold *hold = m_hold.data())
        hold->release();
    postToObject(this, [this, finished, report, copy]() {
        // The configuration passed is null after a failed read and otherwise lives only as long as
        // this lambda, so a finishing function that wants to keep it must copy it.
        if (finished)
            finished(report, copy.get());
        deleteLater();
    });
}
