#include "tests/support/TestRegistry.h"
#include "tests/support/TouchApplication.h"
#include "widgets/SwipeScroller.h"
#include "widgets/Swiper.h"
#include "widgets/TouchContextMenu.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A window with a long list (or a large table) that the Swiper on the
// application has equipped; the scroller runs on the test's clock and its
// timers stay out of the way unless a test wants them.
struct Fixture
{
    explicit Fixture(qint64 *clock, bool table = false)
    {
        window.resize(400, 400);
        if (table) {
            auto *t = new QTableWidget(200, 50, &window);
            area = t;
        } else {
            list = new QListWidget(&window);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            for (int i = 0; i < 500; ++i)
                list->addItem(QStringLiteral("row %1").arg(i));
            area = list;
        }
        area->setGeometry(20, 20, 300, 300);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return;
        scroller = area->findChild<SwipeScroller *>();
        if (!scroller)
            return;
        scroller->setClock([clock]() { return *clock; });
        scroller->setTickInterval(3600 * 1000); // the test ticks
        scroller->setLongPressInterval(60000);
    }

    QWidget *viewport() const { return area->viewport(); }
    int vertical() const { return area->verticalScrollBar()->value(); }
    int horizontal() const { return area->horizontalScrollBar()->value(); }
    QRect rowRect(int row) const { return list->visualItemRect(list->item(row)); }

    QWidget window;
    QAbstractScrollArea *area = nullptr;
    QListWidget *list = nullptr;
    SwipeScroller *scroller = nullptr;
};

using Steps = QList<QPoint>;
} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(QListWidgetItem *)

class TestSwipeScroller : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void scrollerDefaults();
    void qualifyingAreas_data();
    void qualifyingAreas();
    void comboDropDownGetsNone();

    void tapSelectsRow();
    void doubleTapDoubleClicksAtSecondTouch();
    void holdBeforeMoving_data();
    void holdBeforeMoving();
    void longPressOpensMenuInsteadOfClick();

    void flickCoastsAndSlowsDown();
    void releaseSpeed_data();
    void releaseSpeed();
    void catchAndFlickAgain_data();
    void catchAndFlickAgain();
    void catchAndLetGoStops_data();
    void catchAndLetGoStops();
    void axisLock_data();
    void axisLock();
    void sampleJump_data();
    void sampleJump();
    void endsOfTheBars();

private:
    void press(Fixture &f, const QPoint &pos);
    void move(Fixture &f, const QPoint &pos, int afterMs);
    void release(Fixture &f, const QPoint &pos);
    // Lands, moves beyond the drag distance to start a swipe, then moves by
    // each step, 10 ms apart. Returns the last position.
    QPoint swipe(Fixture &f, const QPoint &start, const Steps &steps);
    // A vertical flick of 2000 pixels per second upward (a finger moving up
    // 20 pixels in 10 ms), released; the list then coasts.
    void flickUp(Fixture &f);

    std::unique_ptr<testsupport::TouchApplication> m_app;
    qint64 m_clock = 0;
};

void TestSwipeScroller::initTestCase()
{
    m_app = testsupport::TouchApplication::create();
    qRegisterMetaType<QListWidgetItem *>();
    // As the program's start-up does.
    installSwiper(m_app.get());
    TouchContextMenu::install();
}

void TestSwipeScroller::cleanupTestCase()
{
    m_app.reset();
}

void TestSwipeScroller::init()
{
    m_app->resetFilter();
    m_clock = 1000000;
}

void TestSwipeScroller::press(Fixture &f, const QPoint &pos)
{
    QTest::touchEvent(&f.window, m_app->touchScreen).press(0, pos, f.viewport());
}

void TestSwipeScroller::move(Fixture &f, const QPoint &pos, int afterMs)
{
    m_clock += afterMs;
    QTest::touchEvent(&f.window, m_app->touchScreen).move(0, pos, f.viewport());
}

void TestSwipeScroller::release(Fixture &f, const QPoint &pos)
{
    QTest::touchEvent(&f.window, m_app->touchScreen).release(0, pos, f.viewport());
}

QPoint TestSwipeScroller::swipe(Fixture &f, const QPoint &start, const Steps &steps)
{
    press(f, start);
    QPoint pos = start + QPoint(0, QApplication::startDragDistance() + 1);
    move(f, pos, 10);
    for (const QPoint &step : steps) {
        pos += step;
        move(f, pos, 10);
    }
    return pos;
}

void TestSwipeScroller::flickUp(Fixture &f)
{
    // Starts low in the viewport and downward, so that the drag distance is
    // crossed without scrolling and the one sample moves 20 pixels up.
    const QPoint end = swipe(f, QPoint(150, 150), {QPoint(0, -20)});
    QVERIFY(!f.scroller->isCoasting());
    release(f, end);
    QVERIFY(f.scroller->isCoasting());
    QCOMPARE(f.scroller->velocity(), QPointF(0, -2000));
}

void TestSwipeScroller::scrollerDefaults()
{
    QListWidget list;
    list.addItem(QStringLiteral("one"));
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *scroller = list.findChild<SwipeScroller *>();
    QVERIFY(scroller);
    QCOMPARE(list.property("scroller_ptr").value<void *>(), static_cast<void *>(scroller));
    QCOMPARE(scroller->tickInterval(), 16);
    QCOMPARE(scroller->longPressInterval(), 800);
    QCOMPARE(scroller->mode(), SwipeScroller::Undecided);
    QVERIFY(!scroller->isCoasting());
    // Per item, the content would jump by whole rows under the finger.
    QCOMPARE(list.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(list.horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QVERIFY(list.viewport()->testAttribute(Qt::WA_AcceptTouchEvents));

    // Shown again, the area keeps its one scroller.
    list.hide();
    list.show();
    QCOMPARE(list.findChildren<SwipeScroller *>().size(), 1);
}

void TestSwipeScroller::qualifyingAreas_data()
{
    QTest::addColumn<int>("horizontalPolicy");
    QTest::addColumn<int>("verticalPolicy");
    QTest::addColumn<int>("windowType");
    QTest::addColumn<bool>("equipped");

    const int off = Qt::ScrollBarAlwaysOff, asNeeded = Qt::ScrollBarAsNeeded, on = Qt::ScrollBarAlwaysOn;
    QTest::newRow("in a window") << asNeeded << asNeeded << int(Qt::Window) << true;
    QTest::newRow("in a dialog") << on << asNeeded << int(Qt::Dialog) << true;
    QTest::newRow("one bar always off") << off << asNeeded << int(Qt::Window) << true;
    QTest::newRow("both bars always off") << off << off << int(Qt::Window) << false;
    QTest::newRow("in a popup") << asNeeded << asNeeded << int(Qt::Popup) << false;
    QTest::newRow("in a tool window") << asNeeded << asNeeded << int(Qt::Tool) << false;
    QTest::newRow("in a tooltip") << asNeeded << asNeeded << int(Qt::ToolTip) << false;
    QTest::newRow("in a splash screen") << asNeeded << asNeeded << int(Qt::SplashScreen) << false;
}

void TestSwipeScroller::qualifyingAreas()
{
    QFETCH(int, horizontalPolicy);
    QFETCH(int, verticalPolicy);
    QFETCH(int, windowType);
    QFETCH(bool, equipped);

    QWidget window(nullptr, Qt::WindowType(windowType));
    auto *text = new QPlainTextEdit(&window);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy(horizontalPolicy));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarPolicy(verticalPolicy));
    window.show();
    QVERIFY(text->isVisible());
    QCOMPARE(text->findChild<SwipeScroller *>() != nullptr, equipped);
    QCOMPARE(text->property("scroller_ptr").value<void *>() != nullptr, equipped);
}

void TestSwipeScroller::comboDropDownGetsNone()
{
    QComboBox combo;
    for (int i = 0; i < 50; ++i)
        combo.addItem(QString::number(i));
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QVERIFY(combo.view()->isVisible());
    QVERIFY(!combo.view()->findChild<SwipeScroller *>());
    QVERIFY(!combo.view()->property("scroller_ptr").value<void *>());
    combo.hidePopup();
}

void TestSwipeScroller::tapSelectsRow()
{
    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    QSignalSpy clicked(f.list, &QListWidget::itemClicked);
    QSignalSpy pressed(f.list, &QListWidget::itemPressed);
    const QPoint at = f.rowRect(3).center();
    press(f, at);
    // Nothing reaches the list while the touch may still become a swipe.
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(f.scroller->mode(), SwipeScroller::Undecided);
    // A drift within the drag distance keeps it a tap.
    move(f, at + QPoint(0, QApplication::startDragDistance()), 30);
    release(f, at + QPoint(0, QApplication::startDragDistance()));
    QCOMPARE(f.list->currentRow(), 3);
    QVERIFY(f.list->item(3)->isSelected());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(f.vertical(), 0);
}

void TestSwipeScroller::doubleTapDoubleClicksAtSecondTouch()
{
    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    // The double click is timed in real time by the toolkit's interval.
    QStyleHints *hints = QGuiApplication::styleHints();
    hints->setMouseDoubleClickInterval(60000);
    const auto restore = qScopeGuard([hints]() { hints->setMouseDoubleClickInterval(-1); });
    QSignalSpy doubleClicked(f.list, &QListWidget::itemDoubleClicked);
    QSignalSpy clicked(f.list, &QListWidget::itemClicked);
    const QPoint at = f.rowRect(2).center();
    press(f, at);
    release(f, at);
    QCOMPARE(clicked.count(), 1);
    press(f, at);
    // Press and double click are delivered as the finger lands again.
    QCOMPARE(f.scroller->mode(), SwipeScroller::Mouse);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(clicked.count(), 1);
    release(f, at);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(f.scroller->mode(), SwipeScroller::Mouse);
}

void TestSwipeScroller::holdBeforeMoving_data()
{
    QTest::addColumn<int>("heldMs"); // before the finger leaves the drag distance
    QTest::addColumn<bool>("mouseDrag");
    // The fixture's long press is 60000 ms.
    QTest::newRow("moves at once") << 0 << false;
    QTest::newRow("held half the long press") << 30000 << false;
    QTest::newRow("held longer than half") << 30001 << true;
}

void TestSwipeScroller::holdBeforeMoving()
{
    QFETCH(int, heldMs);
    QFETCH(bool, mouseDrag);

    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    QSignalSpy pressed(f.list, &QListWidget::itemPressed);
    f.list->verticalScrollBar()->setValue(100);
    const QPoint start = f.rowRect(8).center();
    const QPoint end = f.rowRect(11).center();
    press(f, start);
    m_clock += heldMs;
    move(f, start + QPoint(0, 12), 0);
    move(f, end, 10);
    release(f, end);

    if (mouseDrag) {
        // A rubber band over the rows, the content stays.
        QCOMPARE(f.scroller->mode(), SwipeScroller::Mouse);
        QCOMPARE(f.vertical(), 100);
        QCOMPARE(f.list->selectedItems().size(), 4);
        QVERIFY(f.list->item(8)->isSelected());
        QVERIFY(f.list->item(11)->isSelected());
    } else {
        // The content follows the finger from where the swipe started;
        // nothing is clicked or selected.
        QCOMPARE(f.scroller->mode(), SwipeScroller::Swiping);
        QCOMPARE(f.vertical(), 100 - (end.y() - start.y() - 12));
        QVERIFY(f.list->selectedItems().isEmpty());
        QCOMPARE(pressed.count(), 0);
    }
}

void TestSwipeScroller::longPressOpensMenuInsteadOfClick()
{
    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    f.list->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy requested(f.list, &QWidget::customContextMenuRequested);
    QSignalSpy pressed(f.list, &QListWidget::itemPressed);
    f.scroller->setLongPressInterval(0); // expires on the next turn of the event loop

    press(f, QPoint(40, 25));
    QCoreApplication::processEvents();
    QCOMPARE(f.scroller->mode(), SwipeScroller::LongPress);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toPoint(), QPoint(40, 25));

    // The rest of the touch does nothing: no scrolling, no click.
    f.list->verticalScrollBar()->setValue(50);
    move(f, QPoint(40, 125), 10);
    release(f, QPoint(40, 125));
    QCOMPARE(f.vertical(), 50);
    QCOMPARE(pressed.count(), 0);
    QVERIFY(f.list->selectedItems().isEmpty());
    QCOMPARE(requested.count(), 1);
}

void TestSwipeScroller::flickCoastsAndSlowsDown()
{
    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    QSignalSpy pressed(f.list, &QListWidget::itemPressed);
    flickUp(f);
    QCOMPARE(f.vertical(), 20);
    QVERIFY(f.scroller->isVerticalOnly());

    // First step: 0.96 x 2000 px/s over 16 ms = 30.72, rounded.
    f.scroller->onKineticTick();
    QCOMPARE(f.vertical(), 20 + 31);
    QCOMPARE(f.scroller->velocity(), QPointF(0, -1920));
    // 4 % less each tick: 0.96^2 x 2000 x 0.016 = 29.49.
    f.scroller->onKineticTick();
    QCOMPARE(f.vertical(), 20 + 31 + 29);

    int ticks = 2;
    int lastStep = 0;
    while (f.scroller->isCoasting() && ticks < 1000) {
        const int before = f.vertical();
        f.scroller->onKineticTick();
        lastStep = f.vertical() - before;
        ++ticks;
    }
    QVERIFY(!f.scroller->isCoasting());
    // It ends on a tick that moves nothing, once the speed no longer
    // makes a whole pixel per tick.
    QCOMPARE(lastStep, 0);
    QVERIFY(std::abs(-2000 * std::pow(0.96, ticks - 1)) * 0.016 >= 0.5);
    QVERIFY(std::abs(-2000 * std::pow(0.96, ticks)) * 0.016 < 0.5);
    QCOMPARE(f.scroller->velocity(), QPointF());
    QCOMPARE(pressed.count(), 0);
}

void TestSwipeScroller::releaseSpeed_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("coasts");
    QTest::newRow("2000 px/s") << -20 << 10 << true;
    QTest::newRow("20 px/s") << -2 << 100 << true;
    QTest::newRow("10 px/s is too slow") << -1 << 100 << false;
    // A pause counts as 100 ms at most: the step still gives 30 px/s.
    QTest::newRow("after a pause") << -3 << 500 << true;
}

void TestSwipeScroller::releaseSpeed()
{
    QFETCH(int, step);
    QFETCH(int, ms);
    QFETCH(bool, coasts);

    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    press(f, QPoint(150, 150));
    const QPoint started(150, 150 + QApplication::startDragDistance() + 1);
    move(f, started, 10);
    move(f, started + QPoint(0, step), ms);
    release(f, started + QPoint(0, step));
    QCOMPARE(f.vertical(), -step);
    QCOMPARE(f.scroller->isCoasting(), coasts);
}

void TestSwipeScroller::catchAndFlickAgain_data()
{
    QTest::addColumn<int>("caughtAfterMs"); // from the first release
    QTest::addColumn<int>("step");          // of the second flick, in 10 ms
    QTest::addColumn<bool>("boosted");

    QTest::newRow("same way soon") << 300 << -30 << true;
    QTest::newRow("same way at 549 ms") << 549 << -30 << true;
    QTest::newRow("same way at 550 ms") << 550 << -30 << false;
    QTest::newRow("the other way soon") << 300 << 250 << false;
}

void TestSwipeScroller::catchAndFlickAgain()
{
    QFETCH(int, caughtAfterMs);
    QFETCH(int, step);
    QFETCH(bool, boosted);

    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    QSignalSpy pressed(f.list, &QListWidget::itemPressed);
    f.list->verticalScrollBar()->setValue(2000);
    flickUp(f);

    m_clock += caughtAfterMs;
    const QPoint at(150, 150);
    press(f, at);
    // Caught: a swipe at once, the coasting stops under the finger.
    QCOMPARE(f.scroller->mode(), SwipeScroller::Swiping);
    QVERIFY(!f.scroller->isCoasting());
    QCOMPARE(f.scroller->momentum(), QPointF(0, -2000));
    QCOMPARE(f.scroller->velocity(), QPointF(0, -2000));

    const int before = f.vertical();
    move(f, at + QPoint(0, step), 10);
    QCOMPARE(f.vertical(), before - step); // no drag distance to cross
    // The carried momentum fades by 0.85 per 1/60 s of the drag.
    const double momentum = -2000 * std::pow(0.85, 60 * 0.01);
    QCOMPARE(f.scroller->momentum().y(), momentum);
    const QPointF blended = f.scroller->velocity();

    release(f, at + QPoint(0, step));
    QCOMPARE(f.scroller->velocity().y(), blended.y() + (boosted ? 3 * momentum : 0.0));
    QVERIFY(f.scroller->isCoasting());
    QCOMPARE(f.scroller->velocity().y() < 0, step < 0);
    QCOMPARE(pressed.count(), 0);
}

void TestSwipeScroller::catchAndLetGoStops_data()
{
    QTest::addColumn<int>("drift");
    QTest::newRow("finger still") << 0;
    QTest::newRow("drift within the drag distance") << QApplication::startDragDistance();
}

void TestSwipeScroller::catchAndLetGoStops()
{
    QFETCH(int, drift);

    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    QSignalSpy pressed(f.list, &QListWidget::itemPressed);
    f.list->verticalScrollBar()->setValue(2000);
    flickUp(f);
    f.scroller->onKineticTick();

    m_clock += 200;
    const QPoint at(150, 150);
    press(f, at);
    QVERIFY(!f.scroller->isCoasting());
    if (drift)
        move(f, at - QPoint(0, drift), 40);
    release(f, at - QPoint(0, drift));
    // Stopped where the finger caught it, not sent off again.
    QVERIFY(!f.scroller->isCoasting());
    QCOMPARE(f.scroller->velocity(), QPointF());
    QCOMPARE(f.scroller->momentum(), QPointF());
    QCOMPARE(pressed.count(), 0);
}

void TestSwipeScroller::axisLock_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<bool>("horizontalOnly");
    QTest::addColumn<bool>("verticalOnly");
    QTest::addColumn<QPoint>("scrolled"); // horizontal and vertical bar movement

    // Finger moves left and up; the content scrolls right and down.
    QTest::newRow("mostly horizontal start")
        << Steps{QPoint(-12, -4), QPoint(-10, -10)} << true << false << QPoint(22, 0);
    QTest::newRow("mostly vertical start") << Steps{QPoint(-4, -12), QPoint(-10, -10)} << false << true << QPoint(0, 22);
    QTest::newRow("diagonal, then beyond 25 px") << Steps{QPoint(-8, -8), QPoint(-20, -5)} << false << false
                                                 << QPoint(28, 13);
    QTest::newRow("first beyond 25 px") << Steps{QPoint(-24, -4), QPoint(-10, -10)} << false << false
                                        << QPoint(34, 14);
}

void TestSwipeScroller::axisLock()
{
    QFETCH(Steps, steps);
    QFETCH(bool, horizontalOnly);
    QFETCH(bool, verticalOnly);
    QFETCH(QPoint, scrolled);

    Fixture f(&m_clock, true);
    QVERIFY(f.scroller);
    const QPoint end = swipe(f, QPoint(150, 100), steps);
    QCOMPARE(f.scroller->isHorizontalOnly(), horizontalOnly);
    QCOMPARE(f.scroller->isVerticalOnly(), verticalOnly);
    QCOMPARE(QPoint(f.horizontal(), f.vertical()), scrolled);

    // The lock also holds the flick to its axis.
    release(f, end);
    QVERIFY(f.scroller->isCoasting());
    if (horizontalOnly)
        QCOMPARE(f.scroller->velocity().y(), 0.0);
    if (verticalOnly)
        QCOMPARE(f.scroller->velocity().x(), 0.0);
}

void TestSwipeScroller::sampleJump_data()
{
    QTest::addColumn<int>("jump");
    QTest::addColumn<bool>("taken");
    QTest::newRow("300 px") << 300 << true;
    QTest::newRow("301 px") << 301 << false;
}

void TestSwipeScroller::sampleJump()
{
    QFETCH(int, jump);
    QFETCH(bool, taken);

    Fixture f(&m_clock);
    QVERIFY(f.scroller);
    f.list->verticalScrollBar()->setValue(2000);
    const QPoint pos = swipe(f, QPoint(150, 0), {QPoint(0, 10)});
    QCOMPARE(f.vertical(), 1990);
    const QPointF velocity = f.scroller->velocity();

    move(f, pos + QPoint(0, jump), 10);
    QCOMPARE(f.vertical(), taken ? 1990 - jump : 1990);
    QCOMPARE(f.scroller->velocity() == velocity, !taken);
    // The next sample counts from where the finger is now.
    move(f, pos + QPoint(0, jump + 5), 10);
    QCOMPARE(f.vertical(), (taken ? 1990 - jump : 1990) - 5);
}

void TestSwipeScroller::endsOfTheBars()
{
    {
        // Pulling the top of the list down moves nothing and leaves no
        // velocity: lifting the finger there does not coast.
        Fixture f(&m_clock);
        QVERIFY(f.scroller);
        const QPoint end = swipe(f, QPoint(150, 20), {QPoint(0, 20)});
        QCOMPARE(f.vertical(), 0);
        QCOMPARE(f.scroller->velocity(), QPointF());
        release(f, end);
        QVERIFY(!f.scroller->isCoasting());
    }
    {
        // Coasting into the bottom stops there. (A list of its own: a second
        // touch this soon on the same list would count as a double tap.)
        Fixture f(&m_clock);
        QVERIFY(f.scroller);
        QScrollBar *bar = f.list->verticalScrollBar();
        bar->setValue(bar->maximum() - 100);
        flickUp(f);
        for (int i = 0; i < 10 && f.scroller->isCoasting(); ++i)
            f.scroller->onKineticTick();
        QVERIFY(!f.scroller->isCoasting());
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(f.scroller->velocity(), QPointF());
    }
}

QCNC_TEST_NOAPP(TestSwipeScroller)
#include "TestSwipeScroller.moc"
