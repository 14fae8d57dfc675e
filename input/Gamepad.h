#pragma once

#include "input/remote_control/BaseDevice.h"
#include "input/remote_control/DeviceActions.h"

#include <QGamepad>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVector>

#include <memory>

class Gamepad;

// A signal of a gamepad to its binding: an integer hot-key action id, or a
// macro id (a QUuid, or its braced text as it comes back from the database).
using GamepadBindings = QMap<int, QVariant>;

// The bindings of one gamepad and their live connections. A bound signal
// that turns on starts its hot-key action as a key press does and its turn
// off finishes it; a bound macro is asked to run when its signal turns on.
// The map changes without touching the connections: bind takes it into
// effect, unbind finishes every bound action once and drops the
// connections (callers unbind before they bind again).
class GamepadAction : public remote_control::DeviceActions
{
    Q_OBJECT
public:
    explicit GamepadAction(Gamepad *gamepad);

    // The 22 default bindings (the stick presses get none).
    void setDefaultBindings();
    void setBinding(int key, const QVariant &value);
    GamepadBindings bindings() const { return m_bindings; }

    void bind();
    // Finishes each bound hot-key action once (while the bindings are in
    // effect) and drops the connections.
    void unbind();
    bool isBound() const { return !m_connections.isEmpty(); }

    // The hot-key action id a binding value stands for: an integer or a
    // HotKeys::Action; anything else (texts included) is 0.
    static int actionIdOf(const QVariant &value);
    // The macro id a binding value stands for: a QUuid, or a text in the
    // braced form QUuid writes; anything else is the null id.
    static QUuid macroIdOf(const QVariant &value);

private:
    QMetaObject::Connection connectBinding(Gamepad *gamepad, void (Gamepad::*signal)(bool), const QVariant &value);

    Gamepad *m_gamepad;
    GamepadBindings m_bindings;
    QList<QMetaObject::Connection> m_connections;
};

// One game controller as 24 on/off signals: ten buttons, the two stick
// presses, the two halves of each stick axis and the four directions of the
// pad. The analog inputs are buttons with hysteresis, and only a change of
// their state is a signal: a stick half turns on beyond 0.7 on its side and
// off within 0.5 (a stick at rest, or trembling in its dead band, tells
// nothing; the off of a half that was never on neither), a trigger turns
// on from 0.9 and off below 0.5 (one pull held at its end is one press).
// The Guide button is not bridged. The gamepad owns its bindings object.
class Gamepad : public QObject, public remote_control::BaseDevice
{
    Q_OBJECT
public:
    enum Signals {
        BUTTON_A = 0,
        BUTTON_B = 1,
        BUTTON_X = 2,
        BUTTON_Y = 3,
        BUTTON_L1 = 4,
        BUTTON_R1 = 5,
        BUTTON_L2 = 6,
        BUTTON_R2 = 7,
        BUTTON_SELECT = 8,
        BUTTON_START = 9,
        AXIS_LEFT = 10,
        AXIS_LEFT_Y_POS = 11,
        AXIS_LEFT_Y_NEG = 12,
        AXIS_LEFT_X_POS = 13,
        AXIS_LEFT_X_NEG = 14,
        AXIS_RIGHT = 15,
        AXIS_RIGHT_Y_POS = 16,
        AXIS_RIGHT_Y_NEG = 17,
        AXIS_RIGHT_X_POS = 18,
        AXIS_RIGHT_X_NEG = 19,
        BUTTON_UP = 20,
        BUTTON_DOWN = 21,
        BUTTON_LEFT = 22,
        BUTTON_RIGHT = 23
    };
    Q_ENUM(Signals)

    struct SignalEntry
    {
        int id;
        QString name;
        void (Gamepad::*signal)(bool);
    };

    // deviceId is Qt Gamepad's id of the controller.
    Gamepad(const QString &name, int deviceId, QObject *parent = nullptr);
    ~Gamepad() override;

    QString name() const { return m_name; }
    int deviceId() const { return m_deviceId; }
    QGamepad *qGamepad() const { return m_gamepad.get(); }
    const QVector<SignalEntry> &signalEntries() const { return m_signals; }
    const SignalEntry *findSignal(int id) const;
    // The signal's name, which is also its column in "gamepad_profile".
    static QString signalKey(int id);

    GamepadAction *gamepadActions() const { return m_action.get(); }
    void setBinding(int key, const QVariant &value);
    void bindActions();
    void unbindActions();

signals:
    void buttonA(bool on);
    void buttonB(bool on);
    void buttonX(bool on);
    void buttonY(bool on);
    void buttonL1(bool on);
    void buttonR1(bool on);
    void buttonL2(bool on);
    void buttonR2(bool on);
    void buttonSelect(bool on);
    void buttonStart(bool on);
    void axisLeft(bool on);
    void axisLeftXpos(bool on);
    void axisLeftXneg(bool on);
    void axisLeftYpos(bool on);
    void axisLeftYneg(bool on);
    void axisRight(bool on);
    void axisRightXpos(bool on);
    void axisRightXneg(bool on);
    void axisRightYpos(bool on);
    void axisRightYneg(bool on);
    void buttonUp(bool on);
    void buttonDown(bool on);
    void buttonLeft(bool on);
    void buttonRight(bool on);
    // Declared for the signal table's completeness; never emitted.
    void buttonGuide(bool on);
    void runMacro(QString id);

private:
    // The half of the axis that is on: +1, -1, or 0 for neither.
    void stickHalf(double value, int &latch, void (Gamepad::*positive)(bool), void (Gamepad::*negative)(bool));
    void trigger(double value, bool &latch, void (Gamepad::*signal)(bool));

    QString m_name;
    int m_deviceId;
    std::unique_ptr<QGamepad> m_gamepad;
    int m_leftXLatch = 0;
    int m_leftYLatch = 0;
    int m_rightXLatch = 0;
    int m_rightYLatch = 0;
    bool m_l2Latch = false;
    bool m_r2Latch = false;
    QVector<SignalEntry> m_signals;
    std::unique_ptr<GamepadAction> m_action;
};

Q_DECLARE_METATYPE(Gamepad::Signals)
