#include "controller/BackgroundTasks.h"

#include "controller/BoardOwner.h"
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
    // A run refused because a sequence took the board meanwhile skips its
    // turn; any other failure ends the repetition.
    connect(executable->executableSignals(), &ExecutableSignals::done, this, [this]() {
        if (!m_executable->isCompleted() && !boardFree())
            scheduleNext();
    });
    post([this]() { run(); });
}

bool BackgroundTask::boardFree() const
{
    Controller *c = m_tasks->controller();
    BoardOwner *owner = c ? c->boardOwner() : nullptr;
    return !owner || owner->mayStart();
}

BackgroundTask::~BackgroundTask()
{
    // Its end schedules nothing any more.
    disconnect(m_executable->executableSignals(), nullptr, this, nullptr);
    m_executable->abort(true);
    delete m_executable;
}

void BackgroundTask::run()
{
    // A sequence holds the board (a frame of the program's own lines, a
    // run): this turn is skipped, the next comes after the period.
    if (!boardFree()) {
        qDebug() << "[ctrl]"
                 << "Background task" << uuid.value() << "skips a turn: the controller is held";
        scheduleNext();
        return;
    }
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
    const qint64 wait = 1000 / frequency.value() - (m_executable->isRunning() ? 0 : m_executable->workElapsedTime());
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
