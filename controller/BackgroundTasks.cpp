#include "controller/BackgroundTasks.h"

#include "controller/Controller.h"
#include "core/Executable.h"

#include <QDebug>

#include <stdexcept>

namespace controller {

BackgroundTask::BackgroundTask(const BackgroundTaskAttributes &attributes, Executable *executable,
                               BackgroundTasks *parent)
    : QObject(parent)
    , Postable(this)
    , BackgroundTaskAttributes(attributes)
    , m_executable(executable)
    , m_tasks(parent)
{
    connect(executable->executableSignals(), &ExecutableSignals::doneSuccessfully, this,
            &BackgroundTask::scheduleNext);
    post([this]() { run(); });
}

BackgroundTask::~BackgroundTask()
{
    m_executable->abort(true);
    delete m_executable;
}

void BackgroundTask::run()
{
    ExecutionContext *context = nullptr;
    try {
        context = m_tasks->contextFactory().create<ExecutionContext>();
    } catch (const std::exception &e) {
        // Not inside the event loop's call: the task just does not run.
        qCritical() << "[ctrl]"
                    << "Background task" << uuid.value() << "not started:" << e.what();
        return;
    }
    m_executable->start(context);
}

void BackgroundTask::scheduleNext()
{
    const qint64 wait = 1000 / frequency.value() - m_executable->workElapsedTime();
    if (wait <= 0)
        post([this]() { run(); });
    else
        postDelayed(int(wait), [this]() { run(); });
}

BackgroundTasks::BackgroundTasks(Controller *controller, QObject *parent)
    : QObject(parent)
    , Postable(this)
    , m_controller(controller)
{
    // After the session's creator has registered the creators.
    post([this]() { rebuild(); });
}

BackgroundTasks::~BackgroundTasks()
{
    clear();
}

void BackgroundTasks::rebuild()
{
    const BackgroundTaskList &current = m_controller->backgroundTasks();
    if (!(current == m_cached))
        m_cached = current;
    for (const BackgroundTaskAttributes &entry : qAsConst(m_cached)) {
        if (!entry.enabled.value() || entry.frequency.value() <= 0 || entry.uuid.value().isEmpty())
            continue;
        Executable *executable = nullptr;
        try {
            executable = m_executableFactory.create<Executable, QString>(entry.uuid.value());
        } catch (const std::exception &e) {
            // This runs from the event loop, which an exception would end.
            qCritical() << "[ctrl]"
                        << "Background task" << entry.uuid.value() << "not made:" << e.what();
            continue;
        }
        if (executable)
            m_tasks.append(new BackgroundTask(entry, executable, this));
    }
    connect(m_controller, &Controller::backgroundTasksChanged, this, &BackgroundTasks::reload, Qt::UniqueConnection);
}

void BackgroundTasks::clear()
{
    const QList<BackgroundTask *> tasks = std::move(m_tasks);
    m_tasks.clear();
    qDeleteAll(tasks);
    m_cached.clear();
}

void BackgroundTasks::reload()
{
    clear();
    rebuild();
}

} // namespace controller
