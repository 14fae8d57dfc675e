#pragma once

#include "core/Vector.h"

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// What a task run needs to be continued after the host or the machine went
// down: the program and the line it had reached, the tool and the tool mode,
// the work offsets, where the task stood in its task list, and the height
// map. One record per controller connection; they are kept in "state.dat"
// (see ProgramStateFile) and travel with a resumed run as its "state_data".
struct ProgramState
{
    // Status texts.
    static const QString InProgress;
    static const QString Paused;
    static const QString TerminatedRemembered;
    static const QString Completed;

    QString file;
    // The line the controller was running at the last save; -1 none.
    int lastLine = -1;
    // The tool mode as its id text ("milling", "laser", ...; "not set").
    QString mode;
    // Work coordinate offset of X, Y, Z and A.
    Vector4D wco;
    // The most free planner blocks the controller reported.
    int bufSize = 0;
    // The work coordinate system in effect at the remembered line ("G55"):
    // the program's own G54 to G59.3 before that line, else the board's
    // "$G" answer before the run; empty when neither named one.
    QString coordSystem;
    // What the board held of the offsets at the remembered line, in
    // millimetres (degrees for A), as "$#" gave them when the run started
    // and the program's own lines before the line changed them (see
    // RunOffsetsReader): the stored offset of each system the run uses (its
    // system at the start and every one the program names), the G92 shift
    // and the tool length offset. A status report's work offset is none of
    // them (it is their sum, and follows the board's parser, ahead of its
    // motion). offsetsKnown false: the record could not follow them, and
    // offsetsProblem says why; a record of an older version has none.
    bool offsetsKnown = false;
    QString offsetsProblem;
    QMap<QString, Vector4D> storedOffsets;
    Vector4D g92;
    float tlo = 0.0f;
    // The work position (X, Y, Z, A) where the run (the first of a resumed
    // one) started, in the frame of its start: where an axis the program
    // never placed stands.
    Vector4D startPosition;
    qint64 timeSpent = 0;
    // Work times in ms of the tasks before this one in its list.
    QStringList tasksSpentTime;
    QString status;
    QString tasklist;
    int tasklistIndex = -1;
    // One byte per task of the list: its enabled flag.
    QByteArray tasklistEnableStates;
    int toolNumber = -1;
    bool standaloneRun = false;
    // The repeat iteration of the task list.
    int cloneCurrentStep = -1;
    bool useHeightMap = false;
    QString heightMapFile;
    // The program file as it was when the run started: its size in bytes and
    // its modification time (ms since the epoch, UTC); -1 when not recorded
    // (a record of an older version).
    // A file that differs at the resume was edited: the remembered line may
    // be elsewhere in it.
    qint64 fileSize = -1;
    qint64 fileModified = -1;

    // Every field; the offsets with the fuzzy comparison (both NaN is equal).
    bool operator==(const ProgramState &other) const;
    bool operator!=(const ProgramState &other) const { return !(*this == other); }

    // The run stopped without ending: "inProgress", "paused" or
    // "terminatedRemembered".
    bool isUnfinished() const;
};

Q_DECLARE_METATYPE(ProgramState)

// The records by the text of their controller connection.
using ProgramStates = QMap<QString, ProgramState>;

// The file "state.dat": an INI file with one group per connection, named by
// the connection text, holding the record's twenty keys, and when the record
// has them, the keys of the run's offsets ("gcodeProgramStoredOffsetG55" as
// X, Y, Z, A for each system, "gcodeProgramValueG92X" .. "A",
// "gcodeProgramValueTlo", "gcodeProgramStartPositionX" .. "A"; or
// "gcodeProgramOffsetsUnknown" with why they are not known) and of the
// file's identity ("gcodeProgramFileSize", "gcodeProgramFileModified").
//
// Writing goes to "<file>.tmp", which then replaces the file in one step: a
// crash or a failed write leaves the previous file as it was. No record is
// no file; the record of the empty key (no link opened yet) is not written.
//
// Reading is careful, since a resume moves the machine by what it reads: a
// file that is empty, does not end with a line end (cut short), or that the
// INI reader finds malformed gives no record at all; a group without one of
// the keys a resume relies on (program, line, status, tool, offsets) is left
// out, and so is one with a field that holds what it may not: a mode or a
// status that is none of theirs, a coordinate system that is none of "G54"
// to "G59.2" (and none at all for a run that may be resumed), a length or
// angle that is no finite number within machine::maxReach, a whole number (line,
// tool, times, indexes, the file's size and time) that is not one or is
// beyond its field's range (a tool 0 to maxTool, a repeat counter -1 and
// up), a flag that is neither true nor false; a run that may be resumed
// without its offsets (a record of an older version) or without the tool
// in its spindle is left out too. Each case is a warning in problems,
// naming the field. Any other missing key takes its load default (a
// missing mode reads "milling", a missing status "completed"). What the
// file cannot know is checked against the board when the record is
// offered (the lengths against its travel) and resumed (the line against
// the program).
class ProgramStateFile
{
public:
    // The largest tool number: a board's T word ends at 255.
    static constexpr int maxTool = 255;

    struct ReadResult
    {
        ProgramStates states;
        // Groups in the order read, for the log.
        QStringList keys;
        // Warnings: what of the file was left out and why.
        QStringList problems;
        // The records left out that would have been offered for a resume,
        // by key: the field that could not be used and what it holds.
        QMap<QString, QString> refused;
        // The file exists but not all of it could be used.
        bool damaged = false;
    };

    static ReadResult read(const QString &path);
    // False, with the reason, when the file was not replaced.
    static bool write(const QString &path, const ProgramStates &states, QString *errorText);

    // The record as the log shows it, one line per field after the name.
    static QStringList describe(const QString &key, const ProgramState &state);
};
