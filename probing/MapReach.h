#pragma once

#include "program/HeightMapData.h"

#include <optional>

namespace controller {
namespace config {
class Config;
}
} // namespace controller

// Whether the grid of a height map can be probed on this machine: its probe
// area no wider and no deeper than the machine's travel on X and Y ("$130",
// "$131"), and for a map in machine coordinates its corners and reference
// point within the machine's working space (from the machine origin to the
// travel, on the side the homing direction "$23" gives where the board homes
// ("$22"), either side otherwise). A map in work coordinates lies where the work zero is
// when it is probed: beyond its extent, its place is left to the board's
// soft limits. Nothing is checked where the travel is not known.
//
// The problem names the line of the map file that holds the place (the
// area is line 1, the reference point line 2).
std::optional<HeightMapData::ReachProblem> mapReachProblem(const ProbeSettings &settings,
                                                           const controller::config::Config *config);
