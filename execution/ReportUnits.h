#pragma once

#include "core/Vector.h"

#include <optional>

namespace controller {
class CncDataProvider;
}

// Positions the board reports (status "MPos", "WPos", "WCO", a probe's
// "PRB", the "$#" offsets) are in its report units, setting $13: inches when
// it is 1. What the program writes into lines of its own, and what the
// macros write (in millimetres, after "G21"), takes them in millimetres.
namespace report_units {

// The position with its lengths (X, Y, Z) in millimetres; the rotary axes
// stay in degrees. While the report units are not known (none given) the
// lengths are not numbers: whoever writes them refuses them.
Vector6D millimetres(const Vector6D &reported, std::optional<bool> reportInches);
// The board reports in inches ($13 = 1); none while its configuration does
// not know the setting (and without one).
std::optional<bool> reportsInches(const controller::CncDataProvider *provider);
// The same with the controller's configuration telling the units.
Vector6D millimetres(const Vector6D &reported, const controller::CncDataProvider *provider);

} // namespace report_units
