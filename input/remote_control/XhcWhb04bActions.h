#pragma once

#include "input/remote_control/DeviceActions.h"
#include "input/remote_control/IXhcWhb04b.h"
#include "input/remote_control/RemoteControlTypes.h"

namespace remote_control {

class HandWheelJog;

// The pendant's actions: its keys as single keys and FN chords (fired on
// release by the detector), the mode keys CONTINUOUS and STEP, and the
// hand wheel through a HandWheelJog into the four jog actions, whose
// JogInfo takes the distance or the feed from the feed knob:
//
//   knob           step mode: step per wheel step   continuous: feed %
//   P2  (2-5 %)    0.001                             lo + s x (hi - lo) / 100,
//   P5  (5-10 %)   0.01                              s = min(|steps| x 2, 100)
//   P10 (10-30 %)  0.1
//   P30 (30-60 %)  1.0
//   P60 (60-100 %) 5.0
//   P100, LEAD     10.0                              100
//
// Keys the pendant forgets (stateReset, inputLost) leave the chord without
// firing: a key held across an idle report or an unplug is no FN for the
// next key.
//
// Step mode jogs at feed 100 (the axis' maximum rate). The wheel jogs
// nothing until both knobs have been reported (a turn before the feed
// knob is known would take the largest step), nor after the pendant was
// lost, until it reports them again.
//
//   keys          action          keys            action
//   RESET         RESET           FN + MACRO1     FEED_PLUS
//   STOP          STOP            FN + MACRO2     FEED_MINUS
//   START         START_PAUSE     FN + MACRO3     SPINDLE_PLUS
//   MACRO1..10    MACRO1..10      FN + MACRO4     SPINDLE_MINUS
//                                 FN + MACRO5     M_HOME
//                                 FN + MACRO6     SAFE_Z
//                                 FN + MACRO7     W_HOME
//                                 FN + MACRO8     SPINDLE_ON_OFF
//                                 FN + MACRO9     PROBE_Z
class XhcWhb04bActions : public DeviceActions
{
    Q_OBJECT
public:
    explicit XhcWhb04bActions(IXhcWhb04b *pendant);

    HandWheelJog *handWheelJog() const { return m_wheel; }
    IXhcWhb04b::Feed feedPosition() const { return m_feed; }
    // The feed knob has been reported since the start or the pendant's loss.
    bool isFeedKnown() const { return m_feedKnown; }
    IXhcWhb04b::Axis axisPosition() const { return m_axis; }

    // The JogInfo of a wheel event for the knob position and mode.
    static JogInfo jogInfo(Axis axis, int steps, IXhcWhb04b::Feed feed, bool continuous);

private:
    void triggerJog(int value, Axis axis, int steps);

    IXhcWhb04b *m_pendant;
    IXhcWhb04b::Feed m_feed = IXhcWhb04b::LEAD;
    bool m_feedKnown = false;
    IXhcWhb04b::Axis m_axis = IXhcWhb04b::OFF;
    HandWheelJog *m_wheel;
};

} // namespace remote_control
