/*
 * Checks how a property page turns widget values into configuration texts and back, using two
 * small pages built for the purpose and a simulated board. One page has three widgets and counts
 * its loads; the other overrides only the save. The text tests call save and load directly on a
 * configuration of their own. The later tests attach a page first, then change the board's keys
 * and expect the page to follow, and run saves through a batch helper that records the reported
 * changes.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/properties/PropertyRig.h"
#include "ui/properties/CncPropPage.h"
#include "ui/properties/PropertyValues.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using controller::config::ConfigKeys;
using proptest::BoardRig;
using proptest::Config;

namespace {

// A page of three keys of the three kinds: homing passes ($43, integer),
// junction deviation ($11, decimal) and soft limits ($20, a check box).
class ThreeKeyPage : public CncPropPage
{
public:
    // The page owns the layout and widgets through their parent. The wide ranges matter because a
    // spin box clamps what it is given: with Qt's default minimum of 0, the -5 of the text test
    // would become 0.
    explicit ThreeKeyPage(QWidget *parent = nullptr) : CncPropPage(parent)
    {
        auto *layout = new QVBoxLayout(this);
        passes = new QSpinBox(this);
        passes->setRange(-1000, 1000);
        deviation = new QDoubleSpinBox(this);
        // The box rounds to three decimals, while a save writes six: 71.1 is stored as
        // "71.100000".
        deviation->setDecimals(3);
        deviation->setRange(-1000, 1000);
        softLimits = new QCheckBox(this);
        layout->addWidget(passes);
        layout->addWidget(deviation);
        layout->addWidget(softLimits);
    }

    void load(const Config *source) override
    {
        // Counted before any key is read, so a difference holding none of this page's keys still
        // counts as a load.
        ++loads;
        int i = 0;
        double d = 0.0;
        // The widget is set only when the read succeeds, so a key that the source does not hold
        // leaves the shown value alone. This lets the same method serve a whole configuration and
        // a difference of a few keys.
        if (propvalue::readInt(source, ConfigKeys::HOMING_PASSES, &i))
            passes->setValue(i);
        if (propvalue::readDouble(source, ConfigKeys::JUNCTION_DEVIATION, &d))
            deviation->setValue(d);
        // Any number but 0 checks the box. A stored "2" is therefore shown as checked and would be
        // saved as "1".
        if (propvalue::readInt(source, ConfigKeys::SOFT_LIMITS_ENABLE, &i))
            softLimits->setChecked(i != 0);
    }

    // Writes all three keys whether or not the user touched them. Telling a real change from a
    // rewrite of the same text is left to the configuration.
    void save(Config *target) override
    {
        propvalue::writeInt(target, ConfigKeys::HOMING_PASSES, passes->value());
        propvalue::writeDouble(target, ConfigKeys::JUNCTION_DEVIATION, deviation->value());
        propvalue::writeBool(target, ConfigKeys::SOFT_LIMITS_ENABLE, softLimits->isChecked());
    }

    QSpinBox *passes;
    QDoubleSpinBox *deviation;
    QCheckBox *softLimits;
    int loads = 0;
};

// A page that keeps the base load.
class SaveOnlyPage : public CncPropPage
{
public:
    using CncPropPage::CncPropPage;
    // The constant makes the result independent of anything the board holds.
    void save(Config *target) override { propvalue::writeInt(target, ConfigKeys::HOMING_PASSES, 7); }
};

} // namespace

// The value texts every page writes and reads, and how a page follows the
// controller's configuration and writes into the dialog's batch.
class TestPropertyPageBase : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data first, then its partner once for each row added there.
    void writtenTexts_data();
    void writtenTexts();
    void loadedTexts_data();
    void loadedTexts();
    void attachFollowsTheConfiguration();
    void savesReportOncePerBatch();
    void baseLoadIgnoresBoth();
};

void TestPropertyPageBase::writtenTexts_data()
{
    QTest::addColumn<int>("passes");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("texts");

    // The decimal always gets six places and a point, so 0.1 becomes "0.100000"; the check box
    // becomes "1" or "0".
    QTest::newRow("negative, tenth, checked") << -5 << 0.1 << true << QStringList{"-5", "0.100000", "1"};
    QTest::newRow("zero, seventy-one, unchecked") << 0 << 71.1 << false << QStringList{"0", "71.100000", "0"};
}

void TestPropertyPageBase::writtenTexts()
{
    QFETCH(int, passes);
    QFETCH(double, deviation);
    QFETCH(bool, checked);
    QFETCH(QStringList, texts);

    BoardRig board;
    ThreeKeyPage page;
    page.passes->setValue(passes);
    page.deviation->setValue(deviation);
    page.softLimits->setChecked(checked);
    // The page is not attached here: save needs only a target, and the clone keeps the board's own
    // configuration out of it.
    std::unique_ptr<Config> target = board.clone();
    page.save(target.get());
    QCOMPARE((QStringList{target->value(ConfigKeys::HOMING_PASSES), target->value(ConfigKeys::JUNCTION_DEVIATION),
                          target->value(ConfigKeys::SOFT_LIMITS_ENABLE)}),
             texts);
}

void TestPropertyPageBase::loadedTexts_data()
{
    // One table serves all three widgets: "key" picks the widget, "shown" holds its value as a
    // double (1.0 for a checked box), and an empty "warning" means that no type warning may be
    // logged.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("warning");

    // A fraction in an integer key loads as 0, with a warning; it is not rounded to 1 or 2. The
    // decimal row below also warns, yet its 10 is taken over.
    QTest::newRow("integer holding a fraction") << int(ConfigKeys::HOMING_PASSES) << "1.5" << 0.0
                                                << "Config variable is not int";
    QTest::newRow("decimal without a point") << int(ConfigKeys::JUNCTION_DEVIATION) << "10" << 10.0
                                             << "Config variable is not double";
    // Text that is no number also loads as 0, but without the type warning.
    QTest::newRow("integer that is no number") << int(ConfigKeys::HOMING_PASSES) << "abc" << 0.0 << "";
    QTest::newRow("decimal that is no number") << int(ConfigKeys::JUNCTION_DEVIATION) << "x.y" << 0.0 << "";
    QTest::newRow("check box from 2") << int(ConfigKeys::SOFT_LIMITS_ENABLE) << "2" << 1.0 << "";
}

void TestPropertyPageBase::loadedTexts()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(double, shown);
    QFETCH(QString, warning);

    ThreeKeyPage page;
    // Starting from 9 proves that an expected 0 was written by the load and is not just the
    // widget's initial value.
    page.passes->setValue(9);
    page.deviation->setValue(9);
    const std::unique_ptr<Config> source = BoardRig::difference({{key, text}});
    // Has to exist before the load, whose messages it collects.
    testsupport::MessageCapture log;
    page.load(source.get());
    double value = 0.0;
    if (key == ConfigKeys::HOMING_PASSES)
        value = page.passes->value();
    else if (key == ConfigKeys::JUNCTION_DEVIATION)
        value = page.deviation->value();
    else
        value = page.softLimits->isChecked() ? 1.0 : 0.0;
    QCOMPARE(value, shown);
    if (warning.isEmpty()) {
        QVERIFY2(!log.contains(QStringLiteral("Config variable")), qPrintable(log.all()));
    } else {
        QVERIFY2(log.contains(QStringLiteral("[config_value]")) && log.contains(warning), qPrintable(log.all()));
    }
}

void TestPropertyPageBase::attachFollowsTheConfiguration()
{
    BoardRig board;
    // Set before the page is attached, so the values can only arrive through the load that attach
    // itself makes.
    board.setKeys({{ConfigKeys::HOMING_PASSES, "3"}, {ConfigKeys::JUNCTION_DEVIATION, "0.020"}});
    ThreeKeyPage page;
    page.attach(board.provider());
    QCOMPARE(page.provider(), board.provider());
    QCOMPARE(page.loads, 1);
    QCOMPARE(page.passes->value(), 3);
    QCOMPARE(page.deviation->value(), 0.02);

    // A difference of other keys: one load (one connection), nothing changes.
    page.passes->setValue(5);
    // The board still holds 3 passes, so a reload of the whole configuration would show 3 instead
    // of the 5 just typed.
    board.setKeys({{ConfigKeys::AXIS_MAX_RATE_X, "1234.000"}});
    QCOMPARE(page.loads, 2);
    QCOMPARE(page.passes->value(), 5);
    QCOMPARE(page.deviation->value(), 0.02);

    // One of its keys: only that widget.
    board.setKeys({{ConfigKeys::JUNCTION_DEVIATION, "0.050"}});
    QCOMPARE(page.loads, 3);
    QCOMPARE(page.passes->value(), 5);
    QCOMPARE(page.deviation->value(), 0.05);
}

void TestPropertyPageBase::savesReportOncePerBatch()
{
    BoardRig board;
    // The texts have the form a save produces, six decimals included, so writing the loaded values
    // back gives identical texts.
    board.setKeys({{ConfigKeys::HOMING_PASSES, "3"},
                   {ConfigKeys::JUNCTION_DEVIATION, "0.020000"},
                   {ConfigKeys::SOFT_LIMITS_ENABLE, "0"}});
    ThreeKeyPage page;
    page.attach(board.provider());

    // What it loaded writes back without a change, in a batch or not.
    QCOMPARE(proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); }).reports.size(), 0);
    QCOMPARE(proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); }, false).reports.size(), 0);

    // All three widgets now differ from the board, so each key has a change to report.
    page.passes->setValue(4);
    page.deviation->setValue(0.03);
    page.softLimits->setChecked(true);
    // Outside a batch every key written is a change of its own.
    const proptest::Batch single = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); }, false);
    QCOMPARE(single.reports.size(), 3);
    for (const Config::SPtr &report : single.reports)
        QCOMPARE(report->count(), 1);
    // Inside one scope, one report with all three.
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    QCOMPARE(batch.reports.size(), 1);
    // Changes are listed by key number, not in the order of the save, which writes 43, then 11,
    // then 20.
    QCOMPARE(batch.changes(), (QStringList{"11=0.030000", "20=1", "43=4"}));
    // The controller's own configuration is never the target.
    QCOMPARE(board.key(ConfigKeys::HOMING_PASSES), QStringLiteral("3"));
}

void TestPropertyPageBase::baseLoadIgnoresBoth()
{
    BoardRig board;
    SaveOnlyPage page;
    // Shows that the configuration really did change, so the page had a difference to ignore.
    QSignalSpy changes(&board.config(), &Config::changed);
    page.attach(board.provider());
    board.setKeys({{ConfigKeys::HOMING_PASSES, "2"}});
    QCOMPARE(changes.size(), 1);
    // Nothing was loaded: the save writes its own value.
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    QCOMPARE(batch.changes(), QStringList{"43=7"});
}

QCNC_TEST(TestPropertyPageBase)
#include "TestPropertyPageBase.moc"
