/*
 * Drives an override panel through its sliders, its group box and the controller settings, and
 * checks what reaches the override values, the fake board and the stored settings. QtTest runs
 * init() and cleanup() around every data row, so each row works on a newly built rig. Tests that
 * need stored settings in place write them to the rig first and then call createPanel(). Effects
 * that pass through the board or a slider's delay are polled with waitFor(); those compared
 * straight after a call must have happened within it.
 */
#include "core/OverridingValue.h"
#include "machine/IOverriding.h"
#include "machine/ui/OverridingPanel.h"
#include "tests/machine/PanelRig.h"
#include "tests/support/TestRegistry.h"
#include "widgets/GroupBox.h"
#include "widgets/SliderBox.h"

#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

using namespace machinetest;

namespace {
using Rig = PanelRig<OverridingPanel>;

// State of one slider in a data row. The value counts even when unchecked: {false, 120} must put
// no 120 into the title.
struct Box
{
    bool checked;
    int value;
};
} // namespace

// Lets addColumn() and QFETCH carry a Box. The macro specialises a Qt template, so it has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Box)

// The override panel on the facade's override values, against the fake
// board: what the boxes show and set, the title, the spindle box by tool
// mode, the look, the locks and the settings.
class TestOverridingPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void collapsedTitle_data();
    void collapsedTitle();
    void boxesFollowAndSetTheOverrides();
    void rapidTakesThreeValues();
    void spindleBoxByToolMode_data();
    void spindleBoxByToolMode();
    void pendantLocksTheBoxes();
    void visibilityAndWheel();
    void settingsRoundTrip();

private:
    Rig *createPanel();
    SliderBox *box(const char *name) const { return m_rig->child<SliderBox>(QString::fromLatin1(name)); }

    std::unique_ptr<Rig> m_rig;
};

void TestOverridingPanel::init()
{
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->open());
}

void TestOverridingPanel::cleanup()
{
    // Frees the old rig before init() builds the next. The assignment there alone would construct
    // the new rig while the old one still existed.
    m_rig.reset();
}

Rig *TestOverridingPanel::createPanel()
{
    OverridingPanel *panel = m_rig->createPanel();
    // Applies panelOverridingVisible, so a test that wants the panel hidden from the start must
    // set it before createPanel().
    panel->updateVisibility();
    for (SliderBox *b : panel->findChildren<SliderBox *>())
        b->setChangeDelay(1);
    return m_rig.get();
}

void TestOverridingPanel::collapsedTitle_data()
{
    QTest::addColumn<Box>("feed");
    QTest::addColumn<Box>("rapid");
    QTest::addColumn<Box>("spindle");
    QTest::addColumn<QString>("title");

    // Order is feed/rapid/spindle, with a dash for an unchecked box: rapid's 50 is off, which
    // gives (120/-/80). With all three off the brackets go too.
    QTest::newRow("feed and spindle on") << Box{true, 120} << Box{false, 50} << Box{true, 80} << "Overriding (120/-/80)";
    QTest::newRow("rapid on") << Box{false, 100} << Box{true, 50} << Box{false, 100} << "Overriding (-/50/-)";
    QTest::newRow("all off") << Box{false, 120} << Box{false, 50} << Box{false, 80} << "Overriding";
}

void TestOverridingPanel::collapsedTitle()
{
    QFETCH(Box, feed);
    QFETCH(Box, rapid);
    QFETCH(Box, spindle);
    QFETCH(QString, title);

    createPanel();
    const QPair<const char *, Box> boxes[] = {{"slbFeedOverride", feed}, {"slbRapidOverride", rapid},
                                              {"slbSpindleOverride", spindle}};
    // Unchecked boxes get their values as well, which shows that the title goes by the check mark
    // and not by the number.
    for (const auto &b : boxes) {
        box(b.first)->setValue(b.second.value);
        box(b.first)->setChecked(b.second.checked);
    }
    auto *group = m_rig->child<GroupBox>(QStringLiteral("grpOverriding"));
    const bool any = feed.checked || rapid.checked || spindle.checked;
    QCOMPARE(group->property("overrided").toBool(), any);
    group->setChecked(false);
    QCOMPARE(group->title(), title);
    // isVisibleTo() asks whether the widget would show if the panel did, so the result does not
    // depend on the window being on screen.
    QVERIFY(!m_rig->child<QWidget>(QStringLiteral("widgetOverriding"))->isVisibleTo(m_rig->panel));
    group->setChecked(true);
    QCOMPARE(group->title(), QStringLiteral("Overriding"));
    QVERIFY(m_rig->child<QWidget>(QStringLiteral("widgetOverriding"))->isVisibleTo(m_rig->panel));
}

void TestOverridingPanel::boxesFollowAndSetTheOverrides()
{
    createPanel();
    IOverriding *overriding = m_rig->facade->overriding();
    AOverridingValue *feed = overriding->feed();
    SliderBox *feedBox = box("slbFeedOverride");
    // The value's state reaches the box...
    feed->setValue(130);
    feed->setEnabled(true);
    QCOMPARE(feedBox->value(), 130);
    QVERIFY(feedBox->isChecked());
    // ...and the box's reaches the value, which walks the board to it.
    feedBox->setValue(120);
    // The three polls follow the request outwards and back: the value takes 120, the board's
    // override at index 0 arrives there, and the box then shows 120 as the value in force. value()
    // is what is asked for, currentValue() what applies.
    QVERIFY(m_rig->waitFor([&]() { return feed->value() == 120; }));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->board.fake.overrides().at(0) == 120; }));
    QVERIFY(m_rig->waitFor([&]() { return feedBox->currentValue() == 120; }));
    // Unchecking disables the value at once, but the board needs time to go back from 120 to 100,
    // hence the polls.
    feedBox->setChecked(false);
    QVERIFY(!feed->isEnabled());
    QVERIFY(m_rig->waitFor([&]() { return m_rig->board.fake.overrides().at(0) == 100; }));
    QVERIFY(m_rig->waitFor([&]() { return feedBox->currentValue() == 100; }));
}

void TestOverridingPanel::rapidTakesThreeValues()
{
    createPanel();
    SliderBox *rapid = box("slbRapidOverride");
    AOverridingValue *value = m_rig->facade->overriding()->rapid();
    // The slider counts positions, not override values: position 1 stands for 50, and 2 for 100.
    const QPair<int, int> positions[] = {{0, 25}, {1, 50}, {2, 100}};
    for (const auto &p : positions) {
        rapid->setSliderPosition(p.first);
        QCOMPARE(rapid->value(), p.second);
        QVERIFY(m_rig->waitFor([&]() { return value->value() == p.second; }));
    }
    // A typed 30 is no rapid override: the value stays, the box keeps showing it.
    auto *field = rapid->findChild<QSpinBox *>();
    field->setValue(30);
    QVERIFY(m_rig->waitFor([&]() { return rapid->value() == 30; }));
    // Pending work has to run before checking that nothing changed, or the check could pass merely
    // because a change was still on its way.
    m_rig->drain();
    QCOMPARE(value->value(), 100);
    m_rig->panel->saveAll();
    // What is saved is the box's 30, not the 100 that the override value still holds.
    QCOMPARE(m_rig->settings->rapidOverrideValue.value(), 30);
}

void TestOverridingPanel::spindleBoxByToolMode_data()
{
    QTest::addColumn<int>("toolMode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("shown");

    QTest::newRow("mill") << 0 << "Spindle speed:" << true;
    QTest::newRow("laser") << 1 << "Laser power:" << true;
    QTest::newRow("lathe") << 2 << "Spindle speed:" << false;
    QTest::newRow("tangential blade") << 3 << "" << false;
    QTest::newRow("plasma") << 4 << "" << false;
    QTest::newRow("none") << 5 << "not set" << false;
}

void TestOverridingPanel::spindleBoxByToolMode()
{
    QFETCH(int, toolMode);
    QFETCH(QString, title);
    QFETCH(bool, shown);

    createPanel();
    SliderBox *spindle = box("slbSpindleOverride");
    // Until a change of $32 the box is the spindle's.
    QCOMPARE(spindle->title(), QStringLiteral("Spindle speed:"));
    QVERIFY(spindle->isVisibleTo(m_rig->panel));
    // Writes a different mode first, so that the second write is a real change even if the setting
    // already held that mode. Mode 0 goes 1 then 0; mode 2 goes 0 then 2.
    m_rig->config()->setValue(32, toolMode == 0 ? 1 : 0);
    m_rig->config()->setValue(32, toolMode);
    QCOMPARE(spindle->title(), title);
    QCOMPARE(spindle->isVisibleTo(m_rig->panel), shown);
    // A change without $32 leaves it.
    m_rig->config()->setValue(110, 1234.0);
    QCOMPARE(spindle->title(), title);
    QCOMPARE(spindle->isVisibleTo(m_rig->panel), shown);
}

void TestOverridingPanel::pendantLocksTheBoxes()
{
    createPanel();
    auto *inner = m_rig->child<QWidget>(QStringLiteral("widgetOverriding"));
    auto *group = m_rig->child<GroupBox>(QStringLiteral("grpOverriding"));
    m_rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isMpgControl(); }));
    // Called only after the status object has taken up the new MPG field, so the panel reads the
    // new state and not the one before it.
    m_rig->panel->onMpgChanged();
    QVERIFY(!inner->isEnabled());
    // The lock covers the inner widget only. The group box stays enabled, so the panel can still
    // be collapsed while the pendant has control.
    QVERIFY(group->isEnabled());
    group->setChecked(false);
    QVERIFY(!group->isChecked());
    m_rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("0"));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isHostControl(); }));
    m_rig->panel->onMpgChanged();
    QVERIFY(inner->isEnabled());
}

void TestOverridingPanel::visibilityAndWheel()
{
    m_rig->settings->panelOverridingVisible.setValue(false);
    createPanel();
    QVERIFY(!m_rig->panel->isVisibleTo(&m_rig->window));
    m_rig->settings->panelOverridingVisible.setValue(true);
    m_rig->panel->updateVisibility();
    QVERIFY(m_rig->panel->isVisibleTo(&m_rig->window));

    SliderBox *feed = box("slbFeedOverride");
    feed->setValue(100);
    // The spin box and the slider would each handle a wheel turn themselves, so both are tried. An
    // angle of 120 is one notch, and sendEvent() delivers it before returning, so the value can be
    // compared at once.
    for (QWidget *target : {static_cast<QWidget *>(feed->findChild<QSpinBox *>()),
                            static_cast<QWidget *>(feed->findChild<QSlider *>())}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(target->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
        QCOMPARE(feed->value(), 100);
    }
}

void TestOverridingPanel::settingsRoundTrip()
{
    MainSettings *s = m_rig->settings.get();
    s->feedOverride.setValue(true);
    s->feedOverrideValue.setValue(150);
    s->rapidOverride.setValue(true);
    s->rapidOverrideValue.setValue(50);
    // The spindle override is off but its 70 must still be loaded into the box. feedPanel holds
    // the group's check state, so false starts the panel collapsed.
    s->spindleOverride.setValue(false);
    s->spindleOverrideValue.setValue(70);
    s->feedPanel.setValue(false);
    createPanel();
    // Loaded into the boxes, and through them into the override values.
    QVERIFY(box("slbFeedOverride")->isChecked());
    QCOMPARE(box("slbFeedOverride")->value(), 150);
    QCOMPARE(box("slbRapidOverride")->value(), 50);
    QCOMPARE(box("slbSpindleOverride")->value(), 70);
    QVERIFY(!m_rig->child<GroupBox>(QStringLiteral("grpOverriding"))->isChecked());
    QVERIFY(m_rig->waitFor([&]() { return m_rig->facade->overriding()->feed()->value() == 150; }));
    QVERIFY(m_rig->facade->overriding()->rapid()->isEnabled());

    // Each setting checked after saveAll() now differs from what was loaded, for example 70
    // becomes 90, so a save that wrote nothing would fail.
    box("slbFeedOverride")->setChecked(false);
    box("slbSpindleOverride")->setValue(90);
    box("slbSpindleOverride")->setChecked(true);
    m_rig->child<GroupBox>(QStringLiteral("grpOverriding"))->setChecked(true);
    m_rig->panel->saveAll();
    QVERIFY(!s->feedOverride.value());
    QCOMPARE(s->spindleOverrideValue.value(), 90);
    QVERIFY(s->spindleOverride.value());
    QVERIFY(s->feedPanel.value());
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp and not in a
// header.
QCNC_TEST(TestOverridingPanel)
#include "TestOverridingPanel.moc"
