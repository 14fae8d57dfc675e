/*
 * Checks how the six axes take their type from the rotary bitmap, report changes and turn machine
 * positions into work positions. A Fixture's provider hands the configuration and status to Axes;
 * tests of WorkPosition also enter the Axes in the provider. Input comes in as a changed setting
 * or a status line, and results are read from signals and values. The default bitmap leaves A
 * rotary and the other five linear, which several tests rely on.
 */
#include "controller/Axes.h"
#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "controller/config/DefaultConfig.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace controller;

namespace {

Vector6D vec(float x, float y, float z, float a, float b, float c)
{
    Vector6D v;
    const float values[] = {x, y, z, a, b, c};
    for (int i = 0; i < 6; ++i)
        v[i] = values[i];
    return v;
}

// A data provider with the default configuration of a fresh board.
struct Fixture
{
    // Built in this order because the default configuration needs info; the provider comes last
    // and so is destroyed before the configuration and status it points to.
    CncInfo info;
    std::unique_ptr<config::Config> config{config::newDefaultConfig(info, nullptr)};
    CncStatus status;
    CncDataProvider provider;

    Fixture()
    {
        provider.set(provider.configSlot, config.get());
        provider.set(provider.cncStatusSlot, &status);
    }

    void report(const QString &fields) { status.handleResponseLine("<Idle|" + fields + ">"); }

    void setRotaryBitmap(int bitmap)
    {
        QVERIFY(config->setValue(config::ConfigKeys::ROTARY_AXIS_BITMAP, bitmap));
    }
};

} // namespace

class TestAxes : public QObject
{
    Q_OBJECT
private slots:
    void typesFromRotaryBitmap_data();
    void typesFromRotaryBitmap();
    void changingBitmapSignalsOnlyTheAxesThatChange();
    void otherKeysLeaveTypesAlone();
    void missingBitmapDoesNotThrow();
    void rotaryWrap_data();
    void rotaryWrap();
    void settersEmitOnlyOnChange();
    void lookup();
    void workPositionFollowsMachinePositionAndOffset();
    void workPositionRewrapsWhenAnAxisTurnsRotary();
};

void TestAxes::typesFromRotaryBitmap_data()
{
    // Bits 0 to 5 stand for X to C: 56 = 8 + 16 + 32 sets A, B and C, and 65 = 1 + 64 sets X
    // alone.
    QTest::addColumn<int>("bitmap");
    QTest::addColumn<QString>("rotary");
    QTest::newRow("8") << 8 << "A";
    QTest::newRow("56") << 56 << "ABC";
    QTest::newRow("16") << 16 << "B";
    QTest::newRow("64") << 64 << "";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("65: X, bit 6 ignored") << 65 << "X";
}

void TestAxes::typesFromRotaryBitmap()
{
    QFETCH(int, bitmap);
    QFETCH(QString, rotary);
    Fixture f;
    f.setRotaryBitmap(bitmap);
    // Made after the bitmap is set, so the types checked below come from the constructor's first
    // reading, not from a change signal.
    Axes axes(&f.provider);
    QString names;
    for (Axis *axis : axes.rotaryAxes())
        names += axis->name();
    QCOMPARE(names, rotary);
    for (Axis *axis : axes.all()) {
        QCOMPARE(axis->isRotary(), rotary.contains(axis->name()));
        QCOMPARE(axis->units(), QString(axis->isRotary() ? "deg" : "mm"));
    }
}

void TestAxes::changingBitmapSignalsOnlyTheAxesThatChange()
{
    Fixture f;
    Axes axes(&f.provider);
    testsupport::SignalRecorder recorder;
    for (Axis *axis : axes.all()) {
        recorder.watch(axis, &Axis::changed, axis->name() + ":changed");
        recorder.watch(axis, &Axis::typeChanged, axis->name() + ":typeChanged");
    }
    f.setRotaryBitmap(16);
    // Going from A to B clears bit 3 and sets bit 4, so two axes signal; C stays linear and is
    // silent. For each axis, changed comes before typeChanged.
    QCOMPARE(recorder.events(),
             QStringList({"A:changed", "A:typeChanged", "B:changed", "B:typeChanged"}));
    QVERIFY(axes.b()->isRotary());
    QVERIFY(axes.a()->isLinear());
}

void TestAxes::otherKeysLeaveTypesAlone()
{
    Fixture f;
    Axes axes(&f.provider);
    // The configuration changes behind the axes' back; only a difference that
    // holds $376 makes them read it again.
    QSignalSpy spy(&axes, &Axes::changed);
    {
        config::ConfigChangeScope scope(*f.config);
        f.config->setValue(config::ConfigKeys::AXIS_MAX_RATE_X, 100.0);
    }
    QCOMPARE(spy.count(), 0);
    QVERIFY(axes.a()->isRotary());
}

void TestAxes::missingBitmapDoesNotThrow()
{
    testsupport::MessageCapture log;
    config::Config partial(false, nullptr, {{20, "1"}});
    CncDataProvider provider;
    provider.set(provider.configSlot, &partial);
    Axes axes(&provider); // a configuration without $376: every axis stays linear
    QVERIFY(axes.rotaryAxes().isEmpty());
    QVERIFY(!axes.a()->updateType());

    CncDataProvider empty; // no configuration at all
    Axes alone(&empty);
    QVERIFY(alone.rotaryAxes().isEmpty());
    QVERIFY(log.contains("ROTARY_AXIS_BITMAP"));
}

void TestAxes::rotaryWrap_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    // The rotary result is a - b brought into 0 up to but not including 360: 0 - 10 = -10 gives
    // 350, and -360 gives 0. The linear result is the plain difference.
    QTest::addColumn<double>("rotary");
    QTest::addColumn<double>("linear");
    QTest::newRow("370") << 370.0 << 0.0 << 10.0 << 370.0;
    QTest::newRow("-10") << 0.0 << 10.0 << 350.0 << -10.0;
    QTest::newRow("10 - 20 is a position, not a distance") << 10.0 << 20.0 << 350.0 << -10.0;
    QTest::newRow("-360") << -360.0 << 0.0 << 0.0 << -360.0;
    QTest::newRow("720.5") << 720.5 << 0.0 << 0.5 << 720.5;
}

void TestAxes::rotaryWrap()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, rotary);
    QFETCH(double, linear);
    Fixture f;
    Axes axes(&f.provider);
    QCOMPARE(axes.a()->delta(a, b), rotary);
    QCOMPARE(axes.x()->delta(a, b), linear);
}

void TestAxes::settersEmitOnlyOnChange()
{
    Fixture f;
    Axes axes(&f.provider);
    QVERIFY(axes.x()->isEnabled() && axes.y()->isEnabled() && axes.z()->isEnabled());
    QVERIFY(!axes.a()->isEnabled());

    QSignalSpy axisSpy(axes.a(), &Axis::changed);
    QSignalSpy axesSpy(&axes, &Axes::changed);
    // These repeat the values a fresh A axis has; a vector component of 5e-8 is too close to zero
    // to count as a change.
    axes.a()->setEnabled(false);
    axes.a()->setBaseAxis(nullptr);
    axes.a()->setRotationVector(0.0f, 0.0f, 5e-8f);
    QCOMPARE(axisSpy.count(), 0);

    axes.a()->setEnabled(true);
    axes.a()->setBaseAxis(axes.z());
    axes.a()->setRotationVector(1.0f, 0.0f, 0.0f);
    QCOMPARE(axisSpy.count(), 3);
    // Axes passes on each axis signal once, with the axis as argument.
    QCOMPARE(axesSpy.count(), 3);
    QCOMPARE(axesSpy.at(0).at(0).value<Axis *>(), axes.a());
    QCOMPARE(axes.a()->baseAxis(), axes.z());
    QCOMPARE(axes.a()->rotationVector()[0], 1.0f);

    axes.a()->setBaseAxis(axes.z());
    Vector3D same = axes.a()->rotationVector();
    same[1] = 5e-8f;
    axes.a()->setRotationVector(same);
    QCOMPARE(axisSpy.count(), 3);
}

void TestAxes::lookup()
{
    Fixture f;
    Axes axes(&f.provider);
    QCOMPARE(axes.axis("C"), axes.c());
    // Names are matched by case, and an unknown name or an index outside 0 to 5 gives null, so
    // callers must check the pointer.
    QCOMPARE(axes.axis("x"), nullptr);
    QCOMPARE(axes.axis(""), nullptr);
    QCOMPARE(axes.axis(6), nullptr);
    QCOMPARE(axes.axis(-1), nullptr);
    QCOMPARE(axes.axis(4), axes.b());
    QCOMPARE(axes.b()->id(), 4);
    QCOMPARE(axes.z()->maxTravel(), 90.0);
}

void TestAxes::workPositionFollowsMachinePositionAndOffset()
{
    Fixture f;
    Axes axes(&f.provider);
    // WorkPosition is given the provider alone, so the axis types that decide the wrap have to be
    // reachable through it.
    f.provider.set(f.provider.axesSlot, &axes);
    WorkPosition position(&f.provider);
    QSignalSpy spy(&position, &WorkPosition::changed);

    f.report("WCO:10,20,30,90,0,0");
    QCOMPARE(spy.count(), 1);
    f.report("MPos:15,20,25,45,1,0|WCO:10,20,30,90,0,0");
    QCOMPARE(spy.count(), 2);
    // Machine position minus offset: X 15 - 10 = 5, Z 25 - 30 = -5, A 45 - 90 = -45, wrapped to
    // 315.
    QCOMPARE(position.position(), vec(5, 0, -5, 315, 1, 0)); // A wraps, B is linear

    // A report that moves no axis by 1e-7 or more changes nothing.
    f.report("MPos:15.00000001,20,25,45,1,0|WCO:10,20,30,90,0,0");
    QCOMPARE(spy.count(), 2);

    // Both inputs in one report: one recomputation each, the last one counts.
    f.report("MPos:16,20,25,45,1,0|WCO:11,20,30,90,0,0");
    // X passes through 16 - 10 = 6 or 15 - 11 = 4, depending on which input is taken first, and
    // ends at 16 - 11 = 5.
    QCOMPARE(position.position(), vec(5, 0, -5, 315, 1, 0));
    f.status.reset(); // the link was lost: back to zero
    QCOMPARE(position.position(), vec(0, 0, 0, 0, 0, 0));
}

void TestAxes::workPositionRewrapsWhenAnAxisTurnsRotary()
{
    Fixture f;
    Axes axes(&f.provider);
    f.provider.set(f.provider.axesSlot, &axes);
    WorkPosition position(&f.provider);
    f.report("MPos:0,0,0,-10,-20,0");
    QCOMPARE(position.position()[3], 350.0f);
    QCOMPARE(position.position()[4], -20.0f);

    QSignalSpy spy(&position, &WorkPosition::changed);
    f.setRotaryBitmap(16); // A linear, B rotary
    // Two axes change type, so more than one recomputation is allowed.
    QVERIFY(spy.count() >= 1);
    // No new report is needed: the reported -10 and -20 are taken again by the new types, A
    // unwrapped to -10, B wrapped to 360 - 20 = 340.
    QCOMPARE(position.position()[3], -10.0f);
    QCOMPARE(position.position()[4], 340.0f);
}

QCNC_TEST(TestAxes)
#include "TestAxes.moc"
