#pragma once

#include <QString>
#include <QtGlobal>

// How much work one parse of a program may make. A few bytes of G-code can
// ask for any amount: an arc of a kilometre radius in 0.1 mm pieces, a lathe
// move of a million turns, a subprogram repeated two billion times. Past a
// limit the parse stops with an error naming the line (the model or estimate
// then covers the lines before it) instead of taking gigabytes or running
// for hours. The defaults leave room for any program a machine can run.
struct ParseLimits
{
    // Straight pieces one move may be split into (arc pieces, the rotary
    // axis' 5-degree steps, the lathe's spiral pieces): 1e6 pieces of 0.1 mm
    // are an arc of 16 m radius.
    qint32 movePieces = 1000000;
    // Pieces of a whole program: toolpath segments of the model, planner
    // blocks of the estimate.
    qint64 programPieces = 50000000;
    // Lines read inside subprogram calls, repeats included.
    qint64 callLines = 50000000;

    // The error of a move of `movePieces` pieces at line `line` (counted
    // from 1) that brings the program to `programPieces`; empty when both
    // are within the limits.
    QString piecesError(int line, qint64 movePieces, qint64 programPieces) const
    {
        if (movePieces > this->movePieces)
            return movePiecesText(line, this->movePieces);
        if (programPieces > this->programPieces)
            return programPiecesText(line, this->programPieces);
        return QString();
    }

    // The texts of the three stops; lines are counted from 1.
    static QString movePiecesText(int line, qint64 limit);
    static QString programPiecesText(int line, qint64 limit);
    static QString callLinesText(int line, qint64 limit);
};
