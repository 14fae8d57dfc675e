#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace controller {

// The pins of one kind the controller reports as active in its status lines.
// Every pin name has a signal index, the number by which the rest of the
// program knows the pin (several names may share one), and an active flag.
// Each pin is also a dynamic property named by the lower-case pin name, so
// that scripts can read it: 1 when set active, 0 when cleared, and the
// measured value for an analog input.
class IOState : public QObject
{
    Q_OBJECT
public:
    using Indexes = QMap<QString, int>;
    using States = QMap<QString, bool>;

    explicit IOState(QObject *parent = nullptr);
    // Empty maps, then assign(other).
    IOState(const IOState &other);
    IOState &operator=(const IOState &other) { return assign(other); }

    // Marks the name active (adding it when unknown) and sets its property to 1.
    void setActive(const QString &name);
    // setActive for each pin a status field names (a report gives at most
    // StatusReport::maxPins of them: every name is a script property, and
    // setting one costs time in the number there are).
    void setActiveAll(const QStringList &names);
    // The analog input n ("ain<n>"): active, its property the value.
    void setAnalogInput(int n, double value);
    // Takes the other's names and states when they differ from this object's,
    // updates the properties this object already has, and emits changed().
    IOState &assign(const IOState &other);
    // Every state false and every pin property 0; changed() when a state was
    // active, so that no view keeps showing a pin the board no longer reports.
    void clearStates();
    // One inactive state per known name; properties are left alone.
    void resetStates();

    // Whether any name with that signal index is active.
    bool isActive(int index) const;
    // Signal index -> the first active name in name order, or an empty text.
    QMap<int, QString> activeSignals() const;
    // 0 for a name without index.
    int indexOf(const QString &name) const { return m_indexes.value(name, 0); }

    const Indexes &indexes() const { return m_indexes; }
    const States &states() const { return m_states; }

    bool operator==(const IOState &other) const { return m_states == other.m_states; }
    bool operator!=(const IOState &other) const { return !(*this == other); }

signals:
    void changed();

protected:
    Indexes m_indexes;
    States m_states;
};

// The active pin names in ascending index order, blank-separated and trimmed.
QString activeSignalsText(const IOState &state);

// The controller's input pins ("Pn:").
class InputsState : public IOState
{
    Q_OBJECT
public:
    InputsState();

private:
    void buildSignals();
};

// The controller's outputs ("Op:").
class OutputsState : public IOState
{
    Q_OBJECT
public:
    OutputsState();

private:
    void buildSignals();
};

// The extension board's inputs I1 to I16 ("Xi:").
class BoardInputsState : public IOState
{
    Q_OBJECT
public:
    BoardInputsState();

private:
    void buildSignals();
};

// The extension board's outputs O1 to O16 ("Xo:"), without the controller's
// spindle and coolant letters.
class BoardOutputsState : public OutputsState
{
    Q_OBJECT
public:
    BoardOutputsState();

private:
    void buildSignals();
};

} // namespace controller
