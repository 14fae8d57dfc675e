/*
 * Loads sample program files from the fixture directory, parses them whole and compares the
 * outcome with numbers worked out beforehand. The files go through ProgramData first, so loading
 * and parsing are tested together, and the parse result comes back with the line count the checks
 * need. A table-driven test looks at point and arc counts and the bounding box. Two further tests
 * look closely at single points of the inch program and at the labels and calls of the subprogram
 * one.
 */
#include "ParseHelpers.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QTest>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(QCNC_PROGRAM_FIXTURES) + QLatin1Char('/') + name;
}

struct FileRun
{
    parsetest::Run run;
    int lineCount = 0;
};

// Loads the file as the program does and parses every line.
FileRun parseFile(const QString &path)
{
    // A load failure is a non-null string; it is put into the run's error, so the callers' check
    // of that one field covers loading and parsing alike. The line count then stays 0.
    ProgramData data;
    FileRun result;
    const QString error = data.open(path);
    if (!error.isNull()) {
        result.run.error = error;
        return result;
    }
    result.lineCount = data.lineCount();
    // The text is rebuilt from the loaded lines with one newline after each, so the parser gets
    // what the loader kept and not the raw bytes of the file.
    QString text;
    for (int i = 0; i < data.lineCount(); ++i)
        text += data.line(i)->toString() + QLatin1Char('\n');
    result.run = parsetest::parse(text);
    return result;
}

} // namespace

class TestRealPrograms : public QObject
{
    Q_OBJECT
private slots:
    void postProcessorOutputs_data();
    void postProcessorOutputs();
    void inchProgramInMillimetres();
    void subprogramPocket();
};

void TestRealPrograms::postProcessorOutputs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("arcs");
    QTest::addColumn<Vector3D>("min");
    QTest::addColumn<Vector3D>("max");
    // The limits are in millimetres although the program is in inches: 63.5 is 2.5 in, and -6.35
    // is -0.25 in.
    QTest::newRow("Fanuc style, inch, R and IJ arcs, canned cycle")
        << "fanuc_inch.nc" << 10 << 2 << Vector3D(-6.35f, -6.35f, -3.175f) << Vector3D(63.5f, 50.8f, 15.24f);
    QTest::newRow("GRBL post, CRLF, parenthesis comments")
        << "grbl_contour_crlf.nc" << 11 << 2 << Vector3D(10, 5, -2) << Vector3D(45, 35, 15);
    QTest::newRow("LinuxCNC style, semicolons, XZ and YZ arcs")
        << "linuxcnc_planes.ngc" << 8 << 2 << Vector3D(-5, -5, -5) << Vector3D(30, 10, 10);
    QTest::newRow("laser, joined words") << "laser_lightburn.gcode" << 8 << 0 << Vector3D(0, 0, 0) << Vector3D(30, 20, 0);
    QTest::newRow("subprograms, incremental") << "pocket_subprograms.tap" << 37 << 0 << Vector3D(0, 0, 4)
                                              << Vector3D(30, 5, 5);
}

void TestRealPrograms::postProcessorOutputs()
{
    QFETCH(QString, file);
    QFETCH(int, points);
    QFETCH(int, arcs);
    QFETCH(Vector3D, min);
    QFETCH(Vector3D, max);

    const FileRun result = parseFile(fixture(file));
    const parsetest::Run &run = result.run;
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    QVERIFY(run.finished);
    QVERIFY(result.lineCount > 0);
    // Progress has to end exactly at the line count, so lines after the last move count too.
    QCOMPARE(run.progress, result.lineCount);

    BoundingBox box = BoundingBox::empty();
    int arcCount = 0;
    for (const parsetest::Point &p : run.points) {
        // Checked before the point enters the box, so that a NaN or infinity is reported with its
        // line; p.line counts from 0, hence the + 1.
        for (int axis = 0; axis < 3; ++axis)
            QVERIFY2(std::isfinite(p[axis]), qPrintable(QStringLiteral("line %1").arg(p.line + 1)));
        QVERIFY(p.line >= 0 && p.line < result.lineCount);
        box.include(p.point.xyz());
        arcCount += p.hasArc;
    }
    QCOMPARE(run.points.size(), points);
    QCOMPARE(arcCount, arcs);
    for (int axis = 0; axis < 3; ++axis) {
        QVERIFY2(parsetest::same(box.min()[axis], min[axis]), box.min().toString().c_str());
        QVERIFY2(parsetest::same(box.max()[axis], max[axis]), box.max().toString().c_str());
    }
}

void TestRealPrograms::inchProgramInMillimetres()
{
    const parsetest::Run run = parseFile(fixture("fanuc_inch.nc")).run;
    QCOMPARE(run.points.size(), 10);
    // N120 X2. at F20. inch/min.
    const parsetest::Point &cut = run.points[3];
    QCOMPARE(cut.line, 14);
    // 2 in x 25.4 = 50.8 mm, and 20 in/min x 25.4 = 508 mm/min. The metric flag still tells the
    // program's own unit, so it stays false after the conversion.
    QVERIFY(parsetest::same(cut[0], 50.8f));
    QVERIFY(parsetest::same(cut.point.attrs().feed(), 508.0f));
    QVERIFY(!cut.point.attrs().isMetric());
    QCOMPARE(cut.point.attrs().tool(), 1);
    QCOMPARE(cut.point.attrs().spindleState(), 2);
    QVERIFY(cut.point.attrs().isFlood());
    // N130 G02 ... R0.5: the radius in millimetres too.
    QVERIFY(run.points[4].hasArc);
    QVERIFY(parsetest::same(run.points[4].arc.r(), 12.7f));
    QVERIFY(run.points[4].arc.isClockwise());
}

void TestRealPrograms::subprogramPocket()
{
    const parsetest::Run run = parseFile(fixture("pocket_subprograms.tap")).run;
    QCOMPARE(run.labels.size(), 2);
    QCOMPARE(run.labels[0].number, 200);
    QCOMPARE(run.labels[0].line, 8);
    QCOMPARE(run.labels[0].endLine, 14);
    QCOMPARE(run.labels[1].number, 300);
    QCOMPARE(run.labels[1].line, 15);
    QCOMPARE(run.labels[1].endLine, 20);
    // Line index 4 lies outside both label ranges (8 to 14 and 15 to 20), so moves made inside a
    // call are counted under the line that calls.
    int inCalls = 0;
    for (const parsetest::Point &p : run.points)
        inCalls += p.line == 4;
    QCOMPARE(inCalls, 33);
    QVERIFY(parsetest::same(run.points.last()[0], 0));
    // Indexing the third point from the end relies on the count of 33 above.
    QVERIFY(parsetest::same(run.points[run.points.size() - 3][0], 30)); // the last row ends at X30
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class.
QCNC_TEST(TestRealPrograms)
#include "TestRealPrograms.moc"
