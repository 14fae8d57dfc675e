/*
 * Builds the operator's messages for loads that ran out of memory: each text is looked up in the
 * translations first and gets its number put in afterwards, so a translation has to keep the %1.
 */
#include "program/LoadMemoryError.h"

#include <QCoreApplication>

QString LoadMemoryError::toolpathText(int line)
{
    return QCoreApplication::translate("LoadMemoryError",
                                       "Not enough memory to build the toolpath of this program: it was read up to "
                                       "line %1.")
        .arg(line);
}

QString LoadMemoryError::estimateText(int line)
{
    return QCoreApplication::translate("LoadMemoryError",
                                       "Not enough memory to estimate the job time of this program: it was read up "
                                       "to line %1.")
        .arg(line);
}

QString LoadMemoryError::programText(int lines)
{
    // Takes a count, not a position: 500 here means that 500 lines were read.
    return QCoreApplication::translate("LoadMemoryError",
                                       "Not enough memory to load this program: %1 lines were read.")
        .arg(lines);
}

QString LoadMemoryError::loadText()
{
    return QCoreApplication::translate("LoadMemoryError", "Not enough memory to load this program.");
}
