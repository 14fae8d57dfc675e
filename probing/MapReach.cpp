/*
 * Compares a height map's probe area and reference point with the travel and homing settings of
 * the controller and returns the first problem found, as translated text with a map file line. The
 * size is tested first and for every map; positions are tested only for maps in machine
 * coordinates, against the interval spanOf() gives for each axis. An empty result means that no
 * problem could be shown, which includes a missing configuration or unknown travel.
 */
#include "probing/MapReach.h"

#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"

#include <QCoreApplication>

#include <algorithm>

using controller::config::ConfigKeys;

namespace {

QString mm(double value)
{
    return QString::number(value, 'f', 3);
}

// The machine coordinates an axis works in: between the origin and the
// travel, on the side of the homing direction where the board homes (its
// origin is then the home switch); without homing the origin is wherever
// the machine was at power-on, and the travel may lie on either side.
struct Span
{
    double low;
    double high;
    // The small tolerance keeps a point exactly on the limit inside despite floating-point
    // rounding.
    bool contains(double value) const { return value >= low - 1e-9 && value <= high + 1e-9; }
};

Span spanOf(const controller::config::Config *config, int axis, double travel)
{
    const std::optional<int> homing = config->knownInt(ConfigKeys::HOMING_ENABLE);
    const std::optional<int> mask = config->knownInt(ConfigKeys::HOMING_DIRECTION_INVERT);
    // Only the lowest bit of the homing setting switches homing on; if either setting is unknown,
    // both sides are allowed.
    if (!homing || !(*homing & 1) || !mask)
        return {-travel, travel};
    // One bit per axis: a mask of 1 with travel 300 gives X 0 to 300 and Y -300 to 0.
    return (*mask & (1 << axis)) ? Span{0.0, travel} : Span{-travel, 0.0};
}

// Stands in for QObject::tr() in these free functions; the context name is part of the key under
// which translations are looked up.
QString tr(const char *text)
{
    return QCoreApplication::translate("MapReach", text);
}

} // namespace

std::optional<HeightMapData::ReachProblem> mapReachProblem(const ProbeSettings &settings,
                                                           const controller::config::Config *config)
{
    if (!config)
        return std::nullopt;
    const std::optional<double> travelX = config->knownTravel(0);
    const std::optional<double> travelY = config->knownTravel(1);
    const QRectF area = settings.area.value();
    if (travelX && area.width() > *travelX + 1e-9)
        return HeightMapData::ReachProblem{
            1, tr("the probe area is %1 mm wide, more than the machine's travel on X, %2 mm ($130).")
                   .arg(mm(area.width()), mm(*travelX))};
    if (travelY && area.height() > *travelY + 1e-9)
        return HeightMapData::ReachProblem{
            1, tr("the probe area is %1 mm deep, more than the machine's travel on Y, %2 mm ($131).")
                   .arg(mm(area.height()), mm(*travelY))};
    if (settings.coordType.value() != 1)
        return std::nullopt;
    const auto outside = [&](double x, double y) {
        // The optionals are tested for presence, not value: an axis of unknown travel never counts
        // as outside.
        return (travelX && !spanOf(config, 0, *travelX).contains(x)) || (travelY && !spanOf(config, 1, *travelY).contains(y));
    };
    const auto where = [&]() {
        QStringList parts;
        if (travelX) {
            const Span x = spanOf(config, 0, *travelX);
            parts << tr("X %1 to %2").arg(mm(x.low), mm(x.high));
        }
        if (travelY) {
            const Span y = spanOf(config, 1, *travelY);
            parts << tr("Y %1 to %2").arg(mm(y.low), mm(y.high));
        }
        return parts.join(QStringLiteral(", "));
    };
    // Two opposite corners suffice, as the limits run parallel to the axes. With X allowed from
    // -300 to 0, an area from -310 to -20 passes the width test at 290 but is caught here by its
    // corner at -310.
    for (const QPointF &corner : {area.topLeft(), area.bottomRight()}) {
        if (outside(corner.x(), corner.y()))
            return HeightMapData::ReachProblem{
                1, tr("the probe area reaches X %1 Y %2 in machine coordinates, outside the machine's travel (%3).")
                       .arg(mm(corner.x()), mm(corner.y()), where())};
    }
    // Tested separately because the reference point need not lie within the probe area.
    if (outside(settings.refPointX.value(), settings.refPointY.value()))
        return HeightMapData::ReachProblem{
            2, tr("the reference point X %1 Y %2 lies outside the machine's travel in machine coordinates (%3).")
                   .arg(mm(settings.refPointX.value()), mm(settings.refPointY.value()), where())};
    return std::nullopt;
}
