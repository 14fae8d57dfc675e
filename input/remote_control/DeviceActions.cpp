/*
 * Matches the keys held on a device against registered sequences and keeps the device's table of
 * actions. Presses and releases edit the key list in m_current; ReleaseDetector adds when to
 * compare it.
 */
#include "input/remote_control/DeviceActions.h"

namespace remote_control {

AKeySequenceDetector::AKeySequenceDetector(QObject *parent) : QObject(parent), m_current(new KeySequence) {}

AKeySequenceDetector::~AKeySequenceDetector()
{
    delete m_current;
}

KeySequence *AKeySequenceDetector::addSequence(KeySequence *sequence)
{
    if (!sequence)
        return nullptr;
    if (sequence->isEmpty()) {
        delete sequence;
        return nullptr;
    }
    sequence->setParent(this);
    m_sequences.append(sequence);
    return sequence;
}

KeySequence *AKeySequenceDetector::findMatch() const
{
    if (m_current->isEmpty())
        return nullptr;
    for (KeySequence *sequence : m_sequences) {
        // Order counts: keys pressed as 13, 3 do not match a sequence built as 3, 13.
        if (*sequence == *m_current)
            return sequence;
    }
    return nullptr;
}

void AKeySequenceDetector::forgetKeys()
{
    delete m_current;
    m_current = new KeySequence;
}

void AKeySequenceDetector::pressKey(int key)
{
    m_current->addKey(key);
}

void AKeySequenceDetector::releaseKey(int key)
{
    m_current->removeKey(key);
}

void ReleaseDetector::pressKey(int key)
{
    AKeySequenceDetector::pressKey(key);
    m_armed = true;
}

void ReleaseDetector::releaseKey(int key)
{
    // The keys down together were one gesture: what is left down after its
    // first release is no new one.
    KeySequence *match = m_armed ? findMatch() : nullptr;
    m_armed = false;
    // Removed only after findMatch, which needs the released key still in the list. With 13 and 3
    // down, releasing 3 compares [13, 3]; the later release of 13 finds the detector disarmed.
    AKeySequenceDetector::releaseKey(key);
    if (match)
        emit match->triggered();
}

DeviceActions::DeviceActions(QObject *parent) : QObject(parent), m_detector(new ReleaseDetector(this)) {}

Action *DeviceActions::addAction(int value)
{
    auto *action = new Action(value);
    action->setParent(this);
    m_actions.insert(value, action);
    return action;
}

} // namespace remote_control
