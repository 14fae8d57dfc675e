#pragma once

#include "core/Vector.h"
#include "tasks/ProgramState.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace controller {
class CncGrblParams;
namespace config {
class Config;
}
} // namespace controller

// What a resume writes into the board's offsets so that the run goes on in
// the frame it had at its remembered line, decided from the record (its
// offsets at that line, see ProgramState) and the board's "$#" answer now:
// - a system's stored offset only where the board's differs from the
//   recorded one (the board lost it, or it was changed since), and then the
//   recorded value: "G10 L2 P<n>" with those axes;
// - the tool length offset and the G92 shift where the board's differ (they
//   are volatile: after a power loss they are gone), as the program had set
//   them: "G43.1 Z" or "G49", then "G92" from the machine position (which
//   homing leaves wherever it is) or "G92.1".
// In millimetres, for lines under "G21"; A goes with the others when axis A
// is shown. Values closer than sameOffset are the same ("$#" gives three
// decimals of a millimetre, or four of an inch).
//
// Nothing is written, and the resume must not go on (refusal), for a record
// whose offsets are not known (an older one, or one whose program set a
// shift the record could not follow), whose system is none of G54 to G59.2
// or has no offset on the board, when the board's offsets or report units
// could not be read, or when a value to write is not a finite number or is
// beyond the machine's travel on its axis ("$130" to "$132" where the board
// gives them, else machine::maxReach): the refusal names the
// field and the value.
struct ResumePlan
{
    static constexpr double sameOffset = 0.002;

    // One axis of a stored offset to write.
    struct Change
    {
        QString system; // "G55"
        int axis = 0;   // 0 X .. 3 A
        double board = 0.0;
        double recorded = 0.0;
    };
    QList<Change> stored;
    // The board's shift and length and the recorded ones, and whether they
    // are written.
    bool writeTlo = false;
    double boardTlo = 0.0;
    double recordedTlo = 0.0;
    bool writeG92 = false;
    Vector4D boardG92;
    Vector4D recordedG92;
    // The record's system and its offset as it will stand.
    QString system;
    Vector4D systemOffset;
    int axes = 3;
    QString refusal;

    // axes: 3, or 4 with A.
    static ResumePlan make(const ProgramState &record, const controller::CncGrblParams *board,
                           std::optional<bool> reportInches, const controller::config::Config *config, int axes);

    bool ok() const { return refusal.isEmpty(); }
    bool writesAnything() const { return !stored.isEmpty() || writeTlo || writeG92; }
    // Setting the G92 shift again takes the machine position.
    bool needsMachinePosition() const { return writeG92 && !isZero(recordedG92); }

    // "G10 L2 P<n> ..." of each system to write, then the tool length line.
    QStringList offsetLines() const;
    // The G92 line from the machine position (millimetres): "G92 X..Y..Z.."
    // that makes the shift the recorded one, or "G92.1"; none when the shift
    // is kept. Empty too when it needs a position and has none.
    QStringList shiftLines(const Vector6D *machinePosition) const;
    // For the operator: each value that changes, the board's and the one
    // written; empty when nothing is written.
    QString describe() const;

private:
    bool isZero(const Vector4D &v) const;
};
