/*
 * Declares the small QObject types through which scripts read homing, overrides, spindle, coolant
 * and outputs. State is the root: its properties hand out the homing, override and spindle
 * objects, while StateOutputs stands alone over one pin state. None of them caches a value or owns
 * its source.
 */
#pragma once

#include <QObject>
#include <QPointer>

namespace controller {
// Forward declarations are enough because no inline method here dereferences a source; the code
// that does sits in the .cpp, which includes the full types.
class CncStatus;
class IOState;
} // namespace controller

// Live views of the controller status for macros ($.state, $.outputs,
// $.ext.outputs). Every method reads the value at the moment of the call;
// without a status object they read 0.

class StateHoming : public QObject
{
    Q_OBJECT
public:
    StateHoming(controller::CncStatus *status, QObject *parent);
    Q_INVOKABLE int all() const;
    // Each letter is a fixed axis number, counted from 0.
    Q_INVOKABLE int x() const { return axis(0); }
    Q_INVOKABLE int y() const { return axis(1); }
    Q_INVOKABLE int z() const { return axis(2); }
    Q_INVOKABLE int a() const { return axis(3); }
    Q_INVOKABLE int b() const { return axis(4); }
    Q_INVOKABLE int c() const { return axis(5); }

private:
    // Not invokable, so a script can reach an axis only through the named methods above and cannot
    // pass a number of its own.
    int axis(int id) const;
    // QPointer becomes null by itself when the status is destroyed, so a macro object that
    // outlives it still reads 0.
    QPointer<controller::CncStatus> m_status;
};

// Passes the three override values on as the status gives them, without scaling or rounding.
class StateOverride : public QObject
{
    Q_OBJECT
public:
    StateOverride(controller::CncStatus *status, QObject *parent);
    Q_INVOKABLE double feed() const;
    Q_INVOKABLE double rapid() const;
    Q_INVOKABLE double spindle() const;

private:
    QPointer<controller::CncStatus> m_status;
};

class StateSpindle : public QObject
{
    Q_OBJECT
public:
    StateSpindle(controller::CncStatus *status, QObject *parent);
    // Read independently of status(): the speed is not forced to 0 when the tool is not working.
    Q_INVOKABLE double speed() const;
    // 0 off, 1 clockwise, 2 counter-clockwise.
    Q_INVOKABLE int status() const;

private:
    QPointer<controller::CncStatus> m_status;
};

// The three object properties are CONSTANT because the pointers are set once in the constructor;
// the values read through them still change.
class State : public QObject
{
    Q_OBJECT
    Q_PROPERTY(StateHoming *homing READ homing CONSTANT)
    Q_PROPERTY(StateOverride *ov READ ov CONSTANT)
    Q_PROPERTY(StateSpindle *spindle READ spindle CONSTANT)
public:
    State(controller::CncStatus *status, QObject *parent);
    Q_INVOKABLE double feed() const;
    Q_INVOKABLE int flood() const;
    Q_INVOKABLE int mist() const;
    StateHoming *homing() const { return m_homing; }
    StateOverride *ov() const { return m_override; }
    StateSpindle *spindle() const { return m_spindle; }

private:
    QPointer<controller::CncStatus> m_status;
    // Created with this State as their QObject parent, which deletes them; they need no delete
    // here and must not be kept beyond the State's life.
    StateHoming *m_homing;
    StateOverride *m_override;
    StateSpindle *m_spindle;
};

// Outputs o1 to o16 of one pin state: 1 while the output with that signal
// index is active, else 0 (also for an output the controller does not have).
class StateOutputs : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double o1 READ o1 CONSTANT)
    Q_PROPERTY(double o2 READ o2 CONSTANT)
    Q_PROPERTY(double o3 READ o3 CONSTANT)
    Q_PROPERTY(double o4 READ o4 CONSTANT)
    Q_PROPERTY(double o5 READ o5 CONSTANT)
    Q_PROPERTY(double o6 READ o6 CONSTANT)
    Q_PROPERTY(double o7 READ o7 CONSTANT)
    Q_PROPERTY(double o8 READ o8 CONSTANT)
    Q_PROPERTY(double o9 READ o9 CONSTANT)
    Q_PROPERTY(double o10 READ o10 CONSTANT)
    Q_PROPERTY(double o11 READ o11 CONSTANT)
    Q_PROPERTY(double o12 READ o12 CONSTANT)
    Q_PROPERTY(double o13 READ o13 CONSTANT)
    Q_PROPERTY(double o14 READ o14 CONSTANT)
    Q_PROPERTY(double o15 READ o15 CONSTANT)
    Q_PROPERTY(double o16 READ o16 CONSTANT)
public:
    StateOutputs(controller::IOState *outputs, QObject *parent);
    // Callable from C++ only, as it is neither a slot nor invokable; scripts use the o1 to o16
    // properties.
    double output(int index) const;
    // The index equals the number in the name, so o1 asks for index 1 and index 0 has no property.
    double o1() const { return output(1); }
    double o2() const { return output(2); }
    double o3() const { return output(3); }
    double o4() const { return output(4); }
    double o5() const { return output(5); }
    double o6() const { return output(6); }
    double o7() const { return output(7); }
    double o8() const { return output(8); }
    double o9() const { return output(9); }
    double o10() const { return output(10); }
    double o11() const { return output(11); }
    double o12() const { return output(12); }
    double o13() const { return output(13); }
    double o14() const { return output(14); }
    double o15() const { return output(15); }
    double o16() const { return output(16); }

private:
    QPointer<controller::IOState> m_outputs;
};
