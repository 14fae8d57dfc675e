#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class ProgramData;

// The words of a program line that a GRBL-derived controller refuses, which
// this program's own reading of the line drops or reads as 0 (so the 3D
// view and the estimate do not show them either):
// - a letter without its number ("X" alone, "G" at the end of a line): the
//   board answers error:2;
// - a number written with an exponent ("X1E3"): the board has no exponents;
// - a G or M word whose number is no code at all ("G999", "M9999", "GP1"):
//   unsupported, error:20.
// Comments ("( ... )", "; ...") are skipped, and so are the lines the
// program itself reads before anything is sent: "$" commands, "%" tape
// marks, "#" parameters, "[ ]" and "{ }" expressions and "O" labels.
// Nothing is said of a code the board may or may not know (G43 on one
// board, not on another): only the board can tell, at the run.
namespace refused_words {

// What is wrong with the line, for the operator ("G999: no such code; X:
// no number"); empty when nothing is.
QString check(QStringView line);

struct Report
{
    // Counted from 1, as the program table shows them.
    QList<int> lines;
    QStringList problems;
    // All such lines, also those past the first `lines`.
    int count = 0;
};

// The first `limit` such lines of the data, and how many there are.
Report checkProgram(const ProgramData &data, int limit = 10);

} // namespace refused_words
