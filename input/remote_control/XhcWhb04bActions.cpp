/*
 * Turns the pendant's key, knob and wheel signals into the triggered signals of registered
 * actions. Keys pass through the inherited release detector, whose sequences are built from one
 * table of key lists and action ids. Knob signals only update stored positions; a wheel signal is
 * checked against those, handed to the HandWheelJog, comes back as one of four jog signals and
 * leaves as an action carrying a JogInfo. All of this is wired in the constructor, and the order
 * of the connections matters when the pendant is lost.
 */
#include "input/remote_control/XhcWhb04bActions.h"

#include "input/remote_control/HandWheelJog.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace remote_control {

XhcWhb04bActions::XhcWhb04bActions(IXhcWhb04b *pendant)
    : DeviceActions(pendant)
    , m_pendant(pendant)
    , m_wheel(new HandWheelJog(this))
{
    ReleaseDetector *keys = detector();
    connect(pendant, &IXhcWhb04b::keyPressed, this, [keys](IXhcWhb04b::Key key) { keys->pressKey(int(key)); });
    connect(pendant, &IXhcWhb04b::keyReleased, this, [keys](IXhcWhb04b::Key key) { keys->releaseKey(int(key)); });
    // Keys the pendant forgot (its idle report, unplugged) must not stay
    // in the chord: their release never comes.
    connect(pendant, &IXhcWhb04b::stateReset, this, [keys]() { keys->forgetKeys(); });
    connect(pendant, &IXhcWhb04b::inputLost, this, [keys]() { keys->forgetKeys(); });

    const QList<std::pair<QList<int>, int>> table{
        {{IXhcWhb04b::RESET}, Action::RESET},
        {{IXhcWhb04b::STOP}, Action::STOP},
        {{IXhcWhb04b::START}, Action::START_PAUSE},
        {{IXhcWhb04b::MACRO1}, Action::MACRO1},
        {{IXhcWhb04b::MACRO2}, Action::MACRO2},
        {{IXhcWhb04b::MACRO3}, Action::MACRO3},
        {{IXhcWhb04b::MACRO4}, Action::MACRO4},
        {{IXhcWhb04b::MACRO5}, Action::MACRO5},
        {{IXhcWhb04b::MACRO6}, Action::MACRO6},
        {{IXhcWhb04b::MACRO7}, Action::MACRO7},
        {{IXhcWhb04b::MACRO8}, Action::MACRO8},
        {{IXhcWhb04b::MACRO9}, Action::MACRO9},
        {{IXhcWhb04b::MACRO10}, Action::MACRO10},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO1}, Action::FEED_PLUS},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO2}, Action::FEED_MINUS},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO3}, Action::SPINDLE_PLUS},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO4}, Action::SPINDLE_MINUS},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO5}, Action::M_HOME},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO6}, Action::SAFE_Z},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO7}, Action::W_HOME},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO8}, Action::SPINDLE_ON_OFF},
        {{IXhcWhb04b::FN, IXhcWhb04b::MACRO9}, Action::PROBE_Z},
    };
    // The action is registered before its keys, so it exists even when addSequence returns null;
    // it then merely has no keys connected to it. Key actions carry an empty QVariant, unlike the
    // jog actions, which carry a JogInfo.
    for (const auto &row : table) {
        Action *action = addAction(row.second);
        auto *sequence = new KeySequence;
        for (const int key : row.first)
            sequence->addKey(key);
        if (KeySequence *added = keys->addSequence(sequence))
            connect(added, &KeySequence::triggered, action, [action]() { emit action->triggered(QVariant()); });
    }

    // The separate flag is needed because LEAD is both the start value of m_feed and a real knob
    // position, so the value alone cannot tell whether the knob was reported.
    connect(pendant, &IXhcWhb04b::feedChanged, this, [this](IXhcWhb04b::Feed feed) {
        m_feed = feed;
        m_feedKnown = true;
    });
    connect(pendant, &IXhcWhb04b::axisChanged, this, [this](IXhcWhb04b::Axis axis) { m_axis = axis; });

    KeySequence *continuous = keys->addSequence(&(new KeySequence)->addKey(IXhcWhb04b::CONTINUOUS));
    connect(continuous, &KeySequence::triggered, this, [this]() { m_wheel->setContinuous(true); });
    KeySequence *step = keys->addSequence(&(new KeySequence)->addKey(IXhcWhb04b::STEP));
    connect(step, &KeySequence::triggered, this, [this]() { m_wheel->setContinuous(false); });

    // These four have no key sequence: triggerJog finds them by id, and would emit nothing if they
    // were not registered here.
    for (const int value : {Action::JOG_STEP, Action::JOG_CONTINUOUS_START, Action::JOG_CONTINUOUS_CONTINUE,
                            Action::JOG_CONTINUOUS_STOP})
        addAction(value);
    m_wheel->setInterval(HandWheelJog::defaultIntervalMs);
    // OFF must be ruled out before the cast, because Axis is numbered one below the knob positions
    // and OFF has no counterpart there.
    connect(pendant, &IXhcWhb04b::jog, this, [this](int steps) {
        if (m_axis != IXhcWhb04b::OFF && m_feedKnown)
            m_wheel->onWheel(Axis(m_axis - 1), steps);
    });
    connect(m_wheel, &HandWheelJog::stepJog, this,
            [this](Axis axis, int steps) { triggerJog(Action::JOG_STEP, axis, steps); });
    connect(m_wheel, &HandWheelJog::continuousJogStarted, this,
            [this](Axis axis, int steps) { triggerJog(Action::JOG_CONTINUOUS_START, axis, steps); });
    connect(m_wheel, &HandWheelJog::continuousJogContinue, this,
            [this](Axis axis, int steps) { triggerJog(Action::JOG_CONTINUOUS_CONTINUE, axis, steps); });
    connect(m_wheel, &HandWheelJog::continuousJogStopped, this,
            [this](Axis axis, int steps) { triggerJog(Action::JOG_CONTINUOUS_STOP, axis, steps); });
    // Nothing drives the wheel's jog any more.
    connect(pendant, &IXhcWhb04b::inputLost, m_wheel, &HandWheelJog::stop);
    // Then the knobs: a pendant plugged in again (maybe another one) tells
    // them anew.
    connect(pendant, &IXhcWhb04b::inputLost, this, [this]() {
        // Qt calls slots in the order they were connected, so the wheel's stop runs before this
        // reset, and a stop jog emitted from it still sees the old feed position.
        m_feed = IXhcWhb04b::LEAD;
        m_feedKnown = false;
        m_axis = IXhcWhb04b::OFF;
    });
}

JogInfo XhcWhb04bActions::jogInfo(Axis axis, int steps, IXhcWhb04b::Feed feed, bool continuous)
{
    // In step mode the direction is the sign of the distance: -3 steps at P10 give a step of -0.3
    // with feed 100. In continuous mode it is the sign of the feed, and info.step is left as
    // constructed.
    JogInfo info;
    info.axis = axis;
    if (!continuous) {
        static const double sizes[] = {0.001, 0.01, 0.1, 1.0, 5.0, 10.0, 10.0};
        info.step = steps * sizes[feed];
        info.feed = 100;
        return info;
    }
    double magnitude = 100;
    // P100 and LEAD must stay out of this branch: bounds has only five rows, P2 to P60, and is
    // indexed by the knob position.
    if (feed != IXhcWhb04b::P100 && feed != IXhcWhb04b::LEAD) {
        static const double bounds[][2] = {{2, 5}, {5, 10}, {10, 30}, {30, 60}, {60, 100}};
        const double lo = bounds[feed][0];
        const double hi = bounds[feed][1];
        // The speed saturates at 50 steps. For example, -10 steps at P30 give a speed of 20, a
        // magnitude of 30 + 20 x 30 / 100 = 36 and so a feed of -36; 0 steps give the lower bound,
        // positive.
        const double speed = std::min(std::abs(steps) * 100.0 / 50.0, 100.0);
        magnitude = lo + speed * (hi - lo) / 100.0;
    }
    info.feed = steps < 0 ? -magnitude : magnitude;
    return info;
}

void XhcWhb04bActions::triggerJog(int value, Axis axis, int steps)
{
    // Knob and mode are read when the jog is emitted, so a feed knob turned during a continuous
    // jog shows in the next jog signal.
    if (Action *jog = action(value))
        emit jog->triggered(QVariant::fromValue(jogInfo(axis, steps, m_feed, m_wheel->isContinuous())));
}

} // namespace remote_control
