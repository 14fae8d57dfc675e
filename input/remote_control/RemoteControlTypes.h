#pragma once

#include <QMetaType>
#include <QObject>

namespace remote_control {
Q_NAMESPACE

// The axis a pendant jogs: the pendant's axis knob position minus one.
enum Axis { X = 0, Y = 1, Z = 2, A = 3, B = 4, C = 5 };
Q_ENUM_NS(Axis)

// What a jog action of a device carries: the axis, the distance (machine
// units, 0 in continuous jogging) and the feed in percent of the axis'
// maximum rate, signed in continuous jogging (the sign is the direction).
struct JogInfo
{
    int axis = X;
    double step = 0.0;
    double feed = 0.0;
};

} // namespace remote_control

Q_DECLARE_METATYPE(remote_control::JogInfo)
