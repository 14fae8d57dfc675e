#include "ParseHelpers.h"
#include "core/AsyncTask.h"
#include "core/Postable.h"
#include "program/EstimatedTimeUpdater.h"
#include "program/GCodeModel.h"
#include "program/GcodeViewParse.h"
#include "program/LoadMemoryError.h"
#include "program/ParserLineSource.h"
#include "program/PlannerParser.h"
#include "program/SharedParse.h"
#include "program/VisualizerProgramData.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// Rapids, cuts, arcs and dwells, repeated.
QString job(int repeats)
{
    QString text;
    for (int i = 0; i < repeats; ++i) {
        text += QStringLiteral("G0 X%1 Y0 Z5\nG1 Z-1 F300\nG1 X%2 Y10 F800\nG2 X%1 Y20 I-5 J5\nG4 P0.5\nG0 Z5\n")
                    .arg(i % 40)
                    .arg(i % 40 + 10);
    }
    return text;
}

void configureParse(GcodeViewParse *parse)
{
    parse->setKind(GcodeViewParse::Gantry);
    parse->setArcStep(1.0, false);
}

void configureEstimate(PlannerParser *parser)
{
    parser->arcInterpolator().setStep(1.0);
    parser->arcInterpolator().setDegreeMode(false);
}

// Blocks the worker it runs on until the job is cancelled.
void waitForCancel(AsyncTask *task)
{
    while (!task->isCancelled())
        QThread::msleep(1);
}

// A program whose toolpath data and job time estimate follow it as in the
// 3D view: the estimate of a load joins the wait of the toolpath build.
struct JointLoad
{
    JointLoad()
    {
        f.vis->setParserConfigurator([this](GcodeViewParse *parse) {
            configureParse(parse);
            if (parseSetUp)
                parseSetUp(parse);
            if (onBuildStart)
                onBuildStart();
        });
        updater.setParserInitializer([this](PlannerParser *parser) {
            configureEstimate(parser);
            if (estimateSetUp)
                estimateSetUp(parser);
            visStateAtEstimate = f.vis->state();
            estimateJoined = true;
            if (onEstimateStart)
                onEstimateStart();
        });
        updater.setData(&f.data);
        testsupport::drainPostedEvents();
        times.clear();
        visEnds = std::make_unique<QSignalSpy>(f.vis, &AProgramData::loadEnd);
    }

    // As the Abort button of the load's progress dialog, on a later turn of
    // the event loop (the load then waits for its jobs).
    void abortLoad()
    {
        postToObject(&f.window, [this]() {
            if (const auto jobs = f.data.loadJobs())
                jobs->cancel();
        });
    }

    // Opens the program; true when only the text loaded: the toolpath load
    // ended once, unsuccessfully, leaving no model and no wait behind.
    bool openWithoutToolpath(const QString &text)
    {
        if (!f.data.setText(text).isNull())
            return false;
        testsupport::drainPostedEvents();
        return visEnds->count() == 1 && !visEnds->at(0).at(0).toBool() && f.vis->isUnloaded() && f.segments() == 0
            && !f.data.loadJobs() && f.data.isLoaded();
    }

    // The model builder's finishing work, in its worker.
    void setFinisher(std::function<void(GCodeModel &, AsyncTask *)> work)
    {
        f.vis->setModelFinisher([work]() { return work; });
    }

    visfixture::Fixture f;
    EstimatedTimeUpdater updater{nullptr, nullptr, nullptr};
    QSignalSpy times{&updater, &EstimatedTimeUpdater::timeUpdated};
    QSignalSpy failures{&updater, &EstimatedTimeUpdater::estimateFailed};
    std::unique_ptr<QSignalSpy> visEnds;
    std::function<void(GcodeViewParse *)> parseSetUp;
    std::function<void(PlannerParser *)> estimateSetUp;
    std::function<void()> onBuildStart;
    std::function<void()> onEstimateStart;
    std::atomic<bool> estimateJoined{false};
    AProgramData::State visStateAtEstimate = AProgramData::UNLOADED;
};

// The job time estimate of the program parsed on its own, with the limits
// given: the time, or the error that stopped it.
QPair<qlonglong, QString> estimateAlone(const QString &program, const ParseLimits &limits)
{
    ProgramData alone;
    alone.setText(program);
    parsetest::IdleTask task;
    ParserLineSource source(&alone, &task);
    PlannerParser parser;
    configureEstimate(&parser);
    parser.setLimits(limits);
    parser.setLineSource(&source);
    TimePlanner planner{TimePlannerSettings()};
    const double minutes = estimateJobMinutes(parser, planner);
    if (!parser.errorText().isEmpty())
        return {0, parser.errorText()};
    return {qlonglong(std::trunc(minutes * 60.0)) * 1000, QString()};
}

// The toolpath model of the program parsed on its own, with the limits given.
std::unique_ptr<GCodeModel> modelAlone(const QString &program, const ParseLimits &limits, ProgramData &alone)
{
    alone.setText(program);
    parsetest::IdleTask task;
    ParserLineSource source(&alone, &task);
    GcodeViewParse parse;
    configureParse(&parse);
    parse.setLimits(limits);
    return std::unique_ptr<GCodeModel>(parse.parse(&source));
}

// G91 moves: each line goes on from where the one before ended.
QString incremental(int repeats)
{
    QString text = QStringLiteral("G21 G91\n");
    for (int i = 0; i < repeats; ++i)
        text += QStringLiteral("G1 X1 Y0.5 F600\nG2 X2 Y0 I1 J0\nG0 Z1\nG0 Z-1\nG1 X-3 Y-0.5 F900\n");
    return text;
}

} // namespace

// Opening a program runs the toolpath build (with the view's vertex data
// after it) and the job time estimate side by side under one wait, with one
// cancel, and a failure of one ending all; the results are those of the two
// jobs run one after the other.
class TestJointLoad : public QObject
{
    Q_OBJECT
private slots:
    void resultsEqualTheSequentialPath();
    void cancelAtEachStage_data();
    void cancelAtEachStage();
    void failureInOneStageEndsAll_data();
    void failureInOneStageEndsAll();
    void estimateWithoutBuildRunsAfterTheLoad();
    void replacedProgramShowsOnlyItsOwnTime();
    void oneParseFeedsModelAndEstimate_data();
    void oneParseFeedsModelAndEstimate();
    void parseStoppedForANewerBuildIsTimedAgain();
    void programOpenedOverAnotherIsParsedOnce();
};

void TestJointLoad::resultsEqualTheSequentialPath()
{
    JointLoad j;
    std::atomic<int> finished{0};
    // The model is finished only once the estimate has joined: the two run
    // at the same time, whatever the speed of the machine.
    j.setFinisher([&](GCodeModel &, AsyncTask *) {
        while (!j.estimateJoined)
            QThread::msleep(1);
        ++finished;
    });
    const QString program = job(400);
    QVERIFY(j.f.data.setText(program).isNull());
    testsupport::drainPostedEvents();

    QVERIFY(j.f.vis->isLoaded());
    QCOMPARE(j.visStateAtEstimate, AProgramData::LOADING);
    QCOMPARE(finished.load(), 1);
    QVERIFY(!j.f.data.loadJobs());
    // One estimate for the load: its end starts no second one.
    QCOMPARE(j.times.count(), 1);
    QCOMPARE(j.failures.count(), 0);

    ProgramData alone;
    QVERIFY(alone.setText(program).isNull());
    parsetest::IdleTask task;
    ParserLineSource modelSource(&alone, &task);
    GcodeViewParse parse;
    configureParse(&parse);
    const std::unique_ptr<GCodeModel> model(parse.parse(&modelSource));
    const GeometryLines &expected = model->geometry()->lines();
    const GeometryLines &built = j.f.vis->geometry()->lines();
    QCOMPARE(built.count(), expected.count());
    QVERIFY(built.count() > 2000);
    for (int i = 0; i < expected.count(); ++i) {
        QCOMPARE(built.at(i)->start(), expected.at(i)->start());
        QCOMPARE(built.at(i)->end(), expected.at(i)->end());
        QCOMPARE(built.at(i)->attrs().flags(), expected.at(i)->attrs().flags());
    }
    for (int line = 0; line < alone.lineCount(); ++line)
        QCOMPARE(j.f.vis->model()->lineEndSegment(line), model->lineEndSegment(line));
    QCOMPARE(j.f.vis->geometry()->segmentFlags().count(), expected.count());

    ParserLineSource estimateSource(&alone, &task);
    PlannerParser parser;
    configureEstimate(&parser);
    parser.setLineSource(&estimateSource);
    TimePlanner planner{TimePlannerSettings()};
    const double minutes = estimateJobMinutes(parser, planner);
    const qlonglong sequential = qlonglong(std::trunc(minutes * 60.0)) * 1000;
    QVERIFY(sequential > 0);
    QCOMPARE(j.times.at(0).at(0).toLongLong(), sequential);
}

void TestJointLoad::cancelAtEachStage_data()
{
    QTest::addColumn<QString>("stage");
    QTest::newRow("parse") << "parse";
    QTest::newRow("model ready") << "model";
    QTest::newRow("vertex build") << "vertex";
    QTest::newRow("estimate") << "estimate";
}

// Whatever runs when the operator aborts, everything stops: the toolpath
// data stays unloaded (no partial model, no vertex data claims to be
// complete), the load waits no more and its end starts no new estimate. The
// program text itself stays loaded.
void TestJointLoad::cancelAtEachStage()
{
    QFETCH(QString, stage);
    JointLoad j;
    std::atomic<bool> finisherSawCancel{false};
    if (stage == "parse")
        j.onBuildStart = [&j]() { j.abortLoad(); };
    if (stage == "estimate") {
        j.onEstimateStart = [&j]() {
            if (const auto jobs = j.f.data.loadJobs())
                jobs->cancel();
        };
    }
    j.setFinisher([&](GCodeModel &, AsyncTask *task) {
        if (stage == "model")
            j.abortLoad();
        if (stage == "vertex") {
            // Half way through the vertices when the abort comes.
            j.abortLoad();
            waitForCancel(task);
            return;
        }
        waitForCancel(task);
        finisherSawCancel = true;
    });
    QVERIFY(j.openWithoutToolpath(job(4000)));
    QVERIFY(j.f.vis->isRebuildWanted());
    // Cancelled while the model was ready, its finishing work ended too.
    if (stage == "model")
        QVERIFY(finisherSawCancel);
    // The estimate ended with the load, once.
    QVERIFY(j.estimateJoined);
    QCOMPARE(j.visStateAtEstimate, AProgramData::LOADING);
    QCOMPARE(j.times.count(), 1);
    QVERIFY(j.f.data.tasks().isEmpty());
}

void TestJointLoad::failureInOneStageEndsAll_data()
{
    QTest::addColumn<bool>("outOfMemory");
    QTest::addColumn<QString>("error");
    // The whole program was read: its last line is the one reached.
    QTest::newRow("no memory for the vertices") << true << LoadMemoryError::toolpathText(6 * 4000);
    QTest::newRow("vertex build fails") << false << "The toolpath cannot be built: no vertex buffer";
}

// A stage that fails ends the others: the toolpath load fails with the
// stage's error, and the estimate that ran alongside shows no time.
void TestJointLoad::failureInOneStageEndsAll()
{
    QFETCH(bool, outOfMemory);
    QFETCH(QString, error);
    JointLoad j;
    j.setFinisher([&](GCodeModel &, AsyncTask *) {
        while (!j.estimateJoined)
            QThread::msleep(1);
        if (outOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("no vertex buffer");
    });
    QVERIFY(j.openWithoutToolpath(job(4000)));
    QCOMPARE(j.times.count(), 1);
    QCOMPARE(j.times.at(0).at(0).toLongLong(), qlonglong(0));
    QCOMPARE(j.failures.count(), 0);

    // The failure's text is what the toolpath load reports.
    QCOMPARE(j.f.vis->load(), error);
}

// With no toolpath build to wait for (the program has no 3D view), the
// estimate runs on its own once the program is loaded, as before.
void TestJointLoad::estimateWithoutBuildRunsAfterTheLoad()
{
    ProgramData data;
    EstimatedTimeUpdater updater(nullptr, nullptr, nullptr);
    AProgramData::State stateAtEstimate = AProgramData::UNLOADED;
    updater.setParserInitializer([&](PlannerParser *parser) {
        configureEstimate(parser);
        stateAtEstimate = data.state();
    });
    updater.setData(&data);
    testsupport::drainPostedEvents();
    QSignalSpy times(&updater, &EstimatedTimeUpdater::timeUpdated);
    QVERIFY(data.setText(QStringLiteral("G1 X100 F1000")).isNull());
    testsupport::drainPostedEvents();
    QCOMPARE(stateAtEstimate, AProgramData::LOADED);
    QCOMPARE(times.count(), 1);
    QCOMPARE(times.at(0).at(0).toLongLong(), qlonglong(6000));
}

// A program opened over another before the first one's estimate came round:
// every time shown is the time of the lines loaded when it is shown, the
// last one that of the new program.
void TestJointLoad::replacedProgramShowsOnlyItsOwnTime()
{
    JointLoad j;
    QList<QPair<int, qlonglong>> shown; // lines loaded, time
    connect(&j.updater, &EstimatedTimeUpdater::timeUpdated, this,
            [&](qlonglong ms) { shown.append({j.f.data.lineCount(), ms}); });
    // 6 s, then 200 mm at 600 mm/min.
    QVERIFY(j.f.data.setText(QStringLiteral("G1 X100 F1000")).isNull());
    j.f.data.unload();
    QVERIFY(j.f.data.setText(QStringLiteral("G1 X100 F600\nG1 X0")).isNull());
    testsupport::drainPostedEvents();
    QVERIFY(!shown.isEmpty());
    for (const auto &time : shown) {
        if (time.first == 0)
            QCOMPARE(time.second, qlonglong(0));
        else if (time.first == 1)
            QCOMPARE(time.second, qlonglong(6000));
        else
            QVERIFY2(time.second >= 20000 && time.second < 30000, qPrintable(QString::number(time.second)));
    }
    QCOMPARE(shown.last().first, 2);
}

void TestJointLoad::oneParseFeedsModelAndEstimate_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<qint64>("programPieces"); // of both parses; 0: the default
    QTest::addColumn<bool>("stops");           // the parse stops on an error
    QTest::newRow("arcs and dwells") << job(400) << qint64(0) << false;
    QTest::newRow("incremental moves") << incremental(300) << qint64(0) << false;
    // The estimate reports the parse's own error, as its own parse would.
    QTest::newRow("nesting beyond 64") << QStringLiteral("G4 P6\nM98 P1\nG4 P594\nM30\nO1\nM98 P1\nM17")
                                       << qint64(0) << true;
    // The build stops reading at its limit; the estimate stops at its own.
    QTest::newRow("piece limit") << job(400) << qint64(3000) << true;
}

// A long program is lexed and parsed once on its load: the toolpath build
// parses it and the estimate takes the same moves, with the model and the
// time (or the error) of the two parsed one after the other.
void TestJointLoad::oneParseFeedsModelAndEstimate()
{
    QFETCH(QString, program);
    QFETCH(qint64, programPieces);
    QFETCH(bool, stops);
    ParseLimits limits;
    if (programPieces > 0)
        limits.programPieces = programPieces;
    JointLoad j;
    // Parsed on a thread of their own, as a long program is.
    j.parseSetUp = [limits](GcodeViewParse *parse) {
        parse->setStreamedLines(1);
        parse->setLimits(limits);
    };
    j.estimateSetUp = [limits](PlannerParser *parser) { parser->setLimits(limits); };
    int readers = 0;
    connect(&j.f.data, &AProgramData::parseOffered, this,
            [&]() { readers = j.f.data.offeredParse() ? j.f.data.offeredParse()->readers() : 0; });
    QSignalSpy failures(&j.updater, &EstimatedTimeUpdater::estimateFailed);
    QVERIFY(j.f.data.setText(program).isNull());
    testsupport::drainPostedEvents();
    QVERIFY(j.f.vis->isLoaded());
    // The estimate joined the build's parse.
    QCOMPARE(readers, 2);
    QCOMPARE(j.visStateAtEstimate, AProgramData::LOADING);

    ProgramData alone;
    const std::unique_ptr<GCodeModel> model = modelAlone(program, limits, alone);
    const GeometryLines &expected = model->geometry()->lines();
    const GeometryLines &built = j.f.vis->geometry()->lines();
    QCOMPARE(built.count(), expected.count());
    for (int i = 0; i < expected.count(); ++i) {
        QCOMPARE(built.at(i)->start(), expected.at(i)->start());
        QCOMPARE(built.at(i)->end(), expected.at(i)->end());
        QCOMPARE(built.at(i)->attrs().flags(), expected.at(i)->attrs().flags());
    }
    for (int line = 0; line < alone.lineCount(); ++line)
        QCOMPARE(j.f.vis->model()->lineEndSegment(line), model->lineEndSegment(line));
    QCOMPARE(j.f.vis->parseError().isEmpty(), !stops);

    const QPair<qlonglong, QString> time = estimateAlone(program, limits);
    QCOMPARE(time.second.isEmpty(), !stops);
    QCOMPARE(j.times.count(), 1);
    QCOMPARE(j.times.at(0).at(0).toLongLong(), time.first);
    QCOMPARE(failures.count(), stops ? 1 : 0);
    if (stops)
        QCOMPARE(failures.at(0).at(0).toString(), time.second);
    else
        QVERIFY(time.first > 0);
}

// A parse stopped for a newer build of the toolpath (a rebuild asked for as
// it started) timed only some of the lines: that time is never shown, the
// lines are timed again.
void TestJointLoad::parseStoppedForANewerBuildIsTimedAgain()
{
    JointLoad j;
    j.parseSetUp = [](GcodeViewParse *parse) { parse->setStreamedLines(1); };
    int builds = 0;
    j.onBuildStart = [&]() { ++builds; };
    bool asked = false;
    j.onEstimateStart = [&]() {
        // Once, while the first build offers its parse.
        if (asked || builds != 1)
            return;
        asked = true;
        j.f.vis->reload();
    };
    const QString program = job(2000);
    QVERIFY(j.f.data.setText(program).isNull());
    testsupport::drainPostedEvents();
    QVERIFY(asked);
    QVERIFY(builds >= 2);
    QVERIFY(j.f.vis->isLoaded());
    const QPair<qlonglong, QString> time = estimateAlone(program, ParseLimits());
    QVERIFY(time.first > 0);
    QCOMPARE(j.times.count(), 1);
    QCOMPARE(j.times.at(0).at(0).toLongLong(), time.first);
}

// The window opens a file into fresh data and hands its lines to the
// program's data (a reset), whose toolpath rebuilds at once, before the
// estimate hears of the reset: the estimate still joins that build's parse,
// and the reset it hears of afterwards starts no second estimate.
void TestJointLoad::programOpenedOverAnotherIsParsedOnce()
{
    JointLoad j;
    j.parseSetUp = [](GcodeViewParse *parse) { parse->setStreamedLines(1); };
    QVERIFY(j.f.data.setText(QStringLiteral("G1 X100 F1000")).isNull());
    testsupport::drainPostedEvents();
    QCOMPARE(j.times.count(), 1);
    int readers = 0;
    connect(&j.f.data, &AProgramData::parseOffered, this,
            [&]() { readers = j.f.data.offeredParse() ? j.f.data.offeredParse()->readers() : 0; });

    const QString program = job(300);
    ProgramData fresh;
    QVERIFY(fresh.setText(program).isNull());
    j.f.data.swapData(&fresh);
    testsupport::drainPostedEvents();
    QVERIFY(j.f.vis->isLoaded());
    QCOMPARE(readers, 2);
    QCOMPARE(j.times.count(), 2);
    QCOMPARE(j.times.at(1).at(0).toLongLong(), estimateAlone(program, ParseLimits()).first);
}

QCNC_TEST(TestJointLoad)
#include "TestJointLoad.moc"
