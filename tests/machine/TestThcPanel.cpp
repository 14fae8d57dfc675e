/*
 * Feeds THC status fields and controller settings to a torch height panel and checks its lamps,
 * button, ranges and visible parts, along with the override values and stored settings behind its
 * sliders. thcField() composes the status text, and report() hands it to the fake board and waits
 * until the status object has parsed it, so the panel can be compared right after. Every data row
 * has its own rig, and createPanel() must come after any stored settings a test prepares. Checks
 * on bytes sent to the board go behind a fence().
 */
#include "core/OverridingValue.h"
#include "machine/IOverriding.h"
#include "machine/ui/ThcPanel.h"
#include "tests/machine/PanelRig.h"
#include "tests/support/TestRegistry.h"
#include "widgets/LabelIndicator.h"
#include "widgets/SliderBox.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace machinetest;

namespace {
using Rig = PanelRig<ThcPanel>;
// The status report's THC field: rate, minimum feed, minimum and maximum
// height, speed, voltage and the signal letters.
QString thcField(const QString &letters, int speed = 1500, double voltage = 120.5)
{
    // A null string leaves the letters item out, while an empty one keeps its comma. "UE" gives
    // "50,0,-10,100,1500,120.5,UE"; the "no letters" row ends in "120.5,".
    QString field = QStringLiteral("50,0,-10,100,%1,%2").arg(speed).arg(voltage);
    return letters.isNull() ? field : field + QLatin1Char(',') + letters;
}
} // namespace

// The torch height control panel against the fake board: the lamps and the
// toggle, what shows for each plasma mode, the height ranges, the values
// and the settings.
class TestThcPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signalLetters_data();
    void signalLetters();
    void toggleWritesTheByte();
    void visibility_data();
    void visibility();
    void heightRangeFollowsZTravel();
    void speedVoltageAndOverrides();
    void settingsRoundTrip();

private:
    Rig *createPanel();
    template<typename W>
    W *child(const char *name) const
    {
        return m_rig->child<W>(QString::fromLatin1(name));
    }
    // Returns true once the status shows both the speed (item 4, counting from 0) and the letters
    // (item 6 onwards, empty if absent). If the status already matches, the wait can end at once,
    // so successive reports should differ in one of the two.
    bool report(const QString &field)
    {
        m_rig->board.fake.setStatusField(QStringLiteral("THC"), field);
        return m_rig->waitFor([&]() { return m_rig->status()->thcAbsRate() == field.section(QLatin1Char(','), 4, 4).toInt()
                                             && m_rig->status()->thcSignals() == field.section(QLatin1Char(','), 6); });
    }

    std::unique_ptr<Rig> m_rig;
};

void TestThcPanel::init()
{
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->open());
}

void TestThcPanel::cleanup()
{
    m_rig.reset();
}

Rig *TestThcPanel::createPanel()
{
    ThcPanel *panel = m_rig->createPanel();
    // With a short delay, a value set on a slider reaches its override value soon enough for the
    // polls.
    for (SliderBox *b : panel->findChildren<SliderBox *>())
        b->setChangeDelay(1);
    return m_rig.get();
}

void TestThcPanel::signalLetters_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("off");
    QTest::addColumn<bool>("enabled");

    // U and D light the two direction lamps, F the off lamp, and E checks the button. Case
    // matters.
    QTest::newRow("up and enabled") << "UE" << true << false << false << true;
    QTest::newRow("lower case lights nothing") << "ue" << false << false << false << false;
    QTest::newRow("down and off") << "DF" << false << true << true << false;
    QTest::newRow("no letters") << "" << false << false << false << false;
}

void TestThcPanel::signalLetters()
{
    QFETCH(QString, letters);
    QFETCH(bool, up);
    QFETCH(bool, down);
    QFETCH(bool, off);
    QFETCH(bool, enabled);

    createPanel();
    // Start from every lamp lit, so that a lamp that stays lit shows.
    QVERIFY(report(thcField(QStringLiteral("UDFE"), 1)));
    QVERIFY(report(thcField(letters)));
    auto *u = child<LabelIndicator>("lbl_u");
    auto *d = child<LabelIndicator>("lbl_d");
    auto *f = child<LabelIndicator>("lbl_f");
    // A dark lamp is compared with its own inactiveColor(), so the test assumes no particular
    // colour for it.
    QCOMPARE(u->fillColor(), up ? QColor(Qt::blue) : u->inactiveColor());
    QCOMPARE(d->fillColor(), down ? QColor(Qt::blue) : d->inactiveColor());
    QCOMPARE(f->fillColor(), off ? QColor(Qt::red) : f->inactiveColor());
    QCOMPARE(child<QToolButton>("btn_enable")->isChecked(), enabled);
    // Following the letters writes nothing back.
    QVERIFY(m_rig->fence());
    QVERIFY(!m_rig->realTimeBytes().contains(char(0xFC)));
}

void TestThcPanel::toggleWritesTheByte()
{
    createPanel();
    auto *button = child<QToolButton>("btn_enable");
    // click() needs the button enabled, not visible, so it works although the panel has not been
    // shown. On and off send the same byte, so two clicks make two of them.
    button->click();
    button->click();
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->realTimeBytes().count(char(0xFC)), 2);
    // The next letters decide the button, not the clicks.
    button->click();
    // The third click leaves the button checked. The report then has U but no E, which unchecks
    // it.
    QVERIFY(button->isChecked());
    QVERIFY(report(thcField(QStringLiteral("U"))));
    QVERIFY(!button->isChecked());
}

void TestThcPanel::visibility_data()
{
    QTest::addColumn<int>("toolMode");
    QTest::addColumn<int>("plasmaMode");
    QTest::addColumn<QList<bool>>("shown"); // panel, voltage, sliders, up/down lamps, THC-off lamp

    QTest::newRow("plasma, off") << 4 << 0 << QList<bool>{false, false, false, false, false};
    QTest::newRow("plasma, THC voltage") << 4 << 1 << QList<bool>{true, true, true, false, true};
    QTest::newRow("plasma, THC up-down") << 4 << 2 << QList<bool>{true, false, true, true, true};
    QTest::newRow("plasma, no THC") << 4 << 3 << QList<bool>{false, false, false, false, true};
    // The mode in $350 alone picks the parts, so this row matches the plasma one except for the
    // panel itself, which also needs tool mode 4 in $32.
    QTest::newRow("mill, THC voltage") << 0 << 1 << QList<bool>{false, true, true, false, true};
}

void TestThcPanel::visibility()
{
    QFETCH(int, toolMode);
    QFETCH(int, plasmaMode);
    QFETCH(QList<bool>, shown);

    createPanel();
    QVERIFY(!m_rig->panel->isVisibleTo(&m_rig->window));
    // A change of neither key leaves the panel hidden.
    m_rig->config()->setValue(110, 1000.0);
    QVERIFY(!m_rig->panel->isVisibleTo(&m_rig->window));
    m_rig->config()->setValue(350, plasmaMode);
    m_rig->config()->setValue(32, toolMode);
    QCOMPARE(m_rig->panel->isVisibleTo(&m_rig->window), shown.at(0));
    const char *parts[] = {"w_voltage", "w_sliders", "w_upDownSignals", "w_thcOffSignal"};
    // Entry 0 of the list is the panel, so part i is compared with entry i + 1. Visibility is
    // taken relative to the panel, so parts can count as shown while the panel is hidden, as in
    // the mill row.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(child<QWidget>(parts[i])->isVisibleTo(m_rig->panel) == shown.at(i + 1), parts[i]);
    QVERIFY(child<QWidget>("btn_enable")->isVisibleTo(m_rig->panel));
    QVERIFY(child<QWidget>("sbSpeed")->isVisibleTo(m_rig->panel));
}

void TestThcPanel::heightRangeFollowsZTravel()
{
    createPanel();
    m_rig->config()->setValue(132, 250.7);
    for (const char *name : {"slbMinHeight", "slbMaxHeight"}) {
        // The travel is cut to a whole number, not rounded, and used on both sides of zero: 250.7
        // gives -250 to 250.
        QCOMPARE(child<SliderBox>(name)->minimum(), -250);
        QCOMPARE(child<SliderBox>(name)->maximum(), 250);
    }
    // Only $132 sets the range; a write to $131 must leave the 250 in place.
    m_rig->config()->setValue(131, 99.0);
    QCOMPARE(child<SliderBox>("slbMaxHeight")->maximum(), 250);
}

void TestThcPanel::speedVoltageAndOverrides()
{
    createPanel();
    // The null letters produce a six-item field, and both numbers differ from thcField()'s
    // defaults.
    QVERIFY(report(thcField(QString(), 1750, 98.25)));
    QCOMPARE(child<QSpinBox>("sbSpeed")->value(), 1750);
    QCOMPARE(child<QDoubleSpinBox>("dsb_voltage")->value(), 98.25);

    IOverriding *overriding = m_rig->facade->overriding();
    auto *rate = child<SliderBox>("slbRate");
    // The value in force that the report gives shows on the slider.
    QVERIFY(m_rig->waitFor([&]() { return rate->currentValue() == overriding->thcRate()->cncValue(); }));
    rate->setChecked(true);
    QVERIFY(overriding->thcRate()->isEnabled());
    QVERIFY(child<QGroupBox>("gb_thc")->property("overrided").toBool());
    rate->setValue(60);
    // From slider to value the change is delayed, so it is polled. From value to slider, as with
    // the 80 below, it is immediate.
    QVERIFY(m_rig->waitFor([&]() { return overriding->thcRate()->value() == 60; }));
    overriding->thcMaxHeight()->setValue(80);
    QCOMPARE(child<SliderBox>("slbMaxHeight")->value(), 80);
    // The rate box is the only one this test checked, so the group's mark has to go with it.
    rate->setChecked(false);
    QVERIFY(!child<QGroupBox>("gb_thc")->property("overrided").toBool());
}

void TestThcPanel::settingsRoundTrip()
{
    MainSettings *s = m_rig->settings.get();
    s->thcRateOverride.setValue(true);
    s->thcRateValue.setValue(70);
    s->thcMinHeightOverride.setValue(true);
    // Heights are stored as doubles but shown on whole-number sliders: -20.0 loads as -20, and 120
    // is saved as 120.0.
    s->thcMinHeightValue.setValue(-20.0);
    createPanel();
    QVERIFY(child<SliderBox>("slbRate")->isChecked());
    QCOMPARE(child<SliderBox>("slbRate")->value(), 70);
    QCOMPARE(child<SliderBox>("slbMinHeight")->value(), -20);
    // Its setting was not written above, so the box shows the default, which is off.
    QVERIFY(!child<SliderBox>("slbMaxHeight")->isChecked());
    QVERIFY(m_rig->waitFor([&]() { return m_rig->facade->overriding()->thcMinHeight()->value() == -20; }));

    child<SliderBox>("slbMaxHeight")->setChecked(true);
    child<SliderBox>("slbMaxHeight")->setValue(120);
    child<SliderBox>("slbMinFeedRate")->setValue(15);
    m_rig->panel->saveAll();
    QVERIFY(s->thcMaxHeightOverride.value());
    QCOMPARE(s->thcMaxHeightValue.value(), 120.0);
    QCOMPARE(s->thcMinFeedRateValue.value(), 15);
    // The rate was loaded but not touched, so saveAll() must write the same 70 back.
    QCOMPARE(s->thcRateValue.value(), 70);
}

QCNC_TEST(TestThcPanel)
#include "TestThcPanel.moc"
