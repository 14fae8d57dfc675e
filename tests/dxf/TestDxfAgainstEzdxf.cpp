/*
 * Has a Python script write DXF drawings, each with a reference file of its entities flattened to
 * points, then converts each drawing and compares the cuts with that reference. The comparison
 * runs both ways: points along the cuts must lie near the reference, and points along the
 * reference must lie near a cut. Qt Test calls initTestCase first, and it fills the temporary
 * directory and the case names that the data function and the test then read.
 */
#include "DxfFixtures.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace dxftest;

namespace {

// The library's flattening is this far from its curves at most.
constexpr double referenceDistance = 0.001;

// Projects p onto the segment's line and clamps the foot to its ends. For p (3, 4) and the segment
// (0, 0) to (2, 0), t is 6 / 4, clamped to 1, so the distance runs to (2, 0): about 4.12.
double distanceToSegment(const QPointF &p, const QLineF &s)
{
    const QPointF d = s.p2() - s.p1();
    const double length2 = d.x() * d.x() + d.y() * d.y();
    double t = 0;
    // A segment without length keeps t at 0, which avoids a division by zero and measures to its
    // single point.
    if (length2 > 0)
        t = std::clamp(((p.x() - s.x1()) * d.x() + (p.y() - s.y1()) * d.y()) / length2, 0.0, 1.0);
    const QPointF q = s.p1() + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

double distanceToPath(const QPointF &p, const QVector<QLineF> &path)
{
    // An empty path leaves the distance infinite, so it fails the comparison with any allowed
    // distance.
    double best = std::numeric_limits<double>::infinity();
    for (const QLineF &s : path)
        best = std::min(best, distanceToSegment(p, s));
    return best;
}

// The ends of each segment and points between them at most `spacing` apart.
QVector<QPointF> densified(const QVector<QLineF> &path, double spacing)
{
    QVector<QPointF> points;
    for (const QLineF &s : path) {
        // Rounding up keeps the spacing: a length of 1.2 at 0.5 gives 3 steps of 0.4. At least one
        // step is taken, so a segment without length still yields its point.
        const int steps = std::max(1, int(std::ceil(s.length() / spacing)));
        for (int k = 0; k <= steps; ++k)
            points << s.pointAt(double(k) / steps);
    }
    return points;
}

// The two lists run in parallel: kinds[i] names the entity whose segments are entities[i].
struct Reference
{
    QStringList kinds;
    QVector<QVector<QLineF>> entities; // each flattened to its segments
};

Reference readReference(const QString &path)
{
    Reference ref;
    QFile file(path);
    // An unreadable file gives an empty reference, which the test rejects before it converts
    // anything.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ref;
    QPointF previous;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("entity "))) {
            ref.kinds << line.mid(7);
            ref.entities.append(QVector<QLineF>());
            // NaN marks that no point of this entity has been read, so its first point is not
            // joined to the last one of the entity before.
            previous = QPointF(qQNaN(), qQNaN());
            continue;
        }
        const QStringList xy = line.split(QLatin1Char(' '));
        if (xy.size() != 2 || ref.entities.isEmpty())
            continue;
        const QPointF p(xy[0].toDouble(), xy[1].toDouble());
        // The first point is stored as a segment without length, so an entity of one point is
        // still compared.
        if (!std::isnan(previous.x()))
            ref.entities.last() << QLineF(previous, p);
        else
            ref.entities.last() << QLineF(p, p);
        previous = p;
    }
    return ref;
}

} // namespace

// Drawings written by a real DXF library (python3-ezdxf, run at test time):
// each kind of entity is cut where the library's own flattening of it runs,
// within the arc tolerance, whole, and by a program the blade survives
// (see followBlade).
class TestDxfAgainstEzdxf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cutAsTheLibraryDrawsIt_data();
    void cutAsTheLibraryDrawsIt();

private:
    // Owns the files of all rows; the directory is removed with this object, so it has to outlive
    // the last row.
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_cases;
};

void TestDxfAgainstEzdxf::initTestCase()
{
    // Debian's interpreter first: the library is its package.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QProcess script;
    script.start(python, {QStringLiteral(DXF_TEST_SOURCE "/ezdxf_drawings.py"), m_dir->path(),
                          QString::number(referenceDistance)});
    // Only a broken interpreter takes this long.
    QVERIFY(script.waitForFinished(300000));
    if (script.exitStatus() == QProcess::NormalExit && script.exitCode() == 3)
        QSKIP("python3-ezdxf is not installed");
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
             script.readAllStandardError().constData());
    m_cases = QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Guards against a nearly empty table: with too few names, the rows below would pass while
    // testing little.
    QVERIFY(m_cases.size() >= 10);
}

void TestDxfAgainstEzdxf::cutAsTheLibraryDrawsIt_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("liftByCommands");
    for (const QString &name : qAsConst(m_cases)) {
        QTest::addRow("%s, t 0.025", qPrintable(name)) << name << 0.025 << false;
        QTest::addRow("%s, t 0.2", qPrintable(name)) << name << 0.2 << false;
    }
    // This name is fixed, not taken from m_cases, so the script has to write a drawing and a
    // reference called "everything".
    QTest::addRow("everything, lifted by commands") << QStringLiteral("everything") << 0.025 << true;
}

void TestDxfAgainstEzdxf::cutAsTheLibraryDrawsIt()
{
    QFETCH(QString, drawing);
    QFETCH(double, tolerance);
    QFETCH(bool, liftByCommands);

    QFile file(m_dir->filePath(drawing + QStringLiteral(".dxf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Reference ref = readReference(m_dir->filePath(drawing + QStringLiteral(".ref")));
    QVERIFY(!ref.entities.isEmpty());

    GcodeToolSettings settings = bladeSettings();
    if (liftByCommands) {
        // Replaces the whole object, so the blade settings this row needs are set again.
        settings = GcodeToolSettings(0, false);
        settings.setBladeAxis(QStringLiteral("A"));
        settings.setCutFeedRate(1000);
        settings.setTurnRate(200);
        settings.setActivationAngle(15);
        settings.setRaiseCommand(QStringLiteral("M63 P0"));
        settings.setLowerCommand(QStringLiteral("M62 P0"));
    }
    // Set after the branch, as replacing the settings would discard it.
    settings.setArcTolerance(tolerance);
    QString error;
    const QString program = convert(file.readAll(), settings, QStringLiteral("Converted from x.dxf"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // convert() records a blade problem as a failure but still returns the program, so the test
    // has to stop here itself.
    if (QTest::currentTestFailed())
        return;
    const BladeRun run = followBlade(program, settings);
    QVERIFY(!run.cuts.isEmpty());

    // Chords stand the tolerance off the curve at most; written to three
    // decimals, and the library's own points a little off it.
    const double allowed = tolerance + referenceDistance + 0.001;
    // A cut does not tell which entity it came from, so it is measured against the segments of all
    // of them.
    QVector<QLineF> all;
    for (const auto &entity : ref.entities)
        all += entity;

    // Every point cut lies on the drawing ...
    for (const QLineF &cut : run.cuts) {
        // Points between the ends are checked too: a cut straight across a corner has both ends on
        // the drawing but leaves it in between.
        for (const QPointF &p : densified({cut}, tolerance)) {
            const double off = distanceToPath(p, all);
            QVERIFY2(off <= allowed, qPrintable(QStringLiteral("the cut %1,%2 > %3,%4 runs %5 off the drawing at %6,%7")
                                                    .arg(cut.x1()).arg(cut.y1()).arg(cut.x2()).arg(cut.y2())
                                                    .arg(off).arg(p.x()).arg(p.y())));
        }
    }
    // ... and every entity is cut, all along.
    for (int e = 0; e < ref.entities.size(); ++e) {
        // Catches what the first check cannot: an entity left out, or cut only in part, puts no
        // cut off the drawing.
        for (const QPointF &p : densified(ref.entities.at(e), 0.5)) {
            const double off = distanceToPath(p, run.cuts);
            QVERIFY2(off <= allowed, qPrintable(QStringLiteral("the %1 (entity %2) is not cut at %3,%4: the nearest "
                                                               "cut is %5 away")
                                                    .arg(ref.kinds.at(e)).arg(e + 1).arg(p.x()).arg(p.y()).arg(off)));
        }
    }
}

QCNC_TEST(TestDxfAgainstEzdxf)
#include "TestDxfAgainstEzdxf.moc"
