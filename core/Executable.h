#pragma once

#include "core/Error.h"
#include "core/GenericFactory.h"
#include "core/ExecutableSignals.h"
#include "core/ExecutionContext.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

class ExecutableWorkTime;
class Postable;

// A unit of work run against the machine on the GUI event loop: a program, a
// macro, the steps before a task, the controller's own queries. It is started
// with a context, runs asynchronously, can be aborted, counts its work time
// and reports its end through executableSignals():
//   started(context) after the execution call returned,
//   workElapsedTimeChanged() once a second while counting,
//   errorOccurred(error) for the first error recorded with setError,
//   done(), then doneSuccessfully() only for a clean end.
// Starts and ends are posted, never run inside the caller.
class Executable
{
public:
    using Completion = std::function<void(bool)>;
    using Body = std::function<void(const Completion &, Executable *)>;

    Executable();
    // An executable whose work is the body; the body ends the run by calling
    // the completion it is given (true: success).
    explicit Executable(Body body);
    virtual ~Executable();

    Executable(const Executable &) = delete;
    Executable &operator=(const Executable &) = delete;

    // Requests a run. Without a context one is made by the factory. Ignored
    // while a run is pending or active, and while disabled.
    void start(ExecutionContext *context = nullptr);
    // Immediate: stop without any stopping sequence on the machine; false is
    // the graceful user stop.
    void abort(bool immediate);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isRunning() const { return m_running; }
    bool isAborted() const { return m_aborted; }
    // Running, not aborted and no error: executors test it before every step.
    bool isActive() const { return m_running && !m_aborted && !m_error.isError(); }
    // The last run ended cleanly (also true before any run).
    bool isCompleted() const { return !m_aborted && !m_error.isError() && !m_running && !m_context; }

    ExecutableSignals *executableSignals() const { return m_signals; }
    ExecutionContext *context() const { return m_context.data(); }
    const QSharedPointer<ExecutionContext> &sharedContext() const { return m_context; }
    const error::Error &error() const { return m_error; }
    void setPoster(Postable *poster) { m_poster = poster; }
    Postable *poster() const { return m_poster; }
    // Per-run marks and attachments; a fresh object for every run.
    QObject *runObject() const { return m_runObject; }
    GenericFactory<ExecutionContext> &factory() { return m_factory; }

    // Records the error; errorOccurred only for the first error of a run.
    void setError(const error::Error &error);
    void copyError(const Executable &other) { setError(other.error()); }
    // true records a generic error unless an error is recorded already; false
    // clears it. Neither emits a signal.
    void setFailed(bool failed);
    // Only the first completion of a run counts.
    void complete(bool ok);
    // Posts the end step.
    void finish();

    qint64 workElapsedTime() const;
    void setWorkTimeOffset(qint64 ms);
    virtual QString executionTimeText() const;
    ExecutableWorkTime *workTime() const { return m_workTime; }
    // Takes ownership; the previous one is deleted.
    void setWorkTime(ExecutableWorkTime *workTime);

protected:
    // The work of a run. The default runs the body, if there is one.
    virtual void doStart(ExecutionContext *context);
    // Stops a running run. The default fails the body's run; without a body
    // the subclass must reach the end step itself.
    virtual void doAbort(bool immediate);
    // Runs at every abort, before anything else of it.
    virtual void beforeAbort(bool immediate) { Q_UNUSED(immediate) }

    const Completion &completion() const { return m_completion; }

private:
    void begin();
    void onFinished();
    void resetRun();
    void stopWorkTime();

    ExecutableSignals *m_signals;
    Postable *m_poster;
    bool m_enabled = true;
    bool m_running = false;
    bool m_aborted = false;
    error::Error m_error;
    Body m_body;
    Completion m_completion;
    ExecutableWorkTime *m_workTime = nullptr;
    QObject *m_runObject;
    QSharedPointer<ExecutionContext> m_context;
    GenericFactory<ExecutionContext> m_factory;
};
