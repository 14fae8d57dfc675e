#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

class ProgramTaskList;

// The task list file: an INI file with the list-wide keys in its General
// section and one group per task, "task0000", "task0001", ..., holding the
// task's attributes.
// Placeholder until the task lists are built: it reads and writes the
// ignore-tool-change flag and the attributes the tasks have now; the repeat
// settings come with the lists. A load reads only groups named "task...", so
// files with more keys load alike.
class TaskListSettings
{
public:
    // Writes the list into memory (inMemory) or into its file, after
    // clearing what was there, and returns every key written with its value.
    static QMap<QString, QVariant> write(const ProgramTaskList *list, bool inMemory);
    // False, writing nothing, for an empty list or one without a file name.
    static bool save(const ProgramTaskList *list);
    // Adds the tasks of the list's file to the list; false, touching
    // nothing, when the list has no file name or the file does not exist.
    static bool load(ProgramTaskList *list);

    // "task0007"; from 10000 on the number in full.
    static QString groupName(int index);
};
