#pragma once

#include "core/Vector.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace controller {

// The six-component vector of a status field ("1.000,2.000,3.000"): the
// first six values, missing ones 0; the zero vector for two values or fewer.
Vector6D parseVector6(const QString &text);

// The values of a text split at the separator (empty parts kept, each read
// as a decimal, 0 when it is none).
QList<double> parseDoubleList(const QString &text, const QString &separator);

// One status report ("<Idle|MPos:...|FS:...>") taken apart into its values,
// and nothing more: what the values mean for the machine (which axis moved,
// which pins a view shows, how many analog values the board has) is the
// status model's (CncStatus::apply).
//
// Parsing touches no shared state, so that the link's thread reads each
// report as it arrives and the GUI thread only takes the values. Each field
// is searched anywhere in the line; a field left out stays empty, a value
// that is no number reads as 0, and an unknown state name stays as it was
// written (the model reads it as UNKNOWN).
struct StatusReport
{
    // The text the report was read from.
    QString line;
    // The text after "<" up to the first ",", "^", "|" or ">".
    QString stateName;
    std::optional<Vector6D> machinePosition;
    std::optional<Vector6D> workOffset;

    struct FeedAndSpeed
    {
        double feed = 0.0;
        double speed = 0.0;
        // The measured speed, when a third value was given.
        std::optional<double> measured;
    };
    std::optional<FeedAndSpeed> feedAndSpeed;

    // "Bf:" free planner blocks and free buffer bytes.
    struct Buffer
    {
        int freeBlocks = 0;
        int freeBytes = 0;
    };
    std::optional<Buffer> buffer;

    std::optional<int> mpg;
    std::optional<quint32> uptime;
    std::optional<quint32> sysFlags;

    // "H:": homing done, and the mask of homed axes (-1: none given).
    struct Homing
    {
        bool done = false;
        int mask = -1;
    };
    std::optional<Homing> homing;

    struct Overrides
    {
        int feed = 0;
        int rapid = 0;
        int spindle = 0;
        // The accessory letters of "A:"; empty when it was left out.
        std::optional<QString> accessories;
    };
    // "A:" is read only beside "Ov:", as the board sends them.
    std::optional<Overrides> overrides;

    // Torch height control: all 0 and no signals when "THC:" was left out.
    struct TorchHeight
    {
        int rate = 0;
        int minFeedRate = 0;
        int minHeight = 0;
        int maxHeight = 0;
        int absRate = 0;
        double arcVoltage = 0.0;
        QString signalLetters;
    };
    TorchHeight torchHeight;

    // The pins a field names, at most maxPins of them, and how many more it
    // named: every pin becomes a script property, and a report naming
    // thousands would cost the GUI thread more than a poll interval.
    struct Pins
    {
        QStringList names;
        int ignored = 0;
    };
    static constexpr int maxPins = 256;
    Pins inputs;
    Pins outputs;
    // The "Adc:" values, raw, at most maxAnalogValues of them; empty when
    // the field was left out. analogReported counts every value it had.
    static constexpr int maxAnalogValues = 64;
    QList<double> analogValues;
    int analogReported = 0;

    std::optional<QList<double>> encoderPositions;
    std::optional<QList<double>> encoderErrors;
    std::optional<QList<double>> encoderVelocities;
    std::optional<int> encoderAlarms;
    // "T:" (tool number, second value).
    std::optional<QPair<int, int>> tool;

    // The extension board: "Xs:" its state, "Xi:" and "Xo:" its pins.
    std::optional<QString> extensionStateName;
    Pins extensionInputs;
    Pins extensionOutputs;

    static StatusReport parse(const QString &line);
};

using StatusReportPtr = std::shared_ptr<const StatusReport>;

} // namespace controller

Q_DECLARE_METATYPE(controller::StatusReportPtr)
