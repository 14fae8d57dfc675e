/*
 * Turns operator requests, sent commands and controller reports into one tool speed and one
 * working flag. A new speed, whether from the panel or from an S word, goes through applySpeed,
 * which only stores it. The timer later compares it with the controller's speed and sends the
 * difference through syncSpeed. Reports come back through onCncToolSpeedChanged and setWorking, so
 * the state shown follows the board and not the request. createControlledTool replaces the tool
 * object that all of this works on, which is why the last reported speed is kept outside it.
 */
#include "machine/ToolControl.h"

#include "controller/BoardOwner.h"
#include "controller/ControllerAccessors.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ISendQueue.h"
#include "controller/config/Config.h"
#include "controller/connection/Connection.h"
#include "core/FuzzyCompare.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/IMainExecutor.h"
#include "execution/ModalFrame.h"
#include "execution/ScriptVars.h"
#include "machine/ConfigReads.h"
#include "machine/ControlledTool.h"
#include "machine/IControlFunctions.h"
#include "machine/IExecutiveNodeManager.h"
#include "machine/IJogController.h"
#include "program/GcodeLineLexer.h"
#include "settings/MainSettings.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr int defaultSyncIntervalMs = 500;
constexpr int spindleStopToggle = 0x9E;
constexpr int stopByte = 0x19;

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// The pattern skips leading zeros and takes whole digits: "S0500" gives 500 and "S0" still gives
// 0. The one context made here lives as long as the object, and its identity marks the sync's own
// lines.
ToolControl::ToolControl(QObject *parent)
    : IToolControl(parent)
    , m_speedWord(QStringLiteral("[Ss]0*(\\d+)"))
    , m_syncTimer(new QTimer(this))
    , m_context(SharedPtrDelayedDelete::create<controller::command::CommandContext>())
{
    m_syncTimer->setInterval(defaultSyncIntervalMs);
}

ToolControl::~ToolControl() = default;

// Zero or a negative number selects manual ticks. A positive interval does not start a stopped
// timer by itself; startSyncTimer does that, from onInitDone and createControlledTool.
void ToolControl::setSyncInterval(int ms)
{
    m_manualTicks = ms <= 0;
    if (m_manualTicks) {
        m_syncTimer->stop();
        return;
    }
    m_syncTimer->setInterval(ms);
}

int ToolControl::syncInterval() const
{
    return m_manualTicks ? 0 : m_syncTimer->interval();
}

void ToolControl::tickSync()
{
    onSyncTimer();
}

void ToolControl::startSyncTimer()
{
    // Starting a running timer restarts it, so a full interval passes before the next tick.
    if (!m_manualTicks)
        m_syncTimer->start();
}

void ToolControl::onInitDone()
{
    if (IExecutiveNodeManager *nodes = appExecutiveNodes())
        connect(nodes, &IExecutiveNodeManager::activeNodeChanged, this, &ToolControl::createControlledTool);
    if (controller::CncStatus *status = appCncStatus()) {
        connect(status, &controller::CncStatus::toolWorkingChanged, this,
                [this, status]() { setWorking(status->isToolWorking()); });
    }
    // Queued: the S words are read once the command has left for the board.
    // A line without an S (most of a program's) costs no call of its own.
    if (controller::ISendQueue *queue = appSendQueue()) {
        connect(queue->events(), &controller::QueueEvents::commandSent, this,
                [this](const controller::command::TCommand &command) {
                    if (!command || !command->text().contains(QLatin1Char('S'), Qt::CaseInsensitive))
                        return;
                    // The lambda holds its own shared pointer, so the command stays alive until
                    // the queued call runs.
                    QMetaObject::invokeMethod(this, [this, command]() { onCommandSent(command); },
                                              Qt::QueuedConnection);
                });
    }
    connect(m_syncTimer, &QTimer::timeout, this, &ToolControl::onSyncTimer);
    // The kind follows the tool mode once the board's settings tell it (the
    // mode is not known before the first read, nor after a reset).
    if (controller::config::Config *config = appConfig()) {
        // Compares with the mode the present tool was made for. Without this test each
        // configuration change would rebuild the tool and restart the sync.
        const auto follow = [this]() {
            controller::config::Config *c = appConfig();
            if (c && machine::knownToolMode(*c) != m_toolMode)
                createControlledTool();
        };
        connect(config, &controller::config::Config::knownChanged, this, follow);
        connect(config, &controller::config::Config::changed, this, follow);
    }
    m_tick = 0;
    startSyncTimer();
    // Comes after the connections; until this call m_tool is null, which is why the other methods
    // test it.
    createControlledTool();
}

// Availability -------------------------------------------------------------------

bool ToolControl::canToggleTool() const
{
    controller::Controller *c = appController();
    if (!c || !c->isConnected())
        return false;
    IJogController *jog = controlFunctions() ? controlFunctions()->jogController() : nullptr;
    if (jog && jog->isJogging())
        return false;
    const bool running = mainExecutor() && mainExecutor()->isRunning();
    controller::CncStatus *status = appCncStatus();
    // While a program runs, the tool may be switched only once the feed hold is complete.
    return !running || (status && status->isHoldComplete());
}

// Unlike canToggleTool this does not look at a running program: the new speed is only stored, and
// canSyncSpeed decides when it may be sent.
bool ToolControl::canChangeSpeed() const
{
    controller::Controller *c = appController();
    if (!c || !c->isConnected())
        return false;
    IJogController *jog = controlFunctions() ? controlFunctions()->jogController() : nullptr;
    return !(jog && jog->isJogging());
}

bool ToolControl::canSyncSpeed(bool fromToolChange) const
{
    // The context is not empty while an earlier "S" line of the sync still waits for its answer,
    // which keeps a second one from piling up.
    if (!m_context->isEmpty())
        return false;
    controller::Controller *c = appController();
    controller::CncInfo *info = appCncInfo();
    if (!c || !c->isConnected() || !info || !info->isInitialized())
        return false;
    const bool running = mainExecutor() && mainExecutor()->isRunning();
    const bool homing = controlFunctions() && controlFunctions()->isHoming();
    controller::CncStatus *status = appCncStatus();
    const bool jogOrAlarm = status && (status->isJog() || status->isAlarm());
    // A frame of the program's own lines holds the board: the speed waits
    // for the next tick.
    controller::BoardOwner *owner = c->boardOwner();
    const bool boardFree = owner && owner->mayStart();
    // While a program runs the first group is false, so only a tool change gets through. With no
    // program running, a tool change must meet the same conditions as a timer tick.
    return (!running && !homing && !jogOrAlarm && boardFree) || (fromToolChange && running);
}

// Switching ----------------------------------------------------------------------

void ToolControl::toolToggle()
{
    if (!canToggleTool() || !m_tool)
        return;
    controller::CncStatus *status = appCncStatus();
    controller::connection::Connection *link = appConnection();
    const bool paused = mainExecutor() && mainExecutor()->isPaused();
    // The order of the branches matters: a paused program is handled first, by a real-time byte,
    // and only the last branch sends a command line.
    if (paused && !(status && status->isCheck())) {
        // A feed hold keeps the program; this stops or restarts only the spindle.
        if (link)
            link->writeByte(spindleStopToggle);
    } else if (m_tool->usesRealTimeOff(m_toolWorking)) {
        if (link)
            link->writeByte(stopByte);
    } else if (!m_toolWorking && !m_tool->isRangeKnown()) {
        // Only switching on needs the speed range; a working tool gets past this test and can be
        // switched off with the range unknown.
        qWarning() << "[tool_control]"
                   << "The tool is not switched on: the controller's speed range ($30, $31) is not known";
    } else if (controller::Controller *c = appController()) {
        controller::BoardOwner *owner = c->boardOwner();
        if (owner && !owner->mayStart()) {
            // A sequence holds the board (the Z probe): the line would go
            // between its lines; refused, and said so.
            const QString text = tr("\"%1\" not sent: %2.").arg(m_tool->toggleCommand(m_toolWorking), owner->busyReason());
            qWarning().noquote() << "[tool_control]" << text;
            emit commandRefused(text);
            return;
        }
        if (m_tool->setsModes())
            toggleWithModes(c, m_tool->toggleCommand(m_toolWorking), m_toolWorking);
        else
            c->send(m_tool->toggleCommand(m_toolWorking), controller::command::TCommandContext());
    }
    qDebug() << "[tool_control]"
             << "toolToggle" << boolText(m_toolWorking);
}

void ToolControl::toggleWithModes(controller::Controller *c, const QString &command, bool off)
{
    // The modes are already known from switching on, so the off command goes out without asking
    // the board first. The exchange empties the list, so one set of modes is given back only once.
    if (off && !m_modesToGiveBack.isEmpty()) {
        c->send(command, controller::command::TCommandContext());
        modal_frame::giveBack(c, std::exchange(m_modesToGiveBack, {}));
        return;
    }
    // The board's modes first: given back at once after the off command,
    // kept for the off command after the on command.
    modal_frame::readState(c, this, [this, command, off](const QStringList &giveBack) {
        // Looked up again instead of using the outer pointer, since the controller may have gone
        // before the answer came.
        controller::Controller *c = appController();
        // The answer came later: the machine may have been started meanwhile.
        if (!c || !canToggleTool())
            return;
        const controller::command::TCommand sent = c->send(command, controller::command::TCommandContext());
        // The off command goes first because it sets modes itself; given back earlier, the board's
        // modes would be overwritten by it.
        if (off) {
            modal_frame::giveBack(c, giveBack);
            return;
        }
        m_modesToGiveBack = giveBack;
        controller::command::Command *raw = sent.data();
        // The lambda takes the raw pointer: a shared one, held by the command's own connection,
        // would keep the command alive for good. The comparison leaves the list alone if other
        // modes have been stored in the meantime.
        connect(raw, &controller::command::Command::done, this, [this, raw, giveBack]() {
            // Refused whole: the board's modes are as they were.
            if (!raw->isOk() && m_modesToGiveBack == giveBack)
                m_modesToGiveBack.clear();
        });
    });
}

void ToolControl::setWorking(bool working)
{
    // Repeated reports of the same state end here, so workingChanged means a real change.
    if (working == m_toolWorking)
        return;
    qDebug() << "[tool_control]"
             << "m_toolWorking changed" << boolText(working);
    m_toolWorking = working;
    emit workingChanged();
}

// Speed ----------------------------------------------------------------------------

void ToolControl::increaseSpeed()
{
    // One step is 1 in the tool's own unit, not in device units; applySpeed clamps the result.
    if (canChangeSpeed() && m_tool)
        applySpeed(m_tool->speed() + 1, false);
}

void ToolControl::decreaseSpeed()
{
    if (canChangeSpeed() && m_tool)
        applySpeed(m_tool->speed() - 1, false);
}

void ToolControl::setSpeed(double speed)
{
    if (canChangeSpeed())
        applySpeed(speed, false);
}

int ToolControl::speed() const
{
    return m_tool ? int(m_tool->speed()) : 0;
}

int ToolControl::deviceSpeed() const
{
    return m_tool ? m_tool->deviceSpeed() : 0;
}

int ToolControl::cncSpeed() const
{
    return m_tool ? int(m_tool->cncSpeed()) : 0;
}

double ToolControl::cncSpeedRatio() const
{
    // Without a tool, or with a maximum of 0, the ratio is 0, which avoids a division by zero. A
    // speed of 250 with a maximum of 1000 gives 0.25.
    if (!m_tool || isEqual(m_tool->maximum(), 0.0))
        return 0.0;
    return m_tool->cncSpeed() / m_tool->maximum();
}

bool ToolControl::isSpeedSynced() const
{
    // The wanted speed is taken to whole device units and back before comparing. A difference that
    // comes only from this rounding therefore does not count as out of step.
    return m_tool && isEqual(m_tool->fromDevice(m_tool->deviceSpeed()), m_tool->cncSpeed());
}

bool ToolControl::applySpeed(double value, bool fromCommand)
{
    if (!m_tool)
        return false;
    // S words carry device units and are converted; the operator's values are in the tool's unit
    // already.
    const double speed = fromCommand ? m_tool->fromDevice(value) : value;
    if (isEqual(speed, m_tool->speed()) || !activeExecutiveNode())
        return false;
    // With a range of 0 to 100, a request for 120 is stored as 100.
    m_tool->setSpeed(std::min(std::max(m_tool->minimum(), speed), m_tool->maximum()));
    // A tool may have no speed setting. The setting holds whole numbers, so 49.6 is stored as 49,
    // and it is written only when that number differs.
    if (SettingsAttribute<int> *setting = m_tool->speedSetting()) {
        const int stored = int(m_tool->speed());
        if (setting->value() != stored)
            setting->setValue(stored);
    }
    qDebug() << "[tool_control]"
             << "Tool speed changed " << value;
    emit speedChanged();
    return true;
}

void ToolControl::onCncToolSpeedChanged(double speed)
{
    // Kept in device units and before the tool test, so that a speed reported before a tool
    // exists, or under another kind, can be converted by the next tool.
    m_lastCncSpeed = speed;
    if (!m_tool)
        return;
    const double cnc = m_tool->fromDevice(speed);
    if (isEqual(cnc, m_tool->cncSpeed()))
        return;
    m_tool->setCncSpeed(cnc);
    publishCncSpeed();
    qDebug() << "[tool_control]"
             << "Cnc tool speed changed" << speed;
    emit cncSpeedChanged();
}

void ToolControl::publishCncSpeed()
{
    if (scriptVars() && m_tool)
        scriptVars()->parserState()->setSpindleSpeed(int(m_tool->cncSpeed()));
}

void ToolControl::onCommandSent(const controller::command::TCommand &command)
{
    // The sync's own "S" lines say nothing about the operator's speed.
    if (!command || command->context() == m_context)
        return;
    // Comments are cut first, so the S in "G1 X5 (S500)" sets nothing. Only the first S word
    // counts: "M3 S0800" gives 800.
    const QRegularExpressionMatch match = m_speedWord.match(stripComments(command->text()));
    if (match.hasMatch())
        applySpeed(match.captured(1).toInt(), true);
}

// Sync -----------------------------------------------------------------------------

void ToolControl::onSyncTimer()
{
    // The counter runs 0, 1 and back to 0. Tick 0 only emits the signal with true; tick 1 syncs
    // and then emits false. At 500 ms a sync is thus tried once per second.
    const int tick = m_tick++;
    if (tick % 2 == 1)
        syncSpeed(false);
    emit speedSyncTick(tick % 2 == 0);
    if (m_tick == 2)
        m_tick = 0;
}

void ToolControl::syncSpeed(bool fromToolChange)
{
    if (!m_tool)
        return;
    const int device = m_tool->deviceSpeed();
    // The cheap comparison comes first; when the speeds agree, the state of the board is not
    // looked at.
    if (isEqual(m_tool->fromDevice(device), m_tool->cncSpeed()))
        return;
    if (!canSyncSpeed(fromToolChange) || !m_tool->syncsSpeed() || !m_tool->isRangeKnown())
        return;
    qDebug() << "[tool_control]"
             << "syncSpeed started, FromToolChange =" << boolText(fromToolChange) << device;
    // The context does two jobs: canSyncSpeed sees from it that a line is waiting, and
    // onCommandSent knows the line as the sync's own.
    if (controller::Controller *c = appController())
        c->send(QStringLiteral("S%1").arg(device), m_context);
}

void ToolControl::createControlledTool()
{
    m_tool.reset();
    controller::config::Config *config = appConfig();
    MainSettings *settings = appMainSettings();
    m_toolMode = config ? machine::knownToolMode(*config) : std::optional<controller::Tool::ToolType>();
    // An empty mode means the board has not told it yet, while None is passed when there is no
    // configuration object at all. The result is used below without a null test, so create must
    // return a tool.
    m_tool.reset(ControlledTool::create(config ? m_toolMode : controller::Tool::None, settings, config));

    if (SettingsAttribute<int> *setting = m_tool->speedSetting()) {
        const int stored = setting->value();
        // A stored 0 counts as no stored speed, and without an active node the setting is not
        // applied either; the tool then keeps the speed it was created with.
        if (stored != 0 && activeExecutiveNode()) {
            const double speed = std::min(std::max(m_tool->minimum(), double(stored)), m_tool->maximum());
            m_tool->setSpeed(speed);
            // A stored 1500 with a maximum of 1000 becomes 1000, and the setting is corrected to
            // match.
            if (int(speed) != stored)
                setting->setValue(int(speed));
        }
    }
    // The new tool has to know the controller's speed before syncSpeed compares the two, or an "S"
    // line could go out for a speed the board already has.
    const double cnc = m_tool->fromDevice(m_lastCncSpeed);
    if (!isEqual(cnc, 0.0))
        m_tool->setCncSpeed(cnc);
    syncSpeed(true);
    // Counting starts afresh, so the next timed sync comes two full intervals after the change.
    m_tick = 0;
    startSyncTimer();
    publishCncSpeed();
}
