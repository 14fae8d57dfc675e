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
#include "program/SharedParse.h"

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
        connect(&value->events, &OverridingValueEvents::valueChanged, this, &EstimatedTimeUpdater::settingsChanged);
        connect(&value->events, &OverridingValueEvents::enabledChanged, this, &EstimatedTimeUpdater::settingsChanged);
    }
}

namespace {

// The job of an estimate that reads a shared parse: its cancel, whoever
// gives it (the load's dialog, a failure of another job, a newer request),
// also ends its reading, which may wait for the parse's next moves.
class SharedReadTask : public ThreadTask
{
public:
    using ThreadTask::ThreadTask;

    // Before the start.
    void readFrom(std::shared_ptr<SharedParse> shared, int reader)
    {
        m_shared = std::move(shared);
        m_reader = reader;
    }

    void cancel() override
    {
        ThreadTask::cancel();
        if (m_shared)
            m_shared->stream().stopReading(m_reader);
    }

private:
    std::shared_ptr<SharedParse> m_shared;
    int m_reader = -1;
};

} // namespace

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

    // Reads the moves of the shared parse instead of parsing the lines.
    void readFrom(std::shared_ptr<SharedParse> sharedParse, int sharedReader)
    {
        shared = std::move(sharedParse);
        reader = sharedReader;
        task.readFrom(shared, reader);
    }
    // The worker reads the parser and the source: it ends first.
    ~JoinedRun()
    {
        task.cancel();
        task.wait();
    }

    TimePlanner planner;
    PlannerParser parser;
    // The parse whose moves it reads, as that reader; null: it parses the
    // lines itself.
    std::shared_ptr<SharedParse> shared;
    int reader = -1;
    SharedReadTask task;
    ParserLineSource source;
    std::shared_ptr<TaskGroup> jobs;
    double minutes = 0.0;
    // It read the whole program (always, when it parses itself).
    bool complete = true;
    bool polling = false;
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
    m_hasEstimated = false;
    if (data) {
        // Queued at the start of a load, the estimate runs once the load
        // waits for its jobs, and joins them; offered the load's parse, it
        // joins at once and reads that.
        connect(data, &AProgramData::loadStart, this, &EstimatedTimeUpdater::queueUpdate);
        connect(data, &AProgramData::parseOffered, this, &EstimatedTimeUpdater::onParseOffered);
        connect(data, &AProgramData::loadEnd, this, &EstimatedTimeUpdater::queueUpdate);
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
    LastPostable::forId(kUpdateChannelId, this)->post([this]() { updateIfOutdated(); });
}

void EstimatedTimeUpdater::settingsChanged()
{
    ++m_settingsChanges;
    queueUpdate();
}

EstimatedTimeUpdater::Subject EstimatedTimeUpdater::subject() const
{
    Subject s;
    s.data = m_data.data();
    const auto *data = qobject_cast<const ProgramData *>(m_data.data());
    s.revision = data ? data->revision() : 0;
    s.settings = m_settingsChanges;
    return s;
}

void EstimatedTimeUpdater::updateIfOutdated()
{
    // The estimate shown, or the one under way, is of these very lines and
    // settings (the load it joined has ended, or the reset that started
    // that load is told only now).
    if (m_hasEstimated && m_estimated == subject() && !m_rerun)
        return;
    update();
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

void EstimatedTimeUpdater::onParseOffered()
{
    auto *data = qobject_cast<ProgramData *>(m_data.data());
    // An estimate under way keeps to its own reading; one of these lines and
    // settings stands (a toolpath built again for the view).
    if (!data || m_running || data->lineCount() <= 0 || (m_hasEstimated && m_estimated == subject()))
        return;
    const std::shared_ptr<SharedParse> shared = data->offeredParse();
    const std::shared_ptr<TaskGroup> jobs = data->loadJobs();
    if (!shared || !jobs || jobs->isCancelled())
        return;
    startJoined(data, shared);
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
        if (data->loadJobs() && data->lineCount() > 0)
            startJoined(data);
        return;
    }
    if (data && data->isLoaded() && data->loadJobs() && data->lineCount() > 0 && startJoined(data))
        return;

    m_running = true;
    qint64 result = 0;
    do {
        m_estimated = subject();
        m_hasEstimated = true;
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

bool EstimatedTimeUpdater::startJoined(ProgramData *data, const std::shared_ptr<SharedParse> &shared)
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
    auto joined = std::make_unique<JoinedRun>(data, settings);
    JoinedRun *run = joined.get();
    run->jobs = jobs;
    if (m_initializer)
        m_initializer(&run->parser);
    if (shared) {
        // Taken only when this parser would read the lines the same way;
        // otherwise the estimate joins the load's wait later, parsing on
        // its own.
        const int reader = shared->fits(run->parser.parser()) ? shared->join() : -1;
        if (reader < 0)
            return false;
        run->readFrom(shared, reader);
    }
    m_joined = std::move(joined);
    m_estimated = subject();
    m_hasEstimated = true;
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
    if (run->shared) {
        run->task.start([run](AsyncTask *self) {
            run->minutes = estimateJobMinutes(run->parser, run->planner, *run->shared, run->reader, self,
                                              &run->complete);
        });
    } else {
        run->task.start([run](AsyncTask *) { run->minutes = estimateJobMinutes(run->parser, run->planner); });
    }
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
    if (m_rerun || subject() != m_estimated) {
        m_rerun = false;
        m_hasEstimated = false;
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
    } else if (!run->task.isCancelled() && !run->complete) {
        // The shared parse stopped before the end without a cancel of this
        // load (a newer build of the toolpath took its place): the lines
        // are timed again on their own.
        m_hasEstimated = false;
        queueUpdate();
        return;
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
