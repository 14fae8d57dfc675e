#include "input/ControlAttach.h"

#include "controller/AxisId.h"
#include "core/OverridingValue.h"
#include "execution/IMainExecutor.h"
#include "input/Actions.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "machine/IOverriding.h"
#include "machine/IToolControl.h"
#include "settings/MainSettings.h"

namespace hotkey {

namespace {

// The override value of the facade at the time of the call (its services
// may be handed over after the wiring).
AOverridingValue *overrideOf(IControlFunctions *controls, AOverridingValue *(IOverriding::*which)() const)
{
    IOverriding *overriding = controls->overriding();
    return overriding ? (overriding->*which)() : nullptr;
}

bool confirmZero(MainSettings *settings, const std::function<bool(const QString &)> &askToZero, const QString &axes)
{
    if (!settings || !settings->confirmZeroWork.value())
        return true;
    // The setting wants a question: without one to ask nothing is zeroed.
    if (!askToZero) {
        qWarning("[hotkey] zeroing %s refused: no question to ask before it", qPrintable(axes));
        return false;
    }
    return askToZero(axes);
}

} // namespace

ControlAttach::ControlAttach(Actions *actions) : QObject(nullptr), m_actions(actions) {}

void ControlAttach::attach(IControlFunctions *controls, MainSettings *settings, std::function<void()> requestStart,
                           std::function<bool(const QString &axes)> askToZero)
{
    if (!controls)
        return;
    IJogController *jog = controls->jogController();
    IMainExecutor *executor = controls->mainExecutor();
    IToolControl *tool = controls->toolControl();
    Actions *actions = m_actions;

    auto onStart = [actions](int id, std::function<void()> call) {
        if (Action *action = actions->action(id))
            QObject::connect(action, &Action::fired, actions, [call]() { call(); });
    };
    auto keyOf = [actions](int id) -> IKeyPress * {
        Action *action = actions->action(id);
        return action ? action->keyPress() : nullptr;
    };

    onStart(HotKeys::JOG_XY_WORK_ZERO, [controls]() { controls->goToWorkXYZero(); });

    if (jog) {
        jog->attachFeedXYNext(keyOf(HotKeys::JOG_FEED_XY_NEXT));
        jog->attachFeedXYPrev(keyOf(HotKeys::JOG_FEED_XY_PREV));
        jog->attachFeedZNext(keyOf(HotKeys::JOG_FEED_Z_NEXT));
        jog->attachFeedZPrev(keyOf(HotKeys::JOG_FEED_Z_PREV));
        jog->attachStepNext(keyOf(HotKeys::JOG_STEP_NEXT));
        jog->attachStepPrev(keyOf(HotKeys::JOG_STEP_PREV));
        jog->attachStop(keyOf(HotKeys::JOG_STOP));
        jog->attachXYWorkZero(keyOf(HotKeys::JOG_XY_WORK_ZERO));
        jog->attachXLeft(keyOf(HotKeys::JOG_X_LEFT));
        jog->attachXRight(keyOf(HotKeys::JOG_X_RIGHT));
        jog->attachYBack(keyOf(HotKeys::JOG_Y_BACK));
        jog->attachYAhead(keyOf(HotKeys::JOG_Y_AHEAD));
        jog->attachZDown(keyOf(HotKeys::JOG_Z_DOWN));
        jog->attachZUp(keyOf(HotKeys::JOG_Z_UP));
        jog->attachAAhead(keyOf(HotKeys::JOG_A_AHEAD));
        jog->attachABack(keyOf(HotKeys::JOG_A_BACK));
    }

    if (executor) {
        onStart(HotKeys::GCODE_PAUSE, [executor]() { executor->togglePause(); });
        onStart(HotKeys::GCODE_SEND_PAUSE, [executor, requestStart]() {
            if (executor->isRunning())
                executor->togglePause();
            else if (requestStart)
                requestStart();
        });
        onStart(HotKeys::GCODE_ABORT, [executor]() { executor->stop(false); });
        if (MainExecutorEvents *events = executor->events()) {
            QObject::connect(events, &MainExecutorEvents::executionStarted, actions, &Actions::blockForExecution);
            QObject::connect(events, &MainExecutorEvents::executionDone, actions, &Actions::unblockAfterExecution);
        }
    }

    if (tool)
        onStart(HotKeys::SPINDLE_ON_OFF, [tool]() { tool->toolToggle(); });
    onStart(HotKeys::SPINDLE_SLOW_DOWN, [controls]() {
        if (AOverridingValue *value = overrideOf(controls, &IOverriding::spindle))
            value->decrease();
    });
    onStart(HotKeys::SPINDLE_SPEED_UP, [controls]() {
        if (AOverridingValue *value = overrideOf(controls, &IOverriding::spindle))
            value->increase();
    });
    onStart(HotKeys::GCODE_SAFE_POSITION, [controls]() { controls->goToSafePosition(); });
    onStart(HotKeys::GCODE_ZERO_XY, [controls, settings, askToZero]() {
        if (confirmZero(settings, askToZero, QStringLiteral("XY")))
            controls->zeroXY();
    });
    onStart(HotKeys::GCODE_ZERO_Z, [controls, settings, askToZero]() {
        if (confirmZero(settings, askToZero, QStringLiteral("Z")))
            controls->zeroAxis(controller::Z);
    });
    onStart(HotKeys::GCODE_PROBE_Z, [controls]() { controls->probeZ(); });
    onStart(HotKeys::W_HOME, [controls]() { controls->goToWorkZero(); });
    onStart(HotKeys::M_HOME, [controls]() { controls->goToMachineZero(); });
    onStart(HotKeys::FEED_PLUS, [controls]() {
        if (AOverridingValue *value = overrideOf(controls, &IOverriding::feed))
            value->increase();
    });
    onStart(HotKeys::FEED_MINUS, [controls]() {
        if (AOverridingValue *value = overrideOf(controls, &IOverriding::feed))
            value->decrease();
    });
}

} // namespace hotkey
