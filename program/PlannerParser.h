#pragma once

#include "program/ArcInterpolator.h"
#include "program/GcodeParser.h"
#include "program/TimePlanner.h"

class AsyncTask;
class ParserLineSource;
class SharedParse;

// Turns program lines into planner blocks for the job time estimate: every
// straight move is one block, every arc one block per piece of its chain.
class PlannerParser
{
public:
    PlannerParser();

    void setLineSource(ParserLineSource *source) { m_parser.setLineSource(source); }
    void setLimits(const ParseLimits &limits);
    GcodeParser &parser() { return m_parser; }
    ArcInterpolator &arcInterpolator() { return m_arcs; }

    // The blocks and dwell of the next line; null when there is none. A
    // move past a limit of ParseLimits adds no block and stops the parse.
    const PlannerLine *nextLineBlocks();
    // Why the parse stopped before the end of the program; empty when it did not.
    const QString &errorText() const { return m_parser.errorText(); }
    // The index of the line the parse read last; -1 before the first.
    int lastLine() const { return m_parser.lastLine(); }
    // Frees the blocks of the line under way (a parse that ran out of memory).
    void releaseLine() { m_line.blocks = block_storage<PlannerBlock>(1); }

private:
    bool admit(qint64 blocks);
    void addBlock(const Vector3D &from, const Vector3D &to, const TargetPoint &previous, const TargetPoint &current);

    GcodeParser m_parser;
    ArcInterpolator m_arcs;
    PlannerLine m_line;
    qint64 m_blockCount = 0;
};

// Parses the whole source (until its job is cancelled or the parse stops on
// an error) and returns the time the planner's settings give it, in minutes.
// A short program goes through the planner itself; a long one is parsed on
// a thread of its own and timed in parts on others, each part by a planner
// of the same settings, to the same total to the last bit (the planner
// given then stays empty). Running out of memory throws LoadMemoryError
// naming the line reached.
double estimateJobMinutes(PlannerParser &parser, TimePlanner &planner);

// The same for the moves of a parse shared with the toolpath build, read as
// the given reader: the lines are not parsed again. The task's progress
// follows the lines read; once it is cancelled the reading stops (the
// shared parse goes on for the others). `complete` tells whether the time
// covers the whole program: every move of a complete shared parse was read
// (SharedParse::isComplete); otherwise it covers what was read. The parser
// given only keeps the errors: the parse's own, or a limit its blocks
// passed.
double estimateJobMinutes(PlannerParser &parser, TimePlanner &planner, SharedParse &shared, int reader,
                          AsyncTask *task, bool *complete);
