#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ActiveProgramHolder;
class AsyncTask;
class GCodeModel;
class HeightMapData;
class ProgramData;
class ProgramWithData;
class QWidget;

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
// interpolation steps) is withdrawn by apply(true) and built anew by the
// next one.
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
    static ProgramHeightMapModifier *forProgram(QWidget *window, ActiveProgramHolder *holder);

    ProgramHeightMapModifier(QWidget *window, ActiveProgramHolder *holder, ProgramWithData *program);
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

    // The rewriting itself, as the worker runs it: the lines of the source
    // under the map, given the parsed toolpath of those lines. The work
    // offset (X, Y) turns a map probed in machine coordinates into work
    // coordinates. Stops early, with a partial text, when the task (which
    // may be null) is cancelled; reports the lines done as its progress.
    static QString modify(const ProgramData &source, const GCodeModel &model, const HeightMapData &map,
                          const QPointF &workOffset, AsyncTask *task);

    // The work the worker thread runs for a build: modify() unless replaced
    // (a test holds the worker in it until the build was aborted).
    using Rewrite = std::function<QString(const ProgramData &, const GCodeModel &, const HeightMapData &,
                                          const QPointF &, AsyncTask *)>;
    void setRewrite(Rewrite rewrite);

private:
    class ProgramHeightMapModifierImpl;
    std::unique_ptr<ProgramHeightMapModifierImpl> d;
};
