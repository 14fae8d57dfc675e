#pragma once

#include "core/Vector.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class GcodeLineLexer;
class ProgramData;

// What a board holds of the work offsets a program runs in, in millimetres
// (degrees for A): the stored offset of each work coordinate system (what
// its "$#" answer reads, and G10 L2 and L20 write), the G92 shift and the
// tool length offset (G43.1, G49; in Z), and the system in effect. The
// offset of a status report ("WCO") is their sum for the system in effect,
// and follows the board's parser, which runs ahead of its motion: it tells
// none of them apart, so nothing here is taken from it.
struct WorkOffsets
{
    // By code, "G54" .. "G59.2".
    QMap<QString, Vector4D> stored;
    Vector4D g92;
    float tlo = 0.0f;
    // "G54" .. "G59.3".
    QString system;

    bool operator==(const WorkOffsets &other) const;
    bool operator!=(const WorkOffsets &other) const { return !(*this == other); }
};

// Follows a run's program over the offsets the board had when the run
// started, line by line, as the board's parser takes them: a system word
// selects (M2 and M30 select G54), "G10 L2 P<n>" and "G10 L20 P<n>" write a
// system's stored offset (P0 the system in effect), "G92" sets the shift so
// that the position becomes the given one, "G92.1" clears it, "G43.1 Z"
// sets the tool length offset and "G49" clears it; values in the units the
// lines are in (G20, G21), always absolute.
//
// G92 and G10 L20 take the position the parser stands at, which comes from
// the program's toolpath (built by the 3D view): it does not follow the
// offsets, so its numbers are those the program wrote in the frame of the
// moment, and an axis the run has not placed yet stands where the run
// found it (the start's work position). After G28 or G30, or without a
// toolpath, the position of the axes they moved is not known until a line
// places them again: a G92 or G10 L20 of such an axis leaves the offsets
// not known (known() false, with the line).
//
// Asked for a later line it goes on from where it stopped (the record of a
// run asks every second); asked for an earlier one, for other lines of the
// program (an edit, another load) or after a new start, it reads from the
// start line again.
class RunOffsetsReader
{
public:
    struct Start
    {
        WorkOffsets offsets;
        // The work position (X, Y, Z, A) where the run stood when it
        // started, in the frame of its start (mm, degrees).
        Vector4D position;
        // The first line the run sends; from a later line than the first,
        // the lines that lead to it have put X, Y and Z where the toolpath
        // has them at that line.
        int line = 0;
    };

    RunOffsetsReader();
    ~RunOffsetsReader();
    RunOffsetsReader(const RunOffsetsReader &) = delete;
    RunOffsetsReader &operator=(const RunOffsetsReader &) = delete;

    void setStart(const Start &start);
    const Start &start() const { return m_start; }

    // The offsets in effect when the line (index) starts; past the end, those
    // after the last line.
    WorkOffsets before(const ProgramData &data, int line);
    // After before(): whether the offsets it gave are those of the board,
    // and if not, the line (index) that made them unknown.
    bool known() const { return m_unknownAt < 0; }
    int unknownAt() const { return m_unknownAt; }

    // The systems the program names anywhere: its system words and the
    // systems its G10 L2 and L20 lines write (not P0), in the order met.
    static QStringList namedSystems(const ProgramData &data);

private:
    struct State;
    void restart(const ProgramData &data);
    void follow(const ProgramData &data, int line);

    Start m_start;
    std::unique_ptr<GcodeLineLexer> m_lexer;
    std::unique_ptr<State> m_state;
    const ProgramData *m_data = nullptr;
    quint64 m_revision = 0;
    int m_next = 0;
    int m_unknownAt = -1;
};
