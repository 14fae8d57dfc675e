#include "program/EstimatedTimeUpdater.h"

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

#include <cmath>
#include <exception>
#include <utility>

namespace {

// The channel of the queued estimate below this object.
constexpr quint64 kUpdateChannelId = 0x45737454696d65ULL;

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
    if (data) {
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

void EstimatedTimeUpdater::update()
{
    if (m_running) {
        // Asked again while an estimate waits for its worker (its progress
        // dialog runs the event loop): that estimate is out of date.
        m_rerun = true;
        if (m_task)
            m_task->cancel();
        return;
    }
    m_running = true;
    qint64 result = 0;
    do {
        m_rerun = false;
        m_error.clear();
        try {
            result = estimate();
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
    if (!m_error.isEmpty()) {
        qWarning().noquote() << "[estimate]" << m_error;
        result = 0;
        emit estimateFailed(m_error);
    }
    emit timeUpdated(result);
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
