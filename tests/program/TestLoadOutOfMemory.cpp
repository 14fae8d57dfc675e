#include "program/EstimatedTimeUpdater.h"
#include "program/LargePages.h"
#include "program/LoadMemoryError.h"
#include "program/PlannerParser.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// A helix of a million turns: six lines of text, gigabytes of toolpath.
const QString kHelix = QStringLiteral("G21 G90 G17\n"
                                      "G0 X10 Y0 Z0\n"
                                      "M98 P1 L1000000\n"
                                      "M30\n"
                                      "O1\n"
                                      "G91 G2 X0 Y0 I-10 J0 Z-0.01 F500\n"
                                      "M17\n");

// One arc of some 600,000 pieces of 1 mm: a hundred megabytes of planner
// blocks for a single line.
const QString kHugeArc = QStringLiteral("G21 G90 G17\nG0 X0 Y0\nG2 X0 Y0 I-100000 J0 F500\nM30\n");

QString manyLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("G1 X%1\n").arg(i % 100);
    return text;
}

// What the tables of the program's text take (their steps are reserved whole).
std::size_t textTableBytes(const QString &program)
{
    const std::size_t before = large_pages::mappedTotal();
    ProgramData text;
    if (!text.setText(program).isEmpty())
        return 0;
    return large_pages::mappedTotal() - before;
}

} // namespace

// A load that runs out of memory (here: the program's big tables held to a
// few megabytes, as a machine short of memory would) fails with a message
// naming the line it reached; nothing of the failed allocation escapes, and
// what was built is freed.
class TestLoadOutOfMemory : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void loadNamesTheLineReached_data();
    void loadNamesTheLineReached();
    void estimateNamesTheLineReached_data();
    void estimateNamesTheLineReached();
};

void TestLoadOutOfMemory::cleanup()
{
    large_pages::setLimit(0);
}

void TestLoadOutOfMemory::loadNamesTheLineReached_data()
{
    QTest::addColumn<QString>("program");
    // The room left once the text is in; -1: too little for the text itself.
    QTest::addColumn<int>("toolpathRoomMiB");
    QTest::addColumn<QString>("error");
    // The subprogram's line is where the parse was when the toolpath did
    // not fit; the text stands, the toolpath fails, and the operator is told.
    QTest::newRow("toolpath") << kHelix << 128 << LoadMemoryError::toolpathText(6);
    // Too little room to split the text at all: the program does not load.
    QTest::newRow("text") << manyLines(200000) << -1 << LoadMemoryError::programText(0);
}

void TestLoadOutOfMemory::loadNamesTheLineReached()
{
    QFETCH(QString, program);
    QFETCH(int, toolpathRoomMiB);
    QFETCH(QString, error);
    const bool textLoads = toolpathRoomMiB >= 0;
    const std::size_t before = large_pages::mappedTotal();
    const std::size_t textBytes = textTableBytes(program);

    visfixture::Fixture f;
    QSignalSpy ends(f.vis, &AProgramData::loadEnd);
    large_pages::setLimit(textLoads ? before + textBytes + (std::size_t(toolpathRoomMiB) << 20)
                                    : before + (std::size_t(1) << 20));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(error)));

    const QString result = f.data.setText(program);
    QCOMPARE(result, textLoads ? QString() : error);
    QCOMPARE(f.data.isLoaded(), textLoads);
    if (textLoads) {
        QVERIFY(f.vis->isUnloaded());
        QCOMPARE(ends.count(), 1);
        QCOMPARE(ends.at(0).at(0).toBool(), false);
        // Told once, as a warning.
        QCOMPARE(f.ui.questions, QStringList{error});
        QCOMPARE(f.ui.types.at(0), int(ADialog::Warning));
        QCOMPARE(large_pages::mappedTotal(), before + textBytes);
    } else {
        QCOMPARE(f.data.lineCount(), 0);
        // What the failed load built is given back.
        QCOMPARE(large_pages::mappedTotal(), before);
        // With room again the same program loads.
        large_pages::setLimit(0);
        QCOMPARE(f.data.setText(program), QString());
        QCOMPARE(f.data.lineCount(), 200000);
    }
}

void TestLoadOutOfMemory::estimateNamesTheLineReached_data()
{
    QTest::addColumn<int>("linesBefore");
    QTest::addColumn<int>("roomMiB");
    // The line's 628,000 blocks of 72 bytes do not fit.
    QTest::newRow("short program") << 0 << 32;
    // Long enough to be parsed beside the planning, on a thread of its own,
    // which holds a few thousand blocks at a time: the arc's chain of points
    // (7.5 MB) does not fit.
    QTest::newRow("long program") << 30000 << 4;
}

void TestLoadOutOfMemory::estimateNamesTheLineReached()
{
    QFETCH(int, linesBefore);
    QFETCH(int, roomMiB);
    const QString program = manyLines(linesBefore) + kHugeArc;
    ProgramData data;
    EstimatedTimeUpdater updater(nullptr, nullptr, nullptr);
    updater.setParserInitializer([](PlannerParser *parser) {
        parser->arcInterpolator().setStep(1.0);
        parser->arcInterpolator().setDegreeMode(false);
    });
    updater.setData(&data);
    testsupport::drainPostedEvents();
    QSignalSpy times(&updater, &EstimatedTimeUpdater::timeUpdated);
    QSignalSpy failures(&updater, &EstimatedTimeUpdater::estimateFailed);
    const std::size_t before = large_pages::mappedTotal();
    const std::size_t textBytes = textTableBytes(program);
    large_pages::setLimit(before + textBytes + (std::size_t(roomMiB) << 20));
    const QString error = LoadMemoryError::estimateText(linesBefore + 3);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(error)));

    QCOMPARE(data.setText(program), QString());
    QVERIFY(testsupport::waitFor([&times]() { return times.count() == 1; }, 60000));
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), error);
    QCOMPARE(times.at(0).at(0).toLongLong(), qlonglong(0));
    QCOMPARE(large_pages::mappedTotal(), before + textBytes);
}

QCNC_TEST(TestLoadOutOfMemory)
#include "TestLoadOutOfMemory.moc"
