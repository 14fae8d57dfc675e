#pragma once

#include <QObject>
#include <QString>

// The namespace's one meta-object lives in this header; further enumerations
// of the namespace that need run-time key names belong here too.
namespace controller {
Q_NAMESPACE

// The six axes. The value indexes every six-component position and every
// per-axis family of configuration keys; an axis's bit in a mask is 1 << value.
// The fixed underlying type keeps any number, so a name lookup of a value
// that is no axis is well defined.
enum AxisId : int {
    X = 0,
    Y = 1,
    Z = 2,
    A = 3,
    B = 4,
    C = 5,
};
Q_ENUM_NS(AxisId)

// "X" to "C"; empty for a value that is no axis.
QString axisIdName(AxisId id);
// Exact, case-sensitive key lookup; writes nothing when the text is no axis name.
bool axisIdFromKey(const QString &text, AxisId *id);
AxisId axisIdFromName(const QString &text, AxisId fallback);
// -1 when the text is no axis name.
int axisIndexFromName(const QString &text);

} // namespace controller
