#include "program/PlannerParser.h"

#include "program/LoadMemoryError.h"

#include <algorithm>

PlannerParser::PlannerParser() = default;

void PlannerParser::setLimits(const ParseLimits &limits)
{
    m_parser.setLimits(limits);
    m_arcs.setPieceLimit(limits.movePieces);
}

bool PlannerParser::admit(qint64 blocks)
{
    if (!m_parser.admitPieces(blocks, m_blockCount + blocks))
        return false;
    m_blockCount += blocks;
    return true;
}

const PlannerLine *PlannerParser::nextLineBlocks()
{
    m_line.blocks.rewind();
    m_line.dwell = 0.0;
    if (!m_parser.nextLine())
        return nullptr;
    const TargetPoint *previous = nullptr;
    const TargetPoint *current = nullptr;
    while (m_parser.nextPoint(previous, current)) {
        if (current->arc()) {
            if (!m_arcs.generate(*previous, *current)) {
                admit(qint64(m_arcs.pieceLimit()) + 1);
                break;
            }
            if (!admit(m_arcs.segmentCount()))
                break;
            Vector3D from;
            Vector3D to;
            while (m_arcs.nextPair(from, to))
                addBlock(from, to, *previous, *current);
        } else {
            if (!admit(1))
                break;
            addBlock(previous->xyz(), current->xyz(), *previous, *current);
        }
    }
    m_line.dwell = m_parser.dwell();
    return &m_line;
}

void PlannerParser::addBlock(const Vector3D &from, const Vector3D &to, const TargetPoint &previous,
                             const TargetPoint &current)
{
    PlannerBlock *block = new (m_line.blocks.take()) PlannerBlock;
    for (int i = 0; i < 3; ++i) {
        block->start[i] = from[i];
        block->end[i] = to[i];
    }
    // Every piece of an arc carries the whole A, B, C change of its move.
    for (int i = 3; i < 6; ++i) {
        block->start[i] = previous.axis(i);
        block->end[i] = current.axis(i);
    }
    block->feed = current.attrs().feed();
    block->spindleSpeed = current.attrs().spindleSpeed();
    block->flags = current.attrs().isRapid() ? PlannerBlock::Rapid : 0;
}

double estimateJobMinutes(PlannerParser &parser, TimePlanner &planner)
{
    try {
        while (const PlannerLine *line = parser.nextLineBlocks())
            planner.addLine(*line);
        return planner.finish();
    } catch (const LoadMemoryError &) {
        throw;
    } catch (const std::bad_alloc &) {
        // Freed first: what the line's blocks took is what ran out.
        parser.releaseLine();
        throw LoadMemoryError(LoadMemoryError::estimateText(std::max(1, parser.lastLine() + 1)));
    }
}
