/*
 * Checks the corner that ConfigBoundsTracker derives from a Config and the moments at which it
 * emits machineBoundsChanged. Each coordinate takes its size from keys 130 to 132 and its sign
 * from a bit of key 23, while tool mode 2 in key 32 holds Y at zero. The signal counts run on
 * through a test, so each one includes the steps before it.
 */
#include "controller/config/Config.h"
#include "controller/config/ConfigBoundsTracker.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace controller::config;

namespace {

ConfigValues machine(const QString &mask, int toolMode = 0)
{
    return {{23, mask}, {32, QString::number(toolMode)}, {130, "800"}, {131, "600.000000"}, {132, "100.000000"},
            {133, "360.000000"}, {110, "5000.000000"}};
}

Vector3D lastBounds(const QSignalSpy &spy)
{
    // Callers check count() first, because last() needs at least one recorded signal.
    return spy.last().at(0).value<Vector3D>();
}

} // namespace

// The machine's working space from the travels, the homing directions and
// the tool mode, and when it is reported as changed.
class TestConfigBounds : public QObject
{
    Q_OBJECT
private slots:
    void corner_data();
    void corner();
    void followsOnlyTheKeysThatMoveTheCorner();
    void latheModeBackAndForth();
    void missingKeyThrows();
};

void TestConfigBounds::corner_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("toolMode");
    QTest::addColumn<Vector3D>("corner");
    QTest::newRow("all negative") << "0" << 0 << Vector3D(-800, -600, -100);
    QTest::newRow("all positive") << "7" << 0 << Vector3D(800, 600, 100);
    // 5 is binary 101: bits 0 and 2 turn X and Z positive, and the clear bit 1 leaves Y at -600.
    QTest::newRow("X and Z positive") << "5" << 0 << Vector3D(800, -600, 100);
    // 56 is binary 111000, so the three low bits are clear and the corner is that of mask 0.
    QTest::newRow("other axes' bits ignored") << "56" << 0 << Vector3D(-800, -600, -100);
    QTest::newRow("lathe") << "7" << 2 << Vector3D(800, 0, 100);
    QTest::newRow("lathe negative") << "0" << 2 << Vector3D(-800, 0, -100);
    QTest::newRow("laser") << "2" << 1 << Vector3D(-800, 600, -100);
}

void TestConfigBounds::corner()
{
    QFETCH(QString, mask);
    QFETCH(int, toolMode);
    QFETCH(Vector3D, corner);
    Config config(false, nullptr, machine(mask, toolMode));
    // The tracker makes the configuration its parent, which deletes it; no delete is needed here.
    auto *tracker = new ConfigBoundsTracker(&config);
    QCOMPARE(tracker->parent(), &config);
    QCOMPARE(tracker->machineBounds(), corner);
    QCOMPARE(tracker->machineBounds()[1], corner[1]); // exactly 0 on a lathe, not only near it
}

void TestConfigBounds::followsOnlyTheKeysThatMoveTheCorner()
{
    Config config(false, nullptr, machine("0"));
    // Declared after its parent so that it is destroyed first; in the other order the parent would
    // delete an object on the stack.
    ConfigBoundsTracker tracker(&config);
    QSignalSpy spy(&tracker, &ConfigBoundsTracker::machineBoundsChanged);

    config.setValue(133, 180.0);
    config.setValue(110, 1000.0);
    QCOMPARE(spy.count(), 0);

    // The same travel written in another form is no change.
    config.setValue(130, 800.0);
    QCOMPARE(config.value(130), QString("800.000000"));
    QCOMPARE(spy.count(), 0);

    config.setValue(130, 900.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastBounds(spy), Vector3D(-900, -600, -100));

    // A change of the mask that leaves this corner alone is recomputed but not reported.
    config.setValue(23, 8);
    QCOMPARE(spy.count(), 1);
    // Mask 8 set only bit 3, beyond X, Y and Z. Mask 2 sets bit 1, so Y turns from -600 to 600.
    config.setValue(23, 2);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lastBounds(spy), Vector3D(-900, 600, -100));
    QCOMPARE(tracker.machineBounds(), lastBounds(spy));

    // Several keys in one batch: one report.
    {
        // Reports are held back until the scope ends at the closing brace. Without it both changes
        // would move the corner and the count would be 4.
        ConfigChangeScope scope(config);
        config.setValue(131, 300.0);
        config.setValue(132, 50.0);
    }
    QCOMPARE(spy.count(), 3);
    QCOMPARE(lastBounds(spy), Vector3D(-900, 300, -50));
}

void TestConfigBounds::latheModeBackAndForth()
{
    Config config(false, nullptr, machine("7"));
    ConfigBoundsTracker tracker(&config);
    QSignalSpy spy(&tracker, &ConfigBoundsTracker::machineBoundsChanged);
    config.setToolMode(controller::Tool::Lathe);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastBounds(spy), Vector3D(800, 0, 100));
    // The Y travel does not matter on a lathe.
    config.setValue(131, 20.0);
    // The new travel is stored all the same: back in milling mode, Y is 20 and not 600.
    QCOMPARE(spy.count(), 1);
    config.setToolMode(controller::Tool::Milling);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lastBounds(spy), Vector3D(800, 20, 100));
}

void TestConfigBounds::missingKeyThrows()
{
    ConfigValues values = machine("0");
    values.remove(131);
    Config config(false, nullptr, values);
    try {
        // The constructor already computes the bounds, so the exception comes from here.
        ConfigBoundsTracker tracker(&config);
        QFAIL("a configuration without the Y travel gave bounds");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromLatin1(e.what()), QString("key does not exist"));
    }
}

QCNC_TEST(TestConfigBounds)
#include "TestConfigBounds.moc"
