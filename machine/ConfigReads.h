#pragma once

#include "controller/Tool.h"

#include <optional>

namespace controller::config {
class Config;
}

// The configuration settings the machine control reads. A board may lack
// any of them (a stock firmware has no torch height keys, a partial read
// holds only some): each read here falls back to the factory default of
// its setting rather than throw into a signal handler. A setting the
// configuration holds but does not know (after a reset, a lost link or a
// failed read) reads as its fallback too, never as its older value: homing
// is off then, the spindle range that of the factory; what acts on the
// value reads the known* forms and refuses while they are empty.
namespace machine {

// $32; Milling when missing or unknown.
controller::Tool::ToolType toolMode(const controller::config::Config &config);
// $32; Milling when missing, empty while unknown.
std::optional<controller::Tool::ToolType> knownToolMode(const controller::config::Config &config);
// $32 is 4 (Plasma) and $350 neither 0 nor 3; false when either is missing.
bool isPlasmaThc(const controller::config::Config &config);
// Bits 0 and 1 of $22; off when it is missing.
bool homingEnabled(const controller::config::Config &config);
bool homingEnabledPerAxis(const controller::config::Config &config);
// $30 and $31; 24000 and 0 when missing or unknown.
int maxSpindleSpeed(const controller::config::Config &config);
int minSpindleSpeed(const controller::config::Config &config);
// Both known, or missing (the factory range then).
bool isSpindleRangeKnown(const controller::config::Config &config);

} // namespace machine
