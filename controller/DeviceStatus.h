#pragma once

#include <QObject>
#include <QString>

namespace controller {

// The machine states the controller reports as the first field of a status
// report, with the text it sends and the text the user sees. No instance is
// made; the class carries the enumeration and its translation context.
class DeviceStatus : public QObject
{
    Q_OBJECT
public:
    // Values are fixed: other code tests ranges of them (JOG lies between DOOR0
    // and DOOR1). DISCONECTED keeps the spelling the firmware and the rest of
    // the program use. The fixed underlying type keeps any number, so a
    // lookup of a value outside the enumeration is well defined.
    enum Status : int {
        UNKNOWN = 0,
        IDLE = 1,
        ALARM = 2,
        RUN = 3,
        HOME = 4,
        HOLD0 = 5,
        HOLD1 = 6,
        QUEUE = 7,
        CHECK = 8,
        DOOR0 = 9,
        JOG = 10,
        DOOR1 = 11,
        DOOR2 = 12,
        DOOR3 = 13,
        DOOR4 = 14,
        DISCONECTED = 15,
    };
    Q_ENUM(Status)

    explicit DeviceStatus(QObject *parent = nullptr) : QObject(parent) {}

    // The state whose report text equals the text exactly; UNKNOWN when none does.
    static Status statusFromName(const QString &reportText);
    // The translated display text; empty for a value that is no state.
    static QString statusText(Status status);
};

} // namespace controller
