#pragma once

#include "program/ArcInterpolator.h"
#include "program/GcodeParser.h"
#include "program/TimePlanner.h"

class ParserLineSource;

// Turns program lines into planner blocks for the job time estimate: every
// straight move is one block, every arc one block per piece of its chain.
class PlannerParser
{
public:
    PlannerParser();

    void setLineSource(ParserLineSource *source) { m_parser.setLineSource(source); }
    GcodeParser &parser() { return m_parser; }
    ArcInterpolator &arcInterpolator() { return m_arcs; }

    // The blocks and dwell of the next line; null when there is none.
    const PlannerLine *nextLineBlocks();

private:
    void addBlock(const Vector3D &from, const Vector3D &to, const TargetPoint &previous, const TargetPoint &current);

    GcodeParser m_parser;
    ArcInterpolator m_arcs;
    PlannerLine m_line;
};

// Parses the whole source (until its job is cancelled) into the planner and
// returns the planner's total in minutes.
double estimateJobMinutes(PlannerParser &parser, TimePlanner &planner);
