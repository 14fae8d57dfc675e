#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class ProgramData;

// The words of a program line that a GRBL-derived controller refuses, as the
// program would pass them on: a run stops at the first of them (error:1,
// error:2 or error:20), mid-job, so they are named when the program loads.
// - a letter without its number ("X" alone, "G" at the end of a line): the
//   board answers error:2;
// - a number written with an exponent ("X1E3"): the board has no exponents;
// - a G or M word whose number is no code at all ("G999", "M9999", "GP1");
// - a G or M code the board does not take: canned cycles (G73, G76, G81 ..
//   G89), the tool table's length offset "G43 H1" (it takes G43.1),
//   constant surface speed (G96, G97), lathe diameter modes (G7, G8),
//   splines (G5), cutter radius compensation (G41, G42) and others: what it
//   takes is GRBL 1.1's codes with this board's own (the tool table G10 L1,
//   G59.1 .. G59.3, the rotation G68/G69, the tool change M6 and M61, the
//   outputs M62 .. M65);
// - a tape mark "%", which is no word (error:1).
// What the program handles itself is not named: a line that a command
// binding (a macro, a head's own word) replaces, subprogram calls and ends
// (M98, G65, M17) and their "O" labels, G41/G42 while the host's radius
// correction is on. Comments ("( ... )", "; ...") are skipped, and so are
// "$" commands, "#" parameters and "[ ]" and "{ }" expressions, which the
// program reads itself.
namespace refused_words {

// What the program does with a line instead of passing its words on.
struct Handled
{
    // The host offsets G41/G42 paths itself.
    bool radiusCorrection = false;
    // Whether a binding replaces the whole line (comments removed); none
    // when empty.
    std::function<bool(const QString &line)> replaced;
};

// What is wrong with the line, for the operator ("G999: no such code; X:
// no number"); empty when nothing is.
QString check(QStringView line, const Handled &handled = {});

struct Report
{
    // Counted from 1, as the program table shows them.
    QList<int> lines;
    QStringList problems;
    // All such lines, also those past the first `lines`.
    int count = 0;
};

// The first `limit` such lines of the data, and how many there are.
Report checkProgram(const ProgramData &data, const Handled &handled = {}, int limit = 10);

} // namespace refused_words
