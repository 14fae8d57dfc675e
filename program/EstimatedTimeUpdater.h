#pragma once

#include "program/AProgramData.h"
#include "program/TimePlanner.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AOverridingValue;
class AsyncTask;
class PlannerParser;
class ProgramData;

namespace controller {
class CncDataProvider;
}

// Estimates how long the followed program will run on the connected machine
// by replaying the controller's planner with the controller's own
// configuration and the feed and rapid overrides in force. Re-estimates after
// every load, edit and override change; a burst of triggers gives one run.
// The parse and planning run in worker threads behind a progress dialog
// (a long program is timed in parts side by side: estimateJobMinutes).
//
// While a load of the program waits for its toolpath build, an estimate
// joins that wait (AProgramData::loadJobs) instead of waiting on its own: it
// runs alongside the build under the load's progress dialog, and the cancel
// of that dialog or the failure of the build ends it too. Such an estimate
// started during the load stands for the load: none follows its end.
//
// A parse that stops on an error (a subprogram nesting too deep, a move or a
// program past the limits of ParseLimits) would time only the lines before
// the error: that is no estimate of the job, so none is shown (0) and the
// error is reported instead.
class EstimatedTimeUpdater : public QObject
{
    Q_OBJECT
public:
    using ParserInitializer = std::function<void(PlannerParser *)>;

    // The override values may be null (no override applies).
    EstimatedTimeUpdater(controller::CncDataProvider *provider, AOverridingValue *feedOverride,
                         AOverridingValue *rapidOverride, QObject *parent = nullptr);
    ~EstimatedTimeUpdater() override;

    // Sets up the arc interpolation of each new parser (step, degree mode,
    // plane normals).
    void setParserInitializer(ParserInitializer initializer);
    // Follows the program data (null to follow none) and queues an estimate.
    void setData(AProgramData *data);
    AProgramData *data() const { return m_data; }

    // The planner parameters from the controller's configuration and status
    // and the overrides. A key the configuration lacks (nothing read from the
    // controller yet) keeps its default.
    TimePlannerSettings plannerSettings() const;

    // Estimates now and emits timeUpdated (and estimateFailed before it when
    // the parse stopped on an error).
    void update();
    // Why the last estimate could not cover the whole program; empty when it did.
    const QString &errorText() const { return m_error; }
    // Runs update once on a later turn of the event loop, for any number of
    // requests before it.
    void queueUpdate();

signals:
    void timeUpdated(qlonglong milliseconds);
    void estimateFailed(const QString &error);

private:
    struct JoinedRun;

    qint64 estimate();
    // Starts the estimate as a member of the jobs the data's load waits for.
    bool startJoined(ProgramData *data);
    void finishJoined();
    void onLoadEnd();
    // Ends an estimate: the rerun asked for meanwhile, or the result.
    void conclude(qint64 result);

    controller::CncDataProvider *m_provider;
    AOverridingValue *m_feedOverride;
    AOverridingValue *m_rapidOverride;
    ParserInitializer m_initializer;
    QPointer<AProgramData> m_data;
    bool m_running = false;
    bool m_rerun = false;
    AsyncTask *m_task = nullptr;
    QString m_error;
    std::unique_ptr<JoinedRun> m_joined;
    // An estimate joined the load of the data: its end brings no other.
    bool m_joinedLoad = false;
    // Requests for an estimate so far: one made after an estimate started
    // makes its result out of date.
    quint64 m_requests = 0;
};
