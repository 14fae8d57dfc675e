#include "core/Executable.h"

#include "core/Format.h"
#include "core/ExecutableWorkTime.h"

#include <QPointer>

namespace {
const char *const completionMark = "completion_mark";
}

Executable::Executable()
    : m_signals(new ExecutableSignals)
    , m_poster(m_signals)
    , m_runObject(new QObject)
{
    setWorkTime(new ExecutableSimpleWorkTime);
    m_factory.registerCreator<ExecutionContext>(
        std::function<ExecutionContext *()>([]() -> ExecutionContext * { return new ExecutionContext; }));
}

Executable::Executable(Body body)
    : Executable()
{
    m_body = std::move(body);
    m_completion = [this](bool ok) { complete(ok); };
}

Executable::~Executable()
{
    // First, so that a composite holding this step learns that it is gone.
    delete m_signals;
    m_signals = nullptr;
    m_context.reset();
    delete m_runObject;
    delete m_workTime;
}

void Executable::start(ExecutionContext *context)
{
    // May throw when the factory has no usable creator; nothing has changed then.
    if (!context)
        context = m_factory.create<ExecutionContext>();
    QSharedPointer<ExecutionContext> shared = context->toShared();
    if (m_context || !m_enabled || !shared)
        return; // the temporary reference goes; a context nobody holds dies with it
    m_aborted = false;
    m_error = error::Error();
    m_context = std::move(shared);
    m_poster->post([this]() { begin(); });
}

void Executable::begin()
{
    // An abort between the request and this step cancels the run silently.
    if (m_running || m_aborted || !m_enabled)
        return;
    m_running = true;
    m_workTime->start();
    QSharedPointer<ExecutionContext> context = m_context;
    QPointer<ExecutableSignals> alive(m_signals);
    if (context)
        context->runStep([this, &context]() { doStart(context.data()); });
    else
        doStart(nullptr);
    if (alive)
        emit m_signals->started(context.data());
}

void Executable::doStart(ExecutionContext *)
{
    if (m_body)
        m_body(m_completion, this);
}

void Executable::complete(bool ok)
{
    if (m_runObject->property(completionMark).isValid())
        return;
    m_runObject->setProperty(completionMark, true);
    setFailed(!ok);
    finish();
}

void Executable::finish()
{
    m_poster->post([this]() { onFinished(); });
}

void Executable::onFinished()
{
    if (!m_running)
        return;
    stopWorkTime();
    m_running = false;
    resetRun();
    // A slot of done() may delete the executable, or start its next run.
    QPointer<ExecutableSignals> alive(m_signals);
    emit m_signals->done();
    if (alive && !m_aborted && !m_error.isError() && !m_running && !m_context)
        emit m_signals->doneSuccessfully();
}

void Executable::resetRun()
{
    QObject *old = m_runObject;
    m_runObject = new QObject;
    delete old;
    m_context.reset();
}

void Executable::stopWorkTime()
{
    if (!m_workTime->isStopped())
        m_workTime->stop();
}

void Executable::abort(bool immediate)
{
    if (m_aborted)
        return;
    stopWorkTime();
    m_aborted = true;
    beforeAbort(immediate);
    if (!m_running) {
        resetRun();
        return;
    }
    doAbort(immediate);
}

void Executable::doAbort(bool)
{
    if (m_body)
        m_completion(false);
}

void Executable::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit m_signals->enabledChanged();
}

void Executable::setError(const error::Error &error)
{
    const bool first = !m_error.isError() && error.isError();
    m_error = error;
    if (first)
        emit m_signals->errorOccurred(m_error);
}

void Executable::setFailed(bool failed)
{
    // A detailed error recorded before the failing completion is kept: it is
    // the reason the run failed, and composites above pass it on.
    if (!failed)
        m_error = error::Error();
    else if (!m_error.isError())
        m_error = error::GenericCategory::error();
}

qint64 Executable::workElapsedTime() const
{
    return m_workTime->elapsed();
}

void Executable::setWorkTimeOffset(qint64 ms)
{
    m_workTime->setOffset(ms);
}

QString Executable::executionTimeText() const
{
    return formatDuration(workElapsedTime());
}

void Executable::setWorkTime(ExecutableWorkTime *workTime)
{
    if (workTime == m_workTime)
        return;
    delete m_workTime;
    m_workTime = workTime;
    if (m_workTime)
        QObject::connect(m_workTime, &ExecutableWorkTime::tick, m_signals, &ExecutableSignals::workElapsedTimeChanged);
}
