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
class SharedParse;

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
// When the build parses the lines on a thread of its own it offers that
// parse (AProgramData::offerParse): the estimate joins the load then and
// takes the build's moves instead of lexing and parsing the lines again
// (SharedParse). A parse stopped for a newer build leaves no estimate: it
// runs again on its own.
//
// An estimate stands for the lines and the settings it was made for: a
// request that finds those unchanged (the end of the load an estimate
// joined, the reset that started that load) starts no second one.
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
    // requests before it, unless the estimate shown or under way is of the
    // same lines and settings.
    void queueUpdate();

signals:
    void timeUpdated(qlonglong milliseconds);
    void estimateFailed(const QString &error);

private:
    struct JoinedRun;
    // What an estimate is of: the lines of the data at a revision, timed
    // with the settings of a count of setting changes.
    struct Subject
    {
        const void *data = nullptr;
        quint64 revision = 0;
        quint64 settings = 0;
        bool operator==(const Subject &o) const
        {
            return data == o.data && revision == o.revision && settings == o.settings;
        }
        bool operator!=(const Subject &o) const { return !(*this == o); }
    };

    qint64 estimate();
    // Starts the estimate as a member of the jobs the data's load waits for;
    // with a shared parse, as one of its readers.
    bool startJoined(ProgramData *data, const std::shared_ptr<SharedParse> &shared = nullptr);
    void finishJoined();
    void onParseOffered();
    // A change of the settings the planner reads.
    void settingsChanged();
    // Runs update unless the estimate made or under way is of the same subject.
    void updateIfOutdated();
    Subject subject() const;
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
    quint64 m_settingsChanges = 0;
    // The subject of the estimate shown or under way; none before the first
    // and after one that must be made again.
    Subject m_estimated;
    bool m_hasEstimated = false;
};
