/*
 * Checks where a DynamicOrientation takes its orientation from, when it emits relayout, and which
 * window it follows. Turns are played by emitting the screen's own signal, so no display has to
 * move. Event filters are counted as InplaceFilter children of the watched widgets, which shows
 * whether old ones are removed and doubles avoided. The last test goes the other way, from a panel
 * to the orientation object of its window.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/DynamicOrientation.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// Lets the enum be stored in a QVariant, which addColumn and QFETCH need. It must stand outside
// any namespace and before the first use.
Q_DECLARE_METATYPE(Qt::ScreenOrientation)

namespace {
// A panel of the central view that asks for portrait.
class Panel : public QWidget, public DynamicOrientationChild
{
};
} // namespace

class TestDynamicOrientation : public QObject
{
    Q_OBJECT
private slots:
    void followsScreenTurns();
    void toggleSwitchesByHand_data();
    void toggleSwitchesByHand();
    void sameWindowWidgetMakesNoSecondFilter();
    void reparentingFollowsNewWindow();
    void panelFindsObjectOnceInsideWindow();
};

void TestDynamicOrientation::followsScreenTurns()
{
    QMainWindow window;
    auto *orientation = new DynamicOrientation(&window);
    // The spy is connected before start() so that a relayout emitted while starting is included in
    // atStart.
    QSignalSpy relayout(orientation, &DynamicOrientation::relayout);
    orientation->start(&window);
    QCOMPARE(orientation->windowWidget(), &window);
    QVERIFY(orientation->window());
    QScreen *screen = orientation->screen();
    QVERIFY(screen);
    // QScreen filters its orientation updates by this mask; a position left out of it would not be
    // reported.
    QCOMPARE(screen->orientationUpdateMask(),
             Qt::ScreenOrientations(Qt::PortraitOrientation | Qt::LandscapeOrientation | Qt::InvertedPortraitOrientation
                                    | Qt::InvertedLandscapeOrientation));
    const int atStart = relayout.count(); // the test screen may already stand turned

    // The screen reports turns through its signal: the source the test drives.
    emit screen->orientationChanged(Qt::PortraitOrientation);
    // The same orientation a second time must not cause another relayout: two signals, one count.
    emit screen->orientationChanged(Qt::PortraitOrientation);
    QCOMPARE(relayout.count(), atStart + 1);
    QVERIFY(orientation->isPortrait());
    emit screen->orientationChanged(Qt::InvertedLandscapeOrientation);
    QCOMPARE(relayout.count(), atStart + 2);
    // The exact orientation is kept, inverted or not, while isPortrait() reduces it to two cases.
    QCOMPARE(orientation->orientation(), Qt::InvertedLandscapeOrientation);
    QVERIFY(!orientation->isPortrait());
}

// Whatever the start, the result is plain portrait or plain landscape: an inverted position goes
// to the upright form of the other kind.
void TestDynamicOrientation::toggleSwitchesByHand_data()
{
    QTest::addColumn<Qt::ScreenOrientation>("from");
    QTest::addColumn<Qt::ScreenOrientation>("to");
    QTest::newRow("primary counts as landscape") << Qt::PrimaryOrientation << Qt::PortraitOrientation;
    QTest::newRow("landscape") << Qt::LandscapeOrientation << Qt::PortraitOrientation;
    QTest::newRow("inverted landscape") << Qt::InvertedLandscapeOrientation << Qt::PortraitOrientation;
    QTest::newRow("portrait") << Qt::PortraitOrientation << Qt::LandscapeOrientation;
    QTest::newRow("inverted portrait") << Qt::InvertedPortraitOrientation << Qt::LandscapeOrientation;
}

void TestDynamicOrientation::toggleSwitchesByHand()
{
    QFETCH(Qt::ScreenOrientation, from);
    QFETCH(Qt::ScreenOrientation, to);
    DynamicOrientation orientation;
    orientation.setOrientation(from);
    // Connected after setOrientation, so the single relayout counted belongs to toggle(). No
    // start() is needed, as switching by hand works without a window or screen.
    QSignalSpy relayout(&orientation, &DynamicOrientation::relayout);
    orientation.toggle();
    QCOMPARE(orientation.orientation(), to);
    QCOMPARE(relayout.count(), 1);
}

void TestDynamicOrientation::sameWindowWidgetMakesNoSecondFilter()
{
    QWidget window;
    DynamicOrientation orientation;
    orientation.start(&window);
    const int filters = window.findChildren<InplaceFilter *>().size();
    QCOMPARE(filters, 2); // one for the widget, one for its window widget (here the same)
    orientation.setWindowWidget(&window);
    QCOMPARE(window.findChildren<InplaceFilter *>().size(), filters);
}

void TestDynamicOrientation::reparentingFollowsNewWindow()
{
    QWidget first;
    QWidget second;
    auto *panel = new QWidget(&first);
    // Declared after both windows, so it is destroyed while they still exist.
    DynamicOrientation orientation;
    orientation.start(panel);
    QCOMPARE(orientation.windowWidget(), &first);
    // setParent delivers its change event before returning, so the new window can be checked
    // without running the event loop.
    panel->setParent(&second);
    QCOMPARE(orientation.windowWidget(), &second);
    // The old window's filter went with the change.
    QCOMPARE(first.findChildren<InplaceFilter *>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
    // Only direct children are counted, because the panel is now inside second and brings its own
    // filter along; a recursive search would find that one too.
    QCOMPARE(second.findChildren<InplaceFilter *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestDynamicOrientation::panelFindsObjectOnceInsideWindow()
{
    QMainWindow window;
    auto *orientation = new DynamicOrientation(&window);
    // Portrait is set because an unattached panel answers false, so a later true can come only
    // from this object.
    orientation->setOrientation(Qt::PortraitOrientation);
    auto *panel = new Panel;
    QVERIFY(!panel->attach(panel));
    QVERIFY(!panel->isPortrait());
    auto *central = new QWidget;
    panel->setParent(central);
    window.setCentralWidget(central);
    // The same call failed while the panel had no parent. Once the central widget is in the
    // window, attach() reaches the window's object.
    QCOMPARE(panel->attach(panel), orientation);
    QVERIFY(panel->isPortrait());
    QCOMPARE(DynamicOrientation::find(central), nullptr);
}

QCNC_TEST(TestDynamicOrientation)
#include "TestDynamicOrientation.moc"
