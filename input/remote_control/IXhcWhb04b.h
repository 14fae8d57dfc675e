#pragma once

#include <QObject>

namespace remote_control {

// The XHC WHB04B pendant as the rest of the program sees it: its keys,
// its feed and axis knobs and its hand wheel, as signals in the GUI thread.
class IXhcWhb04b : public QObject
{
    Q_OBJECT
public:
    enum Key {
        RESET = 0,
        STOP = 1,
        START = 2,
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
        FN = 13,
        CONTINUOUS = 14,
        STEP = 15
    };
    Q_ENUM(Key)
    enum Feed { P2 = 0, P5 = 1, P10 = 2, P30 = 3, P60 = 4, P100 = 5, LEAD = 6 };
    Q_ENUM(Feed)
    enum Axis { OFF = 0, X = 1, Y = 2, Z = 3, A = 4, B = 5, C = 6 };
    Q_ENUM(Axis)

    using QObject::QObject;

signals:
    void keyPressed(remote_control::IXhcWhb04b::Key key);
    void keyReleased(remote_control::IXhcWhb04b::Key key);
    void feedChanged(remote_control::IXhcWhb04b::Feed feed);
    void axisChanged(remote_control::IXhcWhb04b::Axis axis);
    // Hand wheel steps since the last report, signed.
    void jog(int steps);
    // The pendant delivers no more input: it was closed (unplugged,
    // deselected, the program quits) or its read failed. A jog it drives
    // must end now.
    void inputLost();
    // The pendant forgot its state: its idle report (switched off, out of
    // range) or a new open. Keys that were down count as up without a
    // release, so that nothing fires for them; a key still held is told
    // pressed again by the next report.
    void stateReset();
};

} // namespace remote_control
