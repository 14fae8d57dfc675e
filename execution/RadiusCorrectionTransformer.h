#pragma once

#include "controller/run/CmdTransformer.h"
#include "execution/RadiusCorrection.h"

class ProgramWithData;

// Cutter radius correction of every line a program's executor takes (see
// RadiusCorrection). It is the last transformer of the executor, so axis
// mapping happens before it; lines of subprogram calls are corrected at their
// own program line. A line it cannot correct (its tool is not in the tool
// table, or its offset path cannot be resolved) fails the executor it belongs
// to (its parent) with an error that says why, and carries the marker, which
// every G-code executor refuses to send (a nested call's too).
class RadiusCorrectionTransformer : public CmdTransformer, public RadiusCorrection
{
    Q_OBJECT
public:
    RadiusCorrectionTransformer(ProgramWithData *program, QObject *parent = nullptr);

    QString transform(const QString &line) override { return checked(correct(line)); }
    QString transformAt(const QString &line, int lineIndex) override { return checked(correct(line, lineIndex)); }

private:
    QString checked(const QString &corrected);
};

// Adds the correction to the program's current main executor (a string
// executor); nothing when there is none.
void installRadiusCorrectionTransformer(ProgramWithData *program);
