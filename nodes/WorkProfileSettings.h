#pragma once

#include "nodes/WorkProfile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ProgramTask;
class SettingsBase;
class TaskAttributes;

// The storage of work profiles in the table "work_profile" of "config.db",
// and the look-up of the profile a task runs with. Made on the stack for one
// operation. Every operation takes the database to use last; null means the
// application's one (MainProvider::settingsBase). Failed statements are
// logged by the database object and not reported further: a failed load
// gives the rows read (none when the query failed), a failed insert leaves
// the profile's id 0, a failed update or delete leaves the row as it was.
//
// Value lists (columns "g0_velocity" and "acceleration") are the values in
// ascending axis index, each in the general number format with six
// significant digits whatever the locale ("5000", "0.25", "1e+06"), joined
// by "," without blanks. Reading drops empty pieces (",," is one
// separator), takes the first six pieces as axes 0 to 5 and reads a piece
// that is not a number as 0; a short list leaves the missing axes absent.
class WorkProfileSettings : public QObject
{
    Q_OBJECT
public:
    explicit WorkProfileSettings(QObject *parent = nullptr);

    // The profiles of the controller: its base profile first, then every user
    // profile (stored with controller id 0). New objects without parent,
    // owned by the caller. Another controller's base profile is never read.
    //
    // A value no editor would have stored (read in 64 bits where it is a
    // whole number) reaches no board: an axis rate or acceleration outside
    // the editor's range is left out of its list (the board keeps its own),
    // a junction deviation or XY feed outside it takes the default; each is
    // named in the faults when given.
    QList<WorkProfile *> load(int controllerId, SettingsBase *database = nullptr, QStringList *faults = nullptr) const;

    // The ranges of the editor's fields.
    static constexpr double maxRate = 999999.0;
    static constexpr double maxAcceleration = 10000.0;
    static constexpr double minJunctionDeviation = 0.001;
    static constexpr double maxJunctionDeviation = 99.99;
    // GRBL's own junction deviation, and the XY feed of the base profile
    // made from the board's configuration; also what an empty column holds.
    static constexpr double defaultJunctionDeviation = 0.01;
    static constexpr int defaultXyFeedRate = 1000;
    // Inserts a new profile (id 0) and gives it the row id, or updates its
    // row; returns the id. A user profile is stored with controller id 0, a
    // base profile with the given one; an update never changes the owner.
    int save(WorkProfile *profile, int controllerId, SettingsBase *database = nullptr) const;
    // Deletes the profile's row only; the object is the caller's.
    void remove(const WorkProfile *profile, SettingsBase *database = nullptr) const;

    static QString joinValues(const WorkProfile::Values &values);
    static WorkProfile::Values parseValues(const QString &text);

    // The work profile a task runs with: with the task's profile override,
    // the profile of that id; else the profile of the task's first selected
    // executive node; none when neither finds one. The QObject form takes a
    // task or a task program (its task); anything else, or none, gives none.
    // Defined with the task classes, which are built after this library.
    static WorkProfile *profileFor(const TaskAttributes &attributes);
    static WorkProfile *profileFor(const ProgramTask *task);
    static WorkProfile *profileFor(const QObject *taskOrProgram);

    // The look-up itself, on the three task options it reads.
    static WorkProfile *profileFor(bool overrideWorkProfile, int workProfileId, const QList<int> &selectedExecutors);

private:
    static SettingsBase *databaseOr(SettingsBase *database);
};
