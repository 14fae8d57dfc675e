#pragma once

#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ActiveProgramHolder;
class AsyncTask;
class GCodeModel;
class HeightMapData;
class ProgramData;
class ProgramWithData;

// Z compensation of one G-code program by the probed height map: every move
// is cut into pieces no longer than the map's interpolation step in X and
// Y, the bicubic height of the map at each piece's end is added to its Z,
// and arcs become straight G1 moves along their chords. The rewritten text
// is built in a worker thread behind a progress dialog, in a copy of the
// program's data (a child of it), whose lines are then exchanged with the
// program's own: the program table, the 3D view and the run all use the
// compensated lines while the map is applied, under the program's own file
// name. Withdrawing the map exchanges them back and keeps the copy, so that
// applying the same map again needs no new build.
//
// The copy is dropped when the program's data unloads, and when its lines
// are edited while the map is withdrawn; a map that differs from the one
// the copy was built from (its heights, its area, its grid counts or its
// interpolation steps) is withdrawn by apply(true), which then builds anew
// with it.
//
// A map that cannot be applied (unusableReason), a program that moves its
// work origin under the map, an aborted build and a failed one leave the
// program with its own lines and emit notApplied, so that whoever asked for
// the map can say so and stop asking.
//
// The modifier is a child of its program. The map applied is always the
// probing program's (the holder's).
class ProgramHeightMapModifier : public QObject
{
    Q_OBJECT
public:
    using Condition = std::function<bool()>;

    // The modifier of the holder's active program, made on first use; null
    // without an active program and for the probing program itself. The
    // window parents the progress dialog.
    static ProgramHeightMapModifier *forProgram(QObject *window, ActiveProgramHolder *holder);

    ProgramHeightMapModifier(QObject *window, ActiveProgramHolder *holder, ProgramWithData *program);
    ~ProgramHeightMapModifier() override;

    // Asked whenever the program's 3D data has been built again: the map is
    // then applied (true) or withdrawn (false), never in probe mode.
    void setCondition(Condition condition);
    // Applies the probing program's map (true) or withdraws it (false).
    void apply(bool on);

    // The compensated lines are the program's now.
    bool isApplied() const;
    // The compensated copy; null until built and after it was dropped.
    ProgramData *modifiedData() const;
    // How long a build may be expected to take before its progress dialog
    // shows (TaskProgressDialog's default unless set).
    void setShowDialogAfter(qint64 ms);

    // Why the map cannot be applied (its area has no width or no height, its
    // interpolation grid fewer than 2 points along an axis, points without a
    // height, which it names); empty when it can.
    static QString unusableReason(const HeightMapData &map);

    // A place in the program's work coordinates: X, Y, Z in millimetres.
    using Place = std::array<double, 3>;
    // Where G28 and G30 take the axes: the board's stored positions ("$#",
    // machine coordinates) less the work offset. Unknown without an answer.
    //
    // The work coordinates of a system the program selects stand apart from
    // those the board reports in now (its current system's) by the
    // difference of their work offsets: G28 and G30 take the axes to the
    // stored places less that, and a map probed in machine coordinates lies
    // under that system's work origin.
    struct StoredPlaces
    {
        // In the work coordinates of the board's current system.
        std::optional<Place> g28;
        std::optional<Place> g30;
        // The work offset of the current system (the status report's), and
        // that of each system the board stores (its "$#" offset with the G92
        // shift and, in Z, the tool length offset), by code (gcode(55)).
        std::optional<Place> currentOffset;
        QMap<quint16, Place> systemOffsets;
    };

    // The rewriting itself, as the worker runs it: the lines of the source
    // under the map, given the parsed toolpath of those lines. The work
    // offset (X, Y) turns a map probed in machine coordinates into work
    // coordinates. Stops early, with a partial text, when the task (which
    // may be null) is cancelled; reports the lines done as its progress.
    //
    // Only moves to places the program named are written: lines with G53,
    // G28 or G30 are copied as they stand (the toolpath takes their
    // coordinates for work coordinates, or does not follow them), and so is
    // a move while an X or Y it would write is not known to be where the
    // toolpath has it (at the start, after such a line, a probe or a change
    // of the work coordinate system) until a line has named it. G28 and G30
    // move the axes they name, all of them when they name none. The first
    // move from an unknown place goes whole, in one piece; an arc from there
    // is copied. Modal words (G17 to G21, G40 to G42, G54 to G59, G90, G91,
    // G94) do not stop a move's rewriting.
    //
    // A line that put Z at a machine place (G53 with Z, G28 or G30 moving
    // Z), a probe's contact and the start leave Z parked there, perhaps at
    // the top of its travel: moves that do not name Z are copied and get no
    // height. The first move that names Z, absolute or incremental, ends at
    // its programmed Z plus the whole height at its end (an incremental one
    // even after X or Y went where the toolpath does not follow: the height
    // its own coordinates ask for), and compensation goes on from it: the
    // moves after it add the change of height. A copied absolute move to a
    // Z the program named holds no height either: the next move adds the
    // whole height, and while Z is known only as far as the toolpath moved
    // it, an absolute move that does not name Z is written as incremental
    // pieces between G91 and G90. Incremental pieces carry their rounding
    // into the next piece.
    //
    // G28 and G30 take the axes to the board's stored positions: with those
    // known (stored), the machine's X and Y stand apart from the toolpath's
    // by a known distance until the program places them again, and the
    // heights of the moves after the return are those under the tool. A
    // move that takes Z down from a park while X and Y stand at a place not
    // known that way (a return without its stored position, a G53 or a
    // probe in X or Y) is refused, and so is a move down from a park whose
    // pieces would climb above where it starts on a rising map.
    //
    // A program that moves the work origin under the map (G92, G10 L2,
    // G10 L20, or another work coordinate system after moves under the map)
    // is not rewritten, nor one whose map, probed in machine coordinates,
    // would lie under a system whose work offset is not known, nor one whose coordinates under the map would be no
    // G-code number (a height of 1e308): the result is empty and refusal,
    // when given, names the line.
    static QString modify(const ProgramData &source, const GCodeModel &model, const HeightMapData &map,
                          const QPointF &workOffset, AsyncTask *task, QString *refusal = nullptr,
                          const StoredPlaces &stored = {});
    // The stored places from the controller's "$#" answer and its work
    // offset, in millimetres whatever its report units; each unknown while
    // the answer or the report units are.
    static StoredPlaces storedPlaces();

    // The work the worker thread runs for a build: modify() with the stored
    // places read when the build starts, unless replaced (a test holds the
    // worker in it until the build was aborted).
    using Rewrite = std::function<QString(const ProgramData &, const GCodeModel &, const HeightMapData &,
                                          const QPointF &, AsyncTask *, QString *refusal)>;
    void setRewrite(Rewrite rewrite);

signals:
    // apply(true) left the program with its own lines: the reason, for the
    // operator.
    void notApplied(const QString &reason);

private:
    class ProgramHeightMapModifierImpl;
    std::unique_ptr<ProgramHeightMapModifierImpl> d;
};
