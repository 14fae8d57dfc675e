#pragma once

#include "controller/BackgroundTaskAttributes.h"
#include "core/GenericFactory.h"
#include "core/Postable.h"

#include <QList>
#include <QObject>

class Executable;
class ExecutionContext;

namespace controller {

class BackgroundTasks;
class Controller;

// One enabled background task: it starts its executable, and after every
// run that ends well starts it again once the rest of its period (1000 /
// frequency ms, less the run's work time) has passed. While a sequence holds
// the board a turn is skipped (and so is a run refused because one took it);
// a run that fails otherwise or is aborted ends the repetition until the
// list is made afresh.
class BackgroundTask : public QObject, public Postable, public BackgroundTaskAttributes
{
    Q_OBJECT
public:
    // Takes the executable over; the first run is posted.
    BackgroundTask(const BackgroundTaskAttributes &attributes, Executable *executable, BackgroundTasks *parent);
    // Aborts the executable at once and deletes it.
    ~BackgroundTask() override;

    Executable *executable() const { return m_executable; }

    void run();
    void scheduleNext();

private:
    // No sequence holds the controller's board.
    bool boardFree() const;

    Executable *m_executable;
    BackgroundTasks *m_tasks;
};

// The background tasks of one controller session, made from the
// controller's list: one task for each entry that is enabled, has a
// frequency above 0 and a macro uuid. The session's creator registers how a
// task's executable (from the uuid) and its execution context are made; the
// tasks are built on a later turn of the event loop, so that it can.
class BackgroundTasks : public QObject, public Postable
{
    Q_OBJECT
public:
    BackgroundTasks(Controller *controller, QObject *parent);
    ~BackgroundTasks() override;

    // One creator, of signature Executable *(QString uuid), under Executable.
    GenericFactory<Executable> &executableFactory() { return m_executableFactory; }
    // One creator, of signature ExecutionContext *(), under ExecutionContext.
    GenericFactory<ExecutionContext> &contextFactory() { return m_contextFactory; }

    const QList<BackgroundTask *> &tasks() const { return m_tasks; }
    Controller *controller() const { return m_controller; }

    void rebuild();
    void clear();
    void reload();

private:
    Controller *m_controller;
    BackgroundTaskList m_cached;
    QList<BackgroundTask *> m_tasks;
    GenericFactory<Executable> m_executableFactory;
    GenericFactory<ExecutionContext> m_contextFactory;
};

} // namespace controller
