#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ProgramTaskList;

// The task list file: an INI file with the list-wide keys (the
// ignore-tool-change flag and the repeat settings) in its General section
// and one group per task, "task0000", "task0001", ..., holding the task's
// attributes. The only reader and writer of the format; the list also keeps
// an in-memory write of itself to tell whether it has unsaved changes.
//
// A load reads only groups whose name begins with "task", in the order of
// their numbers, and takes what a key lacks or holds in a wrong form as the
// format's fallback; it adds to the tasks already in the list. A file that
// could not be read whole or ends in the middle of a line (cut short), and
// values that are no numbers, are told to the operator, naming the file, the
// tasks and the keys; such a file is kept beside itself ("<file>.bak")
// before anything saves the list over it.
class TaskListSettings
{
public:
    // Writes the list into memory (inMemory) or into its file, after
    // clearing what was there, and returns every key written with its value.
    // ok tells whether the file reached the disk (always true in memory).
    static QMap<QString, QVariant> write(const ProgramTaskList *list, bool inMemory, bool *ok = nullptr);
    // False, writing nothing, for an empty list or one without a file name;
    // false too when the file could not be written.
    static bool save(const ProgramTaskList *list);
    // Asks for a file name (ask gets the proposal: the list's own file, or
    // "tasklist_N.ini" in the folder, N the number of its .ini files plus
    // one; empty is a cancel) and saves there. False, asking nothing, for an
    // empty list; false, the name unchanged, for a cancel.
    static bool saveAs(ProgramTaskList *list, const std::function<QString(const QString &)> &ask);
    // Adds the tasks of the list's file to the list; false, touching
    // nothing, when the list has no file name or the file does not exist.
    // What the load had to change in the list read (a visiting order that
    // does not fit the grid, replaced by its strategy's; a damaged file) is
    // logged and, for the operator, added to `changes`.
    static bool load(ProgramTaskList *list, QStringList *changes = nullptr);

    // "task0007"; from 10000 on the number in full.
    static QString groupName(int index);
    // The folder of task list files, "tasklist/" beside the program (ending
    // with "/"), made when missing.
    static QString taskListFolder();
    // Another folder (tests); empty returns to the program's own.
    static void setFolder(const QString &folder);
    // The number of "*.ini" files in the folder.
    static int iniFileCount();
};
