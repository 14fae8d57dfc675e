/*
 * Decides whether a machine operation is possible, builds its G-code and passes it to the
 * controller, either directly or framed by modal_frame. The narrower checks add settings, status
 * or configuration to canRunCommands and canSendCommands, and a service that is absent makes them
 * false. Lines that depend on the board's state are built in a callback once its answer is in, so
 * those paths check canSendCommands a second time. The homing commands share one context, and what
 * that context holds is the only record of a homing in progress.
 */
#include "machine/ControlFunctions.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "core/Format.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/IMainExecutor.h"
#include "execution/ModalFrame.h"
#include "machine/ConfigReads.h"
#include "machine/IExecutiveNodeManager.h"
#include "machine/IJogController.h"
#include "machine/Overriding.h"
#include "machine/ToolControl.h"
#include "settings/MainSettings.h"

#include <QDebug>

#include <memory>

namespace {

// Distances and positions, in millimetres.
QString number(double value)
{
    return formatGcodeNumber(value);
}

bool isLathe(const MainSettings &settings)
{
    return settings.machineType.value() == machine::Lathe;
}

} // namespace

// The jog controller may be null. It is not created or deleted here, so it has to stay valid for
// as long as moves and stops can be asked for. The context is made once and reused for each homing
// line; a new one per line would leave isHoming() looking at the wrong object.
ControlFunctions::ControlFunctions(IJogController *jogController, QObject *parent)
    : QObject(parent)
    , m_jogController(jogController)
    , m_overriding(new Overriding(this))
    , m_context(SharedPtrDelayedDelete::create<controller::command::CommandContext>())
    , m_toolControl(new ToolControl(this))
{
}

ControlFunctions::~ControlFunctions() = default;

IToolControl *ControlFunctions::toolControl() const
{
    return m_toolControl;
}

IOverriding *ControlFunctions::overriding() const
{
    return m_overriding;
}

// The tool control and the override values exist since the constructor, but the facade has no
// services to pass on at that point; they get them here.
void ControlFunctions::onInitDone()
{
    handDownTo(m_toolControl);
    handDownTo(m_overriding);
}

// Availability -------------------------------------------------------------------

bool ControlFunctions::canRunCommands() const
{
    // The qualified name is needed: a plain canRunCommands() would call this override again
    // without end.
    return MainProviderInheritable::canRunCommands();
}

bool ControlFunctions::canSendCommands() const
{
    return MainProviderInheritable::canSendCommands();
}

bool ControlFunctions::canGoToSafePosition() const
{
    MainSettings *settings = appMainSettings();
    // The settings pointer is tested as part of the answer, which is why goToSafePosition and
    // goToWorkZero may use appMainSettings() without a test of their own once this is true.
    return canSendCommands() && settings && settings->useHomePositionLimits.value();
}

bool ControlFunctions::canProbeZ() const
{
    MainSettings *settings = appMainSettings();
    return canSendCommands() && settings && settings->useToolHeightLimit.value();
}

bool ControlFunctions::canHome() const
{
    // Homing asks for canRunCommands, not canSendCommands, and accepts Alarm as well as Idle,
    // because a board that starts locked in Alarm is released by homing.
    if (!canRunCommands())
        return false;
    controller::CncStatus *status = appCncStatus();
    MainSettings *settings = appMainSettings();
    return status && status->isIdleOrAlarm() && settings && settings->useHomePositionLimits.value();
}

bool ControlFunctions::canHomeAll() const
{
    controller::config::Config *config = appConfig();
    // Bit 0 of $22 decides here and bit 1 in canHomeAxis: with $22 = 1 the full cycle is offered
    // and the homing of a single axis is not.
    return canHome() && config && machine::homingEnabled(*config);
}

bool ControlFunctions::canHomeAxis() const
{
    controller::config::Config *config = appConfig();
    return canHome() && config && machine::homingEnabledPerAxis(*config);
}

bool ControlFunctions::isHoming() const
{
    return !m_context->isEmpty();
}

// Sending ------------------------------------------------------------------------

void ControlFunctions::sendCommand(const QString &text)
{
    controller::Controller *c = appController();
    // An empty text is dropped without a word, so a caller can pass the pieces of a split setting
    // one by one without looking at them.
    if (!text.isEmpty() && canSendCommands() && c)
        c->send(text, controller::command::TCommandContext());
}

void ControlFunctions::sendInMillimetres(const QStringList &lines, const QString &name)
{
    controller::Controller *c = appController();
    if (lines.isEmpty() || !canSendCommands() || !c)
        return;
    // The condition goes along as a lambda because the check above holds only for the moment of
    // the request, while the lines follow the board's answer.
    modal_frame::send(c, this, modal_frame::linesWhile(lines, [this]() { return canSendCommands(); }), {}, name);
}

void ControlFunctions::sendForSystem(const std::function<QStringList(const QString &p)> &lines, bool millimetres,
                                     const QString &name)
{
    controller::Controller *c = appController();
    if (!canSendCommands() || !c)
        return;
    // The line maker and the flag are captured by value, since the callback runs after this
    // function has returned.
    modal_frame::send(
        c, this,
        [this, lines, millimetres](const modal_frame::BoardState &state) {
            modal_frame::Lines made;
            // Cleared units leave the lines as they are, with no switch to millimetres. The
            // zeroing calls can ask for this because an offset of 0 means the same place in inches
            // and in millimetres.
            if (!millimetres)
                made.units.reset();
            // An empty word means the state names no usable system. The reason is then in refusal,
            // the lines stay empty and no offset is written.
            const QString p = modal_frame::systemWord(state, &made.refusal);
            if (!p.isEmpty() && canSendCommands())
                made.lines = lines(p);
            return made;
        },
        {}, name);
}

void ControlFunctions::sendHomingCommand(const QString &text)
{
    controller::Controller *c = appController();
    if (canHomeAxis() && c)
        c->send(text, m_context);
}

// Homing, unlock, reset, stop -------------------------------------------------------

void ControlFunctions::homeAll()
{
    controller::Controller *c = appController();
    if (canHomeAll() && c)
        c->send(QStringLiteral("$H"), m_context);
}

void ControlFunctions::homeAxis(controller::AxisId axis)
{
    sendHomingCommand(QStringLiteral("$H") + controller::axisIdName(axis));
}

void ControlFunctions::unlock()
{
    controller::Controller *c = appController();
    if (canRunCommands() && c)
        c->send(QStringLiteral("$X"), controller::command::TCommandContext());
}

void ControlFunctions::reset()
{
    qDebug() << "ControlFunctions::reset";
    emit doReset();
}

// The stop goes to one receiver only. The executor gets it while a program runs, or when it is not
// running but still has something to stop; in all other cases, an executor busy with something
// other than a program included, it goes to the jog controller.
void ControlFunctions::stop()
{
    IMainExecutor *executor = mainExecutor();
    // A program, or a probe or move of the program's own lines outside a run.
    if (executor && (executor->isProgramRunning() || (!executor->isRunning() && executor->canStop())))
        executor->stop(false);
    else if (m_jogController)
        m_jogController->stop();
}

// Zeroing ----------------------------------------------------------------------------

void ControlFunctions::zeroXY()
{
    // The offset of the system the board has selected, read from it first.
    MainSettings *settings = appMainSettings();
    // The message below takes its axis names from positions 0 and 2 of this string, so each axis
    // has to stay one letter followed by one digit: "X0Z0" gives X and Z.
    const QString axes = settings && isLathe(*settings) ? QStringLiteral("X0Z0") : QStringLiteral("X0Y0");
    sendForSystem([axes](const QString &p) { return QStringList{QStringLiteral("G10 L20 %1 %2").arg(p, axes)}; }, false,
                  tr("the work zero of %1 and %2").arg(axes.at(0)).arg(axes.at(2)));
}

void ControlFunctions::zeroAxis(controller::AxisId axis)
{
    // For Z in the system P2 the line becomes "G10 L20 P2 Z0". L20 sets the offset so that the
    // current position reads as the given value, so the machine position need not be known here.
    const QString word = controller::axisIdName(axis) + QLatin1Char('0');
    sendForSystem([word](const QString &p) { return QStringList{QStringLiteral("G10 L20 %1 %2").arg(p, word)}; }, false,
                  tr("the work zero of %1").arg(controller::axisIdName(axis)));
}

// Moves ------------------------------------------------------------------------------

void ControlFunctions::goTo(controller::AxisId axis)
{
    if (m_jogController)
        m_jogController->goTo(axis);
}

void ControlFunctions::goToMachine(controller::AxisId axis)
{
    if (m_jogController)
        m_jogController->goToMachine(axis);
}

void ControlFunctions::moveTo(const QString &command)
{
    if (command.isEmpty())
        return;
    qDebug() << "ControlFunctions::moveTo" << command;
    // The command goes out as a single line; unlike the position settings it is not split at ";".
    sendInMillimetres({command}, tr("the move to %1").arg(command));
}

void ControlFunctions::goToSafePosition()
{
    if (canGoToSafePosition())
        sendInMillimetres(appMainSettings()->safePositionCommands(), tr("the move to the safe position"));
}

void ControlFunctions::goToWorkXYZero()
{
    MainSettings *settings = appMainSettings();
    if (!settings)
        return;
    const QString text = settings->axisReturnCommand(MainSettings::CurrentMachineType).value();
    qDebug() << "Move to working X=0,Y=0 cmd: " << text;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // Each piece passes the checks of sendCommand by itself. For "G90; ;G0X0" the middle piece is
    // trimmed to nothing and dropped there, and the other two are sent in order. These lines are
    // not framed, so a mode they set stays set on the board.
    for (const QString &part : parts)
        sendCommand(part.trimmed());
}

QString ControlFunctions::rotaryAxesText(float a, float b, float c) const
{
    MainSettings *settings = appMainSettings();
    const int shown = settings ? settings->shownAxes() : 0;
    QString text;
    // shownAxes() is a bit mask with A, B and C at bits 3, 4 and 5. A mask of 40 (8 + 32) with
    // zero values gives "A0C0"; without settings the mask is 0 and the text empty.
    const struct
    {
        int bit;
        QChar letter;
        float value;
    } axes[] = {{3, QLatin1Char('A'), a}, {4, QLatin1Char('B'), b}, {5, QLatin1Char('C'), c}};
    for (const auto &axis : axes) {
        if (shown & (1 << axis.bit))
            text += axis.letter + number(double(axis.value));
    }
    return text;
}

QStringList ControlFunctions::withRotaryZero(QStringList lines, const QString &move) const
{
    // The rotary move is appended last, so those axes turn after the linear moves. The caller
    // gives the move word, so "G53G0" yields a machine move and "G0" a work move.
    const QString rotary = rotaryAxesText(0.0f, 0.0f, 0.0f);
    if (!rotary.isEmpty())
        lines << move + rotary;
    return lines;
}

void ControlFunctions::goToWorkZero()
{
    if (!canSendCommands())
        return;
    QStringList lines;
    // Up to the safe height first, when the machine allows it.
    if (canGoToSafePosition())
        lines << appMainSettings()->safePositionCommands();
    // "G90" has to precede the zero moves, since in G91 "G0X0Y0" would move by nothing. Z comes
    // last: the tool travels in X and Y at the height it has and goes down only over the work
    // zero.
    lines << withRotaryZero({QStringLiteral("G90"), QStringLiteral("G0X0Y0"), QStringLiteral("G0Z0")},
                            QStringLiteral("G0"));
    sendInMillimetres(lines, tr("the move to the work zero"));
}

void ControlFunctions::goToMachineZero()
{
    // While a homing waits for its answer a repeated request ends here; otherwise the branch below
    // could send a second "$H".
    if (isHoming())
        return;
    controller::CncStatus *status = appCncStatus();
    if (!status || !status->isHomed()) {
        // Machine zero means nothing before the machine knows where it is.
        homeAll();
        return;
    }
    if (!canSendCommands())
        return;
    // The reverse order of goToWorkZero: Z goes first, then X and Y. G53 holds only for its own
    // line, so each move repeats it, the rotary one too.
    sendInMillimetres(withRotaryZero({QStringLiteral("G90"), QStringLiteral("G53G0Z0"), QStringLiteral("G53G0X0Y0")},
                                     QStringLiteral("G53G0")),
                      tr("the move to the machine zero"));
}

// Z probe --------------------------------------------------------------------------

void ControlFunctions::probeZ()
{
    qDebug() << "::probeZ";
    if (!canProbeZ())
        return;
    if (appMainSettings()->useProbeMacro.value()) {
        runProbeMacro();
        return;
    }
    // The work offset goes to the system the board has selected, read from
    // it first; the retract to the machine Z it starts at, reported in the
    // board's report units, goes in millimetres.
    controller::Controller *c = appController();
    if (!canSendCommands() || !c)
        return;
    modal_frame::send(
        c, this,
        [this](const modal_frame::BoardState &state) {
            // The sequence is built here and not before the request, so the machine Z it returns
            // to is the one reported when the answer arrives.
            modal_frame::Lines made;
            const QString p = modal_frame::systemWord(state, &made.refusal);
            if (!p.isEmpty() && canSendCommands())
                made.lines = probeZSequence(p, state.reportInches);
            return made;
        },
        {}, tr("the Z probe"));
}

void ControlFunctions::runProbeMacro()
{
    // The user's probe script runs as a temporary macro of the macro manager,
    // through the main executor, like any macro. It moves in millimetres
    // ("G21" first): the board's units, distance mode, motion mode and feed
    // are read before and given back when it is done.
    IMainExecutor *executor = mainExecutor();
    controller::Controller *c = appController();
    if (!executor || !c)
        return;
    const QString script = appMainSettings()->probeMacro.value();
    modal_frame::readState(c, this, [this, script](const QStringList &giveBack) {
        IMainExecutor *e = mainExecutor();
        // The answer came later: something may have been started meanwhile.
        if (!e || !e->canRunMacro())
            return;
        // The lambda needs the connection to end it, but the connection exists only once connect()
        // has returned; the shared pointer bridges the two. Disconnecting at the first macroDone
        // keeps later macros from giving these modes back again.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(e->events(), &MainExecutorEvents::macroDone, this, [once, giveBack]() {
            QObject::disconnect(*once);
            modal_frame::giveBack(appController(), giveBack);
        });
        // Started only after the connect above, so that even a macro that ends at once is noticed.
        e->runTemporaryMacro(QStringLiteral("ZProbe"), script);
    });
}

QStringList ControlFunctions::probeZSequence(const QString &system, bool reportInches) const
{
    // The settings must exist here; canProbeZ() has looked for them before the probe was
    // requested.
    const MainSettings &s = *appMainSettings();
    const QString axis = verticalAxisName(activeExecutiveNode());
    controller::CncStatus *status = appCncStatus();
    const double reportedZ = status ? double(status->machinePosition()[2]) : 0.0;
    // A reported -2 inches becomes -50.8 mm, to match the millimetres the sequence is sent in.
    const double machineZ = reportInches ? reportedZ * 25.4 : reportedZ;
    const bool fixed = s.probeFixedPositionXY.value();

    QStringList lines;
    // The safe-position lines come before the travel in X and Y, and Z goes to the start height
    // only above the probe point.
    if (fixed) {
        lines << s.safePositionCommands();
        lines << QStringLiteral("G53G0X%1Y%2").arg(number(s.probeMachinePositionX.value()),
                                                     number(s.probeMachinePositionY.value()));
        lines << QStringLiteral("G53G0%1%2").arg(axis, number(s.probeStartPositionZ.value()));
    }
    const double pulloff = s.probePulloffDistance.value();
    // The first touch is the fast search, the second the slower one that counts. With a pull-off
    // of 2 the tool backs off by 2 and searches down by up to 4, so contact is expected about
    // halfway. These moves are relative, hence "G91" first. G10 L20 must follow the second touch
    // before any other move, as it works from the current position: with a plate of 10 the contact
    // point reads 10 and the work zero lies at the underside of the plate.
    lines << QStringLiteral("G91") << QStringLiteral("G21G17") << QStringLiteral("G4P0.1")
          << QStringLiteral("G38.2%1-%2F%3").arg(axis, number(s.probeSearchDistance.value())).arg(s.probeSearchRate.value())
          << QStringLiteral("G0%1%2").arg(axis, number(pulloff))
          << QStringLiteral("G38.2%1-%2F%3").arg(axis, number(2 * pulloff)).arg(s.probeLocateRate.value())
          << QStringLiteral("G10 L20 %1 %2%3").arg(system, axis, number(s.probePlateThickness.value()))
          << QStringLiteral("G90");
    const double returnHeight = fixed ? double(float(s.probeStartPositionZ.value())) : machineZ;
    lines << QStringLiteral("G53G0%1%2").arg(axis, number(returnHeight));
    return lines;
}
