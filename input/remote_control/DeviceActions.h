#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVector>

namespace remote_control {

// One action a device can ask for; the wiring connects triggered to the
// machine. Key actions carry no payload, jog actions a JogInfo.
class Action : public QObject
{
    Q_OBJECT
public:
    enum Value {
        RESET = 0,
        STOP = 1,
        START_PAUSE = 2,
        MACRO1 = 3,
        MACRO2 = 4,
        MACRO3 = 5,
        MACRO4 = 6,
        MACRO5 = 7,
        MACRO6 = 8,
        MACRO7 = 9,
        MACRO8 = 10,
        MACRO9 = 11,
        MACRO10 = 12,
        FEED_PLUS = 13,
        FEED_MINUS = 14,
        SPINDLE_PLUS = 15,
        SPINDLE_MINUS = 16,
        M_HOME = 17,
        SAFE_Z = 18,
        W_HOME = 19,
        SPINDLE_ON_OFF = 20,
        PROBE_Z = 21,
        JOG_STEP = 22,
        JOG_CONTINUOUS_START = 23,
        JOG_CONTINUOUS_CONTINUE = 24,
        JOG_CONTINUOUS_STOP = 25
    };
    Q_ENUM(Value)

    explicit Action(int value) : QObject(nullptr), m_value(value) {}
    int value() const { return m_value; }

signals:
    void triggered(const QVariant &payload);

private:
    int m_value;
};

// Keys held down together, in the order they went down.
class KeySequence : public QObject
{
    Q_OBJECT
public:
    explicit KeySequence(QObject *parent = nullptr) : QObject(parent) {}

    KeySequence &addKey(int key)
    {
        m_keys.append(key);
        return *this;
    }
    // The first occurrence; nothing when the key is not held.
    void removeKey(int key)
    {
        const int at = m_keys.indexOf(key);
        if (at >= 0)
            m_keys.remove(at);
    }
    bool isEmpty() const { return m_keys.isEmpty(); }
    const QVector<int> &keys() const { return m_keys; }
    bool operator==(const KeySequence &other) const { return m_keys == other.m_keys; }

signals:
    void triggered();

private:
    QVector<int> m_keys;
};

// Collects the keys that are down and compares them with the registered
// sequences; when a sequence fires is the kind's rule.
class AKeySequenceDetector : public QObject
{
    Q_OBJECT
public:
    explicit AKeySequenceDetector(QObject *parent = nullptr);
    ~AKeySequenceDetector() override;

    // Takes the sequence (it becomes a child); an empty one is deleted and
    // null returned.
    KeySequence *addSequence(KeySequence *sequence);
    // The first registered sequence equal to the keys down; null when no
    // key is down or none matches.
    KeySequence *findMatch() const;
    const KeySequence &current() const { return *m_current; }
    // Forgets the keys down without firing anything: the device lost them
    // (reset, closed) and will not tell their release.
    void forgetKeys();

public slots:
    virtual void pressKey(int key);
    virtual void releaseKey(int key);

private:
    QList<KeySequence *> m_sequences;
    KeySequence *m_current;
};

// Fires on release: at the first release after a press, the keys down then
// (the released one included, in press order) are compared; a match fires,
// and either way the detector disarms until the next press. So a chord with
// FN fires whichever of its keys goes up first, a single key fires on its
// release, FN alone fires nothing, and a key that was down before FN (or
// that another key joined) fires nothing when the other goes up first, nor
// on its own release after that.
class ReleaseDetector : public AKeySequenceDetector
{
    Q_OBJECT
public:
    using AKeySequenceDetector::AKeySequenceDetector;

public slots:
    void pressKey(int key) override;
    void releaseKey(int key) override;

private:
    bool m_armed = true;
};

// A device's table of actions, one per value, and its key detector.
class DeviceActions : public QObject
{
    Q_OBJECT
public:
    explicit DeviceActions(QObject *parent = nullptr);

    // A new action for the value (it replaces a stored one; the old stays a child).
    Action *addAction(int value);
    Action *action(int value) const { return m_actions.value(value); }
    ReleaseDetector *detector() const { return m_detector; }

private:
    ReleaseDetector *m_detector;
    QHash<int, Action *> m_actions;
};

} // namespace remote_control
