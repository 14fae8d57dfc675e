/*
 * Builds the translated messages for a parse that stops at a limit; piecesError picks between the
 * first two, testing the single move before the program's total.
 */
#include "program/ParseLimits.h"

#include <QCoreApplication>

QString ParseLimits::movePiecesText(int line, qint64 limit)
{
    return QCoreApplication::translate("ParseLimits",
                                       "The move at line %1 needs more than %2 pieces: it is far too long for the "
                                       "piece size. The program is read up to that line.")
        .arg(line)
        .arg(limit);
}

QString ParseLimits::programPiecesText(int line, qint64 limit)
{
    // The limit is %1 and the line %2, the reverse of the other two texts: each arg() fills the
    // lowest marker left, so the calls must keep this order.
    return QCoreApplication::translate("ParseLimits",
                                       "The program needs more than %1 pieces at line %2. The program is read up to "
                                       "that line.")
        .arg(limit)
        .arg(line);
}

QString ParseLimits::callLinesText(int line, qint64 limit)
{
    return QCoreApplication::translate("ParseLimits",
                                       "Subprogram calls from line %1 run more than %2 lines: the repeat count is "
                                       "probably far too large. The program is read up to that line.")
        .arg(line)
        .arg(limit);
}
