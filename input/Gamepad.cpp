#include "input/Gamepad.h"

#include "input/Actions.h"
#include "input/HotKeys.h"
#include "input/MacroLinks.h"

#include <QGamepad>
#include <QRegularExpression>

using hotkey::HotKeys;

namespace {

const char *const signalKeys[] = {
    "buttonA",      "buttonB",      "buttonX",       "buttonY",       "buttonL1",      "buttonR1",
    "buttonL2",     "buttonR2",     "buttonSelect",  "buttonStart",   "axisLeft",      "axisLeftYpos",
    "axisLeftYneg", "axisLeftXpos", "axisLeftXneg",  "axisRight",     "axisRightYpos", "axisRightYneg",
    "axisRightXpos", "axisRightXneg", "buttonUp",    "buttonDown",    "buttonLeft",    "buttonRight"};

// An analog input is read as a button with hysteresis: on beyond the first
// value, off again only within the second, so that a trigger held at its
// end (1.0, 0.98, 1.0 ...) or a stick resting in its dead band (0.01, 0.02)
// changes nothing. Only a change of state is told.
// A stick half: on beyond 0.7 on its side, off within 0.5.
constexpr double stickOn = 0.7;
constexpr double stickOff = 0.5;
// A trigger (0 at rest, 1 pulled through): on from 0.9, off below 0.5.
constexpr double triggerOn = 0.9;
constexpr double triggerOff = 0.5;

hotkey::Action *hotKeyAction(int id)
{
    hotkey::Actions *actions = hotkey::Actions::instance();
    return actions && id != 0 ? actions->action(id) : nullptr;
}

} // namespace

GamepadAction::GamepadAction(Gamepad *gamepad)
    : remote_control::DeviceActions(nullptr)
    , m_gamepad(gamepad)
{
    setDefaultBindings();
}

void GamepadAction::setDefaultBindings()
{
    m_bindings = {
        {Gamepad::BUTTON_A, int(HotKeys::M_HOME)},
        {Gamepad::BUTTON_B, int(HotKeys::W_HOME)},
        {Gamepad::BUTTON_X, int(HotKeys::GCODE_PROBE_Z)},
        {Gamepad::BUTTON_Y, int(HotKeys::GCODE_SAFE_POSITION)},
        {Gamepad::BUTTON_L1, int(HotKeys::FEED_PLUS)},
        {Gamepad::BUTTON_R1, int(HotKeys::SPINDLE_SPEED_UP)},
        {Gamepad::BUTTON_L2, int(HotKeys::FEED_MINUS)},
        {Gamepad::BUTTON_R2, int(HotKeys::SPINDLE_SLOW_DOWN)},
        {Gamepad::BUTTON_SELECT, int(HotKeys::SPINDLE_ON_OFF)},
        {Gamepad::BUTTON_START, int(HotKeys::GCODE_SEND_PAUSE)},
        {Gamepad::AXIS_LEFT_Y_POS, int(HotKeys::JOG_Y_BACK)},
        {Gamepad::AXIS_LEFT_Y_NEG, int(HotKeys::JOG_Y_AHEAD)},
        {Gamepad::AXIS_LEFT_X_POS, int(HotKeys::JOG_X_RIGHT)},
        {Gamepad::AXIS_LEFT_X_NEG, int(HotKeys::JOG_X_LEFT)},
        {Gamepad::AXIS_RIGHT_Y_POS, int(HotKeys::JOG_FEED_XY_PREV)},
        {Gamepad::AXIS_RIGHT_Y_NEG, int(HotKeys::JOG_FEED_XY_NEXT)},
        {Gamepad::AXIS_RIGHT_X_POS, int(HotKeys::JOG_STEP_NEXT)},
        {Gamepad::AXIS_RIGHT_X_NEG, int(HotKeys::JOG_STEP_PREV)},
        {Gamepad::BUTTON_UP, int(HotKeys::JOG_Z_UP)},
        {Gamepad::BUTTON_DOWN, int(HotKeys::JOG_Z_DOWN)},
        {Gamepad::BUTTON_LEFT, int(HotKeys::JOG_FEED_Z_PREV)},
        {Gamepad::BUTTON_RIGHT, int(HotKeys::JOG_FEED_Z_NEXT)},
    };
}

void GamepadAction::setBinding(int key, const QVariant &value)
{
    m_bindings.insert(key, value);
}

int GamepadAction::actionIdOf(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<HotKeys::Action>())
        return int(value.value<HotKeys::Action>());
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toInt();
    default:
        return 0;
    }
}

QUuid GamepadAction::macroIdOf(const QVariant &value)
{
    if (value.userType() == QMetaType::QUuid)
        return value.toUuid();
    if (value.userType() != QMetaType::QString)
        return QUuid();
    static const QRegularExpression braced(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    const QString text = value.toString();
    return braced.match(text).hasMatch() ? QUuid::fromString(text) : QUuid();
}

void GamepadAction::bind()
{
    if (m_bindings.isEmpty())
        setDefaultBindings();
    for (auto it = m_bindings.constBegin(); it != m_bindings.constEnd(); ++it) {
        const Gamepad::SignalEntry *entry = m_gamepad->findSignal(it.key());
        if (!entry)
            continue;
        m_connections << connectBinding(m_gamepad, entry->signal, it.value());
    }
}

void GamepadAction::unbind()
{
    // Only bindings in effect can have started something; a pad that is
    // not bound (or was unbound already) finishes nothing twice.
    if (m_connections.isEmpty())
        return;
    for (auto it = m_bindings.constBegin(); it != m_bindings.constEnd(); ++it) {
        if (hotkey::Action *action = hotKeyAction(actionIdOf(it.value())))
            emit action->finished(false);
    }
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}

QMetaObject::Connection GamepadAction::connectBinding(Gamepad *gamepad, void (Gamepad::*signal)(bool),
                                                      const QVariant &value)
{
    const int actionId = actionIdOf(value);
    const QUuid macroId = macroIdOf(value);
    if (macroId.isNull() && actionId == 0)
        return QMetaObject::Connection();
    hotkey::Action *action = hotKeyAction(actionId);
    if (action) {
        // The action object lives as long as the registry; the context ends
        // the connection with either side.
        QPointer<hotkey::Action> guarded(action);
        return connect(gamepad, signal, this, [guarded](bool on) {
            if (!guarded)
                return;
            if (on)
                emit guarded->started(false);
            else
                emit guarded->finished(false);
        });
    }
    if (macroId.isNull() || !macro_links::hasUserMacro(macroId))
        return QMetaObject::Connection();
    // The macro is looked up at each press: a reload of the macros deletes
    // the objects, and a deleted macro must do nothing.
    return connect(gamepad, signal, this, [macroId](bool on) {
        if (on)
            macro_links::executeMacro(macroId);
    });
}

Gamepad::Gamepad(const QString &name, int deviceId, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_deviceId(deviceId)
    , m_gamepad(std::make_unique<QGamepad>(deviceId))
{
    QGamepad *pad = m_gamepad.get();
    connect(pad, &QGamepad::buttonAChanged, this, &Gamepad::buttonA);
    connect(pad, &QGamepad::buttonBChanged, this, &Gamepad::buttonB);
    connect(pad, &QGamepad::buttonXChanged, this, &Gamepad::buttonX);
    connect(pad, &QGamepad::buttonYChanged, this, &Gamepad::buttonY);
    connect(pad, &QGamepad::buttonL1Changed, this, &Gamepad::buttonL1);
    connect(pad, &QGamepad::buttonR1Changed, this, &Gamepad::buttonR1);
    connect(pad, &QGamepad::buttonSelectChanged, this, &Gamepad::buttonSelect);
    connect(pad, &QGamepad::buttonStartChanged, this, &Gamepad::buttonStart);
    connect(pad, &QGamepad::buttonUpChanged, this, &Gamepad::buttonUp);
    connect(pad, &QGamepad::buttonDownChanged, this, &Gamepad::buttonDown);
    connect(pad, &QGamepad::buttonLeftChanged, this, &Gamepad::buttonLeft);
    connect(pad, &QGamepad::buttonRightChanged, this, &Gamepad::buttonRight);
    connect(pad, &QGamepad::buttonL3Changed, this, &Gamepad::axisLeft);
    connect(pad, &QGamepad::buttonR3Changed, this, &Gamepad::axisRight);
    connect(pad, &QGamepad::buttonL2Changed, this,
            [this](double value) { trigger(value, m_l2Latch, &Gamepad::buttonL2); });
    connect(pad, &QGamepad::buttonR2Changed, this,
            [this](double value) { trigger(value, m_r2Latch, &Gamepad::buttonR2); });
    connect(pad, &QGamepad::axisLeftXChanged, this, [this](double value) {
        stickHalf(value, m_leftXLatch, &Gamepad::axisLeftXpos, &Gamepad::axisLeftXneg);
    });
    connect(pad, &QGamepad::axisLeftYChanged, this, [this](double value) {
        stickHalf(value, m_leftYLatch, &Gamepad::axisLeftYpos, &Gamepad::axisLeftYneg);
    });
    connect(pad, &QGamepad::axisRightXChanged, this, [this](double value) {
        stickHalf(value, m_rightXLatch, &Gamepad::axisRightXpos, &Gamepad::axisRightXneg);
    });
    connect(pad, &QGamepad::axisRightYChanged, this, [this](double value) {
        stickHalf(value, m_rightYLatch, &Gamepad::axisRightYpos, &Gamepad::axisRightYneg);
    });

    m_signals = {
        {BUTTON_A, tr("Button A"), &Gamepad::buttonA},
        {BUTTON_B, tr("Button B"), &Gamepad::buttonB},
        {BUTTON_X, tr("Button X"), &Gamepad::buttonX},
        {BUTTON_Y, tr("Button Y"), &Gamepad::buttonY},
        {BUTTON_R2, tr("Button Top Rigth 2"), &Gamepad::buttonR2},
        {BUTTON_L2, tr("Button Top Left 2"), &Gamepad::buttonL2},
        {BUTTON_R1, tr("Button Top Rigth 1"), &Gamepad::buttonR1},
        {BUTTON_L1, tr("Button Top Left 1"), &Gamepad::buttonL1},
        {BUTTON_SELECT, tr("Button Select"), &Gamepad::buttonSelect},
        {BUTTON_START, tr("Button Start"), &Gamepad::buttonStart},
        {AXIS_LEFT_X_POS, tr("Left Axis Rigth"), &Gamepad::axisLeftXpos},
        {AXIS_LEFT_X_NEG, tr("Left Axis Left"), &Gamepad::axisLeftXneg},
        {AXIS_LEFT_Y_POS, tr("Left Axis Down"), &Gamepad::axisLeftYpos},
        {AXIS_LEFT_Y_NEG, tr("Left Axis Up"), &Gamepad::axisLeftYneg},
        {AXIS_LEFT, tr("Left Axis"), &Gamepad::axisLeft},
        {AXIS_RIGHT_X_POS, tr("Right Axis Rigth"), &Gamepad::axisRightXpos},
        {AXIS_RIGHT_X_NEG, tr("Right Axis Left"), &Gamepad::axisRightXneg},
        {AXIS_RIGHT_Y_POS, tr("Right Axis Down"), &Gamepad::axisRightYpos},
        {AXIS_RIGHT_Y_NEG, tr("Right Axis Up"), &Gamepad::axisRightYneg},
        {AXIS_RIGHT, tr("Right Axis"), &Gamepad::axisRight},
        {BUTTON_RIGHT, tr("Button Right"), &Gamepad::buttonRight},
        {BUTTON_LEFT, tr("Button Left"), &Gamepad::buttonLeft},
        {BUTTON_DOWN, tr("Button Down"), &Gamepad::buttonDown},
        {BUTTON_UP, tr("Button Up"), &Gamepad::buttonUp},
    };

    m_action = std::make_unique<GamepadAction>(this);
    setActions(m_action.get());
}

Gamepad::~Gamepad()
{
    // The bindings' connections go first: they name this gamepad.
    setActions(nullptr);
    m_action.reset();
}

const Gamepad::SignalEntry *Gamepad::findSignal(int id) const
{
    for (const SignalEntry &entry : m_signals) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QString Gamepad::signalKey(int id)
{
    if (id < 0 || id >= int(sizeof signalKeys / sizeof signalKeys[0]))
        return QString();
    return QString::fromLatin1(signalKeys[id]);
}

void Gamepad::setBinding(int key, const QVariant &value)
{
    if (m_action)
        m_action->setBinding(key, value);
}

void Gamepad::bindActions()
{
    if (m_action)
        m_action->bind();
}

void Gamepad::unbindActions()
{
    if (m_action)
        m_action->unbind();
}

void Gamepad::trigger(double value, bool &latch, void (Gamepad::*signal)(bool))
{
    const bool on = latch ? value >= triggerOff : value >= triggerOn;
    if (on == latch)
        return;
    latch = on;
    emit(this->*signal)(on);
}

void Gamepad::stickHalf(double value, int &latch, void (Gamepad::*positive)(bool), void (Gamepad::*negative)(bool))
{
    int half = latch;
    if (value > stickOn)
        half = 1;
    else if (value < -stickOn)
        half = -1;
    else if ((latch > 0 && value < stickOff) || (latch < 0 && value > -stickOff))
        half = 0;
    if (half == latch)
        return;
    // Straight across in one report: the old half ends first.
    if (latch > 0)
        emit(this->*positive)(false);
    else if (latch < 0)
        emit(this->*negative)(false);
    latch = half;
    if (half > 0)
        emit(this->*positive)(true);
    else if (half < 0)
        emit(this->*negative)(true);
}
