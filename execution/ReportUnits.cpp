/*
 * Converts reported positions to millimetres: the overload taking a provider asks reportsInches
 * for the units and hands the answer, possibly none, to the overload that does the arithmetic.
 */
#include "execution/ReportUnits.h"

#include "controller/CncDataProvider.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"

#include <limits>

namespace report_units {

Vector6D millimetres(const Vector6D &reported, std::optional<bool> reportInches)
{
    Vector6D result = reported;
    // Axes 3 to 5 keep the copied values. Reported inches turn X 2.0 into 50.8; with millimetres,
    // neither branch runs.
    for (int axis = 0; axis < 3; ++axis) {
        if (!reportInches)
            result[axis] = std::numeric_limits<float>::quiet_NaN();
        else if (*reportInches)
            result[axis] = float(double(reported[axis]) * 25.4);
    }
    return result;
}

std::optional<bool> reportsInches(const controller::CncDataProvider *provider)
{
    const controller::config::Config *config = provider ? provider->config() : nullptr;
    const std::optional<int> value =
        config ? config->knownInt(controller::config::ConfigKeys::REPORT_INCHES) : std::nullopt;
    // None stays distinct from false, which would let unconverted lengths pass as millimetres.
    if (!value)
        return std::nullopt;
    return *value != 0;
}

Vector6D millimetres(const Vector6D &reported, const controller::CncDataProvider *provider)
{
    return millimetres(reported, reportsInches(provider));
}

} // namespace report_units
