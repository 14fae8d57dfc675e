#include "program/EstimatedTimeUpdater.h"

#include "program/LoadMemoryError.h"

#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "core/AsyncTask.h"
#include "core/FuzzyCompare.h"
#include "core/LastPostable.h"
#include "core/ObjectHelpers.h"
#include "core/OverridingValue.h"
#include "core/TaskProgressDialog.h"
#include "program/AProgramDataLines.h"
#include "program/ParserLineSource.h"
#include "program/PlannerParser.h"
#include "program/ProgramData.h"

#include <QDebug>
#include <QTimer>

#include <cmath>
#include <exception>
#include <utility>

namespace {

// The channel of the queued estimate below this object.
constexpr quint64 kUpdateChannelId = 0x45737454696d65ULL;
// How often an estimate that joined a load looks whether the load's other
// jobs have ended.
constexpr int kJoinedPollMs = 10;

} // namespace

EstimatedTimeUpdater::EstimatedTimeUpdater(controller::CncDataProvider *provider, AOverridingValue *feedOverride,
                                           AOverridingValue *rapidOverride, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
    , m_feedOverride(feedOverride)
    , m_rapidOverride(rapidOverride)
{
    for (AOverridingValue *value : {feedOverride, rapidOverride}) {
        if (!value)
            continue;
        connect(&value->events, &OverridingValueEvents::valueChanged, this, &EstimatedTimeUpdater::queueUpdate);
        connect(&value->events, &OverridingValueEvents::enabledChanged, this, &EstimatedTimeUpdater::queueUpdate);
    }
}

// An estimate that runs as a member of a load's jobs: everything its worker
// reads lives here until the worker has ended.
struct EstimatedTimeUpdater::JoinedRun
{
    JoinedRun(ProgramData *data, const TimePlannerSettings &settings)
        : planner(settings)
        , task(data->lineCount())
        , source(data, &task)
    {
        parser.setLineSource(&source);
    }
    // The worker reads the parser and the source: it ends first.
    ~JoinedRun()
    {
        task.cancel();
        task.wait();
    }

    TimePlanner planner;
    PlannerParser parser;
    ThreadTask task;
    ParserLineSource source;
    std::shared_ptr<TaskGroup> jobs;
    double minutes = 0.0;
    bool polling = false;
    // The requests made before it started.
    quint64 requests = 0;
};

EstimatedTimeUpdater::~EstimatedTimeUpdater() = default;

void EstimatedTimeUpdater::setParserInitializer(ParserInitializer initializer)
{
    m_initializer = std::move(initializer);
}

void EstimatedTimeUpdater::setData(AProgramData *data)
{
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
    m_data = data;
    m_joinedLoad = false;
    if (data) {
        // Queued at the start of a load, the estimate runs once the load
        // waits for its jobs, and joins them.
        connect(data, &AProgramData::loadStart, this, &EstimatedTimeUpdater::queueUpdate);
        connect(data, &AProgramData::loadEnd, this, &EstimatedTimeUpdater::onLoadEnd);
        connect(data, &AProgramData::unloadEnd, this, &EstimatedTimeUpdater::queueUpdate);
        if (auto *lines = qobject_cast<AProgramDataLines *>(data)) {
            connect(lines, &AProgramDataLines::resetEnd, this, &EstimatedTimeUpdater::queueUpdate);
            connect(lines, &AProgramDataLines::insertEnd, this, &EstimatedTimeUpdater::queueUpdate);
            connect(lines, &AProgramDataLines::removeEnd, this, &EstimatedTimeUpdater::queueUpdate);
            connect(lines, &AProgramDataLines::lineChanged, this, &EstimatedTimeUpdater::queueUpdate);
        }
    }
    queueUpdate();
}

void EstimatedTimeUpdater::queueUpdate()
{
    ++m_requests;
    LastPostable::forId(kUpdateChannelId, this)->post([this]() { update(); });
}

TimePlannerSettings EstimatedTimeUpdater::plannerSettings() const
{
    TimePlannerSettings s;
    const TimePlannerSettings defaults;
    if (const controller::config::Config *config = m_provider ? m_provider->config() : nullptr) {
        using Keys = controller::config::ConfigKeys;
        // The per-axis getters leave a missing key 0, which takes the default.
        const Vector6D accelerations = config->accelerations();
        const Vector6D steps = config->travelResolutions();
        const Vector6D rates = config->maxRates();
        for (int i = 0; i < 6; ++i) {
            const float acceleration = accelerations[i] * 3600.0f;
            s.acceleration[i] = isEqual(acceleration, 0.0f) ? defaults.acceleration[i] : acceleration;
            s.stepsPerMm[i] = isEqual(steps[i], 0.0f) ? defaults.stepsPerMm[i] : steps[i];
            s.maxRate[i] = isEqual(rates[i], 0.0f) ? defaults.maxRate[i] : rates[i];
        }
        const double junction = config->doubleValueOr(Keys::JUNCTION_DEVIATION, 0.0);
        s.junctionDeviation = isEqual(junction, 0.0) ? defaults.junctionDeviation : float(junction);
        if (config->contains(Keys::TOOL_MODE))
            s.spindleDelayEnabled = config->intValue(Keys::TOOL_MODE) == 0 ? 1 : 0;
        s.spindleDelay = float(config->doubleValueOr(Keys::SPINDLE_DELAY, 0.0));
    }
    // The planner's size: the largest free-block count the status reports showed.
    const controller::CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr;
    const int blocks = status ? status->maxPlannerBlocksCount() : 0;
    s.bufferSize = blocks > 0 ? blocks : defaults.bufferSize;
    if (m_feedOverride && m_feedOverride->isEnabled()) {
        s.feedOverride = float(m_feedOverride->value()) / 100.0f;
        s.feedOverrideEnabled = true;
    }
    if (m_rapidOverride && m_rapidOverride->isEnabled()) {
        s.rapidOverride = float(m_rapidOverride->value()) / 100.0f;
        s.rapidOverrideEnabled = true;
    }
    return s;
}

void EstimatedTimeUpdater::onLoadEnd()
{
    if (m_joinedLoad) {
        m_joinedLoad = false;
        return;
    }
    queueUpdate();
}

void EstimatedTimeUpdater::update()
{
    if (m_running) {
        // Asked again while an estimate runs (a waiting one runs the event
        // loop): that estimate is out of date.
        m_rerun = true;
        if (m_task)
            m_task->cancel();
        if (m_joined)
            m_joined->task.cancel();
        return;
    }
    auto *data = qobject_cast<ProgramData *>(m_data.data());
    if (data && data->state() == AProgramData::LOADING) {
        // The lines are complete once the load waits for its jobs; before
        // that (or with nobody waiting) the end of the load asks again.
        if (data->loadJobs() && data->lineCount() > 0 && startJoined(data))
            m_joinedLoad = true;
        return;
    }
    if (data && data->isLoaded() && data->loadJobs() && data->lineCount() > 0 && startJoined(data))
        return;

    m_running = true;
    qint64 result = 0;
    do {
        m_rerun = false;
        m_error.clear();
        try {
            result = estimate();
        } catch (const LoadMemoryError &e) {
            m_error = e.text();
            result = 0;
        } catch (const std::exception &e) {
            qWarning() << "[estimate]"
                       << "Job time estimate failed:" << e.what();
            result = 0;
        } catch (...) {
            qWarning() << "[estimate]"
                       << "Job time estimate failed";
            result = 0;
        }
    } while (m_rerun);
    m_running = false;
    conclude(result);
}

void EstimatedTimeUpdater::conclude(qint64 result)
{
    if (!m_error.isEmpty()) {
        qWarning().noquote() << "[estimate]" << m_error;
        result = 0;
        emit estimateFailed(m_error);
    }
    emit timeUpdated(result);
}

bool EstimatedTimeUpdater::startJoined(ProgramData *data)
{
    const std::shared_ptr<TaskGroup> jobs = data->loadJobs();
    if (!jobs || jobs->isCancelled())
        return false;
    TimePlannerSettings settings;
    try {
        settings = plannerSettings();
    } catch (const std::exception &e) {
        qWarning() << "[estimate]"
                   << "Job time estimate failed:" << e.what();
        return false;
    }
    m_joined = std::make_unique<JoinedRun>(data, settings);
    JoinedRun *run = m_joined.get();
    run->jobs = jobs;
    run->requests = m_requests;
    if (m_initializer)
        m_initializer(&run->parser);
    m_running = true;
    m_rerun = false;
    m_error.clear();
    data->addTask(&run->task);
    connect(&run->task, &ThreadTask::ended, this, &EstimatedTimeUpdater::finishJoined);
    // The jobs already waited for end after this one, too: each end looks
    // again (on the next turn, when a job's end is its destruction).
    for (AsyncTask *member : jobs->members()) {
        if (auto *thread = qobject_cast<ThreadTask *>(member))
            connect(thread, &ThreadTask::ended, this, &EstimatedTimeUpdater::finishJoined, Qt::QueuedConnection);
        connect(member, &QObject::destroyed, this, &EstimatedTimeUpdater::finishJoined, Qt::QueuedConnection);
    }
    run->task.start([run](AsyncTask *) { run->minutes = estimateJobMinutes(run->parser, run->planner); });
    jobs->add(&run->task);
    return true;
}

void EstimatedTimeUpdater::finishJoined()
{
    if (!m_joined)
        return;
    // The estimate of a load stands once the load's other jobs have ended
    // as well: a failure of any of them makes it void.
    if (!m_joined->jobs->isFinished()) {
        // A job that joined after this one is looked at now and then.
        if (!m_joined->polling) {
            m_joined->polling = true;
            QTimer::singleShot(kJoinedPollMs, this, [this]() {
                if (m_joined)
                    m_joined->polling = false;
                finishJoined();
            });
        }
        return;
    }
    const std::unique_ptr<JoinedRun> run = std::move(m_joined);
    run->task.wait();
    m_running = false;
    // Asked again since it started (the program changed, or was replaced,
    // before this end came round): its time is of the lines before.
    if (m_rerun || m_requests != run->requests) {
        m_rerun = false;
        queueUpdate();
        return;
    }
    qint64 result = 0;
    if (const std::exception_ptr failure = run->task.error()) {
        try {
            std::rethrow_exception(failure);
        } catch (const LoadMemoryError &e) {
            m_error = e.text();
        } catch (const std::exception &e) {
            qWarning() << "[estimate]"
                       << "Job time estimate failed:" << e.what();
        } catch (...) {
            qWarning() << "[estimate]"
                       << "Job time estimate failed";
        }
    } else if (run->jobs->error()) {
        // Another job of the load failed and ended this one: what it timed
        // is no estimate of the job.
    } else if (!run->task.isCancelled() && !run->parser.errorText().isEmpty()) {
        m_error = run->parser.errorText();
    } else if (std::isfinite(run->minutes) && run->minutes >= 0.0) {
        // A load the operator aborted ends the parse early: the estimate
        // covers what was parsed, as an estimate aborted on its own.
        result = qint64(std::trunc(run->minutes * 60.0)) * 1000;
    }
    conclude(result);
}

qint64 EstimatedTimeUpdater::estimate()
{
    auto *data = qobject_cast<ProgramData *>(m_data.data());
    if (!data || !data->isLoaded() || data->lineCount() <= 0)
        return 0;

    TimePlanner planner(plannerSettings());
    PlannerParser parser;
    if (m_initializer)
        m_initializer(&parser);

    double minutes = 0.0;
    ThreadTask task(data->lineCount());
    ParserLineSource source(data, &task);
    parser.setLineSource(&source);
    data->addTask(&task);
    m_task = &task;
    const ScopeGuard forget([this]() { m_task = nullptr; });

    task.start([&](AsyncTask *) { minutes = estimateJobMinutes(parser, planner); });
    TaskProgressDialog dialog(this);
    try {
        dialog.exec(&task, tr("Estimating job time..."));
    } catch (const CancelException &) {
        // The parse ended early; the estimate covers what was parsed.
    }
    if (!task.isCancelled() && !parser.errorText().isEmpty()) {
        m_error = parser.errorText();
        return 0;
    }
    if (!std::isfinite(minutes) || minutes < 0.0)
        return 0;
    return qint64(std::trunc(minutes * 60.0)) * 1000;
}
