/*
 * Feeds touches into the touch-to-mouse conversion and compares the mouse events and state that
 * come out. Some slots send QTest touches through the application, whose filter does the work;
 * others hand self-made QTouchEvents straight to TouchToMouse, TouchMouseFilter or TouchEvents. A
 * MouseRecorder inside a fresh window logs what reaches a widget. The application is created
 * before the first test and destroyed after the last, and init() resets its filter and rebuilds
 * the window in between, so no test inherits touches or records from another.
 */
#include "tests/support/TestRegistry.h"
#include "tests/support/TouchApplication.h"
#include "widgets/TouchEvents.h"
#include "widgets/TouchMouseFilter.h"
#include "widgets/TouchToMouse.h"

#include <QMouseEvent>
#include <QTest>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// A widget that does not take touch and records every mouse event it gets.
class MouseRecorder : public QWidget
{
public:
    // Copies the fields, because the event object does not outlive its delivery.
    struct Record
    {
        QEvent::Type type;
        QPoint pos;
        Qt::MouseButtons buttons;
        Qt::MouseEventSource source;
    };

    // Moves without a button count too, as they do for a real mouse.
    MouseRecorder() { setMouseTracking(true); }

    // In order of arrival. init() empties it once the window is exposed.
    QList<Record> records;
    // Reduces the records to their kinds, so a test can compare a whole sequence, including its
    // length, in one step.
    QList<QEvent::Type> types() const
    {
        QList<QEvent::Type> result;
        for (const Record &r : records)
            result << r.type;
        return result;
    }

protected:
    // Mouse events are logged and reported as handled here, so they do not go on to the parent
    // window. Touch events fall through to QWidget, which leaves them untaken, and that is what
    // calls for the emulation.
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            records << Record{event->type(), mouse->pos(), mouse->buttons(), mouse->source()};
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }
};

// Counts the changes of the number of touch points.
class CountingTracker : public TouchEvents
{
public:
    QList<int> counts;

protected:
    // count() must already hold the new value when this is called, since the list stores what it
    // returns at that moment.
    void touchCountChanged() override { counts << count(); }
};

// Uses one point as both local and screen position, so the caller has to pass the kind the tested
// code reads: window coordinates for TouchToMouse, global ones for childAtTouch().
QTouchEvent::TouchPoint touchPoint(int id, const QPointF &pos, Qt::TouchPointState state)
{
    QTouchEvent::TouchPoint point(id);
    point.setPos(pos);
    point.setScreenPos(pos);
    point.setState(state);
    return point;
}

// The event's states are the union of its points' states: a moved finger plus a pressed one gives
// both flags. The event names no touch device.
QTouchEvent touchEvent(QEvent::Type type, const QList<QTouchEvent::TouchPoint> &points)
{
    Qt::TouchPointStates states;
    for (const QTouchEvent::TouchPoint &p : points)
        states |= p.state();
    return QTouchEvent(type, nullptr, Qt::NoModifier, states, points);
}

using Types = QList<QEvent::Type>;
using Counts = QList<int>;
} // namespace

Q_DECLARE_METATYPE(Types)
Q_DECLARE_METATYPE(Counts)

// Touches that no widget takes become exactly one stream of mouse events,
// made by the application's filter; the toolkit's own copies are swallowed.
class TestTouchToMouse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void tapGivesMoveThenPressAndReleaseFromTheApplicationOnly();
    void quickTapsMakeADoubleClickOnceInThree();
    void dragMovesWithTheButtonHeld();
    void severalFingersGiveOnlyTheFinalRelease();
    void queuedEventsWaitForFlushOrAreDropped();
    void syntheticMouseEventsAroundATouch_data();
    void syntheticMouseEventsAroundATouch();
    void trackerReportsCountChanges_data();
    void trackerReportsCountChanges();
    void childAtTouchFindsOnlyChildrenUnderOnePoint();

private:
    void tap(const QPoint &pos);

    // Owns the application together with the filter and the touchScreen that the slots use.
    std::unique_ptr<testsupport::TouchApplication> m_app;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child and replaced by each init().
    MouseRecorder *m_target = nullptr;
};

void TestTouchToMouse::initTestCase()
{
    m_app = testsupport::TouchApplication::create();
}

void TestTouchToMouse::cleanupTestCase()
{
    // By now cleanup() has destroyed the last window, which must happen while the application
    // still exists.
    m_app.reset();
}

void TestTouchToMouse::init()
{
    // Without a reset, a tap from the test before could pair with the first tap of this one and
    // make a double click.
    m_app->resetFilter();
    m_window = std::make_unique<QWidget>();
    m_window->resize(300, 200);
    m_target = new MouseRecorder();
    // The child gets its parent before show(), so it appears together with the window.
    m_target->setParent(m_window.get());
    // The offset keeps window and widget coordinates apart: (70, 60) in the window is (20, 20) in
    // the recorder.
    m_target->setGeometry(50, 40, 200, 120);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Drops mouse events that came in while the window appeared, for instance because the cursor
    // was over it.
    m_target->records.clear();
}

void TestTouchToMouse::cleanup()
{
    m_window.reset();
}

void TestTouchToMouse::tap(const QPoint &pos)
{
    // The temporary sends its touch when it is destroyed at the end of the statement, so the press
    // is fully handled before the release is built. pos is in the recorder's coordinates.
    QTest::touchEvent(m_target, m_app->touchScreen).press(0, pos, m_target);
    QTest::touchEvent(m_target, m_app->touchScreen).release(0, pos, m_target);
}

void TestTouchToMouse::tapGivesMoveThenPressAndReleaseFromTheApplicationOnly()
{
    tap(QPoint(30, 20));
    // The exact list also proves that no copy from Qt or the system got through, since that would
    // add a record. The move comes first and takes the pointer to the spot before the press.
    QCOMPARE(m_target->types(), Types({QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    for (const MouseRecorder::Record &r : qAsConst(m_target->records)) {
        QCOMPARE(r.source, Qt::MouseEventSynthesizedByApplication);
        QCOMPARE(r.pos, QPoint(30, 20));
    }
    // buttons() gives the state after the event: none for the positioning move, left once pressed,
    // none again after the release.
    QCOMPARE(m_target->records.at(0).buttons, Qt::MouseButtons(Qt::NoButton));
    QCOMPARE(m_target->records.at(1).buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(m_target->records.at(2).buttons, Qt::MouseButtons(Qt::NoButton));
    // The after-touch state outlasts the finger, so that late copies of the touch can still be
    // recognised.
    QVERIFY(m_app->filter->isAfterTouch());
    QVERIFY(!m_app->filter->isTouchActive());
}

void TestTouchToMouse::quickTapsMakeADoubleClickOnceInThree()
{
    tap(QPoint(30, 20));
    tap(QPoint(30, 20));
    tap(QPoint(30, 20));
    const Types tapTypes{QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    // A double tap keeps its own move and press and puts the double click between press and
    // release.
    const Types doubleTypes{QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease};
    // The second tap pairs with the first and uses it up, so the third starts over: 3 + 4 + 3 = 10
    // events with one double click.
    QCOMPARE(m_target->types(), tapTypes + doubleTypes + tapTypes);
}

void TestTouchToMouse::dragMovesWithTheButtonHeld()
{
    QTest::touchEvent(m_target, m_app->touchScreen).press(0, QPoint(10, 10), m_target);
    QTest::touchEvent(m_target, m_app->touchScreen).move(0, QPoint(40, 30), m_target);
    QTest::touchEvent(m_target, m_app->touchScreen).release(0, QPoint(40, 30), m_target);
    QCOMPARE(m_target->types(), Types({QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseMove,
                                       QEvent::MouseButtonRelease}));
    // Record 0 is the positioning move and record 1 the press, so the drag itself is record 2. It
    // must carry the left button, or a widget would see hovering instead of dragging.
    const MouseRecorder::Record &move = m_target->records.at(2);
    QCOMPARE(move.pos, QPoint(40, 30));
    QCOMPARE(move.buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(m_target->records.at(3).pos, QPoint(40, 30));
}

void TestTouchToMouse::severalFingersGiveOnlyTheFinalRelease()
{
    QWindow *window = m_window->windowHandle();
    TouchToMouse emulator;
    // Two fingers at once: nothing, and no answer.
    QTouchEvent begin = touchEvent(QEvent::TouchBegin, {touchPoint(0, QPointF(60, 50), Qt::TouchPointPressed),
                                                        touchPoint(1, QPointF(90, 50), Qt::TouchPointPressed)});
    // False tells the caller that the touch was not turned into mouse input.
    QVERIFY(!emulator.handleTouch(window, &begin));
    QVERIFY(m_target->records.isEmpty());

    // One finger, then a second joins and moves: only the press, then the
    // release at the last single-finger position. (A fresh emulator: the
    // begin above counts as a press for the double-click timing.)
    TouchToMouse second;
    QTouchEvent one = touchEvent(QEvent::TouchBegin, {touchPoint(0, QPointF(70, 60), Qt::TouchPointPressed)});
    QVERIFY(second.handleTouch(window, &one));
    QTouchEvent two = touchEvent(QEvent::TouchUpdate, {touchPoint(0, QPointF(75, 60), Qt::TouchPointMoved),
                                                       touchPoint(1, QPointF(120, 60), Qt::TouchPointPressed)});
    // The answer stays true although this update yields no mouse event, because the touch began as
    // an emulated one.
    QVERIFY(second.handleTouch(window, &two));
    QTouchEvent end = touchEvent(QEvent::TouchEnd, {touchPoint(0, QPointF(80, 60), Qt::TouchPointReleased),
                                                    touchPoint(1, QPointF(130, 60), Qt::TouchPointReleased)});
    QVERIFY(second.handleTouch(window, &end));
    QCOMPARE(m_target->types(), Types({QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    // The finger goes from 70 to 75 and 80, but from 75 on a second one is down, so the release
    // stays at (70, 60). Less the recorder's offset of (50, 40) that is (20, 20).
    QCOMPARE(m_target->records.last().pos, QPoint(70, 60) - m_target->pos());
}

void TestTouchToMouse::queuedEventsWaitForFlushOrAreDropped()
{
    QWindow *window = m_window->windowHandle();
    TouchToMouse emulator;
    // From here handleTouch() still answers true but holds the mouse events back until flush().
    emulator.setQueued(true);
    const QPointF pos(100, 80);
    auto tapOnce = [&]() {
        QTouchEvent begin = touchEvent(QEvent::TouchBegin, {touchPoint(0, pos, Qt::TouchPointPressed)});
        QVERIFY(emulator.handleTouch(window, &begin));
        QTouchEvent end = touchEvent(QEvent::TouchEnd, {touchPoint(0, pos, Qt::TouchPointReleased)});
        QVERIFY(emulator.handleTouch(window, &end));
    };

    tapOnce();
    QVERIFY(m_target->records.isEmpty());
    // A first tap has no partner, so its queue holds no double click.
    QVERIFY(!emulator.hasPendingDoubleClick());
    // Discards the queued events without sending them, so the flush() below has nothing to
    // deliver.
    emulator.clearPending();
    emulator.flush();
    QVERIFY(m_target->records.isEmpty());

    tapOnce();
    // clearPending() dropped the first tap's events but not its timing, so this tap still counts
    // as the second of a pair.
    QVERIFY(emulator.hasPendingDoubleClick());
    emulator.flush();
    QCOMPARE(m_target->types(), Types({QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                       QEvent::MouseButtonRelease}));
    emulator.flush();
    // The first flush() emptied the queue; a second one must not deliver the same four events
    // again.
    QCOMPARE(m_target->records.size(), 4);
}

// During and after a touch, copies from the system or Qt are swallowed, while real events and the
// application's own pass. A press after the touch is the exception: it passes whatever its source
// here and ends the after-touch state. consumed is the expected result of preNotify().
void TestTouchToMouse::syntheticMouseEventsAroundATouch_data()
{
    QTest::addColumn<int>("phase"); // 0 idle, 1 touching, 2 after a touch
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("afterTouchAfterwards");

    const int move = QEvent::MouseMove, press = QEvent::MouseButtonPress, release = QEvent::MouseButtonRelease;
    const int real = Qt::MouseEventNotSynthesized, system = Qt::MouseEventSynthesizedBySystem,
              qt = Qt::MouseEventSynthesizedByQt, ours = Qt::MouseEventSynthesizedByApplication;
    QTest::newRow("idle: system move passes") << 0 << move << system << false << false;
    // The same press passes in phase 2, because there it starts new input instead of copying a
    // touch in progress.
    QTest::newRow("touching: system press swallowed") << 1 << press << system << true << false;
    QTest::newRow("touching: toolkit move swallowed") << 1 << move << qt << true << false;
    QTest::newRow("touching: our press passes") << 1 << press << ours << false << false;
    QTest::newRow("touching: real move passes") << 1 << move << real << false << false;
    // A swallowed move leaves the after-touch state on, so further copies are caught as well.
    QTest::newRow("after: system move swallowed") << 2 << move << system << true << true;
    QTest::newRow("after: toolkit release swallowed") << 2 << release << qt << true << true;
    QTest::newRow("after: real move passes") << 2 << move << real << false << true;
    QTest::newRow("after: our move passes") << 2 << move << ours << false << true;
    QTest::newRow("after: system press ends it") << 2 << press << system << false << false;
    QTest::newRow("after: real press ends it") << 2 << press << real << false << false;
}

void TestTouchToMouse::syntheticMouseEventsAroundATouch()
{
    QFETCH(int, phase);
    QFETCH(int, type);
    QFETCH(int, source);
    QFETCH(bool, consumed);
    QFETCH(bool, afterTouchAfterwards);

    // Without a widget under them the emulated events go nowhere; only the
    // filter's state matters here.
    TouchMouseFilter filter;
    QWindow window;
    // Phase 2 passes through here too, since a touch has to begin before it can end.
    if (phase >= 1) {
        QTouchEvent begin = touchEvent(QEvent::TouchBegin, {touchPoint(0, QPointF(5, 5), Qt::TouchPointPressed)});
        // The filter takes note of the touch but does not consume it, so the result is false even
        // though its state changes.
        QVERIFY(!filter.preNotify(&window, &begin));
    }
    if (phase == 2) {
        QTouchEvent end = touchEvent(QEvent::TouchEnd, {touchPoint(0, QPointF(5, 5), Qt::TouchPointReleased)});
        QVERIFY(!filter.preNotify(&window, &end));
    }
    // Just type and source vary between rows; the position and the buttons stay fixed, also for
    // moves and releases.
    QMouseEvent mouse(QEvent::Type(type), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier, Qt::MouseEventSource(source));
    QCOMPARE(filter.preNotify(&window, &mouse), consumed);
    // Read after the mouse event, because a press changes the state. In phase 1 it is false, as
    // the touch has not ended yet.
    QCOMPARE(filter.isAfterTouch(), afterTouchAfterwards);
    // The widget-level copy of the same event is never the filter's business.
    QVERIFY(!filter.preNotify(m_target, &mouse));
}

void TestTouchToMouse::trackerReportsCountChanges_data()
{
    QTest::addColumn<bool>("fingerDown");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("points");
    QTest::addColumn<Counts>("counts");

    QTest::newRow("begin with one finger") << false << int(QEvent::TouchBegin) << 1 << Counts{1};
    // The end event still lists one point, but as released, so the reported count is 0 and not 1.
    QTest::newRow("end with one finger down") << true << int(QEvent::TouchEnd) << 1 << Counts{0};
    // The count was 0 already, so nothing changes and the callback must not run.
    QTest::newRow("end with none down") << false << int(QEvent::TouchEnd) << 1 << Counts{};
    QTest::newRow("second finger joins") << true << int(QEvent::TouchUpdate) << 2 << Counts{2};
    QTest::newRow("the finger moves") << true << int(QEvent::TouchUpdate) << 1 << Counts{};
}

void TestTouchToMouse::trackerReportsCountChanges()
{
    QFETCH(bool, fingerDown);
    QFETCH(int, type);
    QFETCH(int, points);
    QFETCH(Counts, counts);

    CountingTracker tracker;
    if (fingerDown) {
        QTouchEvent begin = touchEvent(QEvent::TouchBegin, {touchPoint(0, QPointF(1, 1), Qt::TouchPointPressed)});
        tracker.update(&begin);
        // The first finger has itself caused a report, which must not mix with those of the tested
        // event.
        tracker.counts.clear();
    }
    // In the TouchBegin row the point is thus marked as moved, and it still has to count as a
    // finger.
    const Qt::TouchPointState state = type == QEvent::TouchEnd ? Qt::TouchPointReleased : Qt::TouchPointMoved;
    QList<QTouchEvent::TouchPoint> list{touchPoint(0, QPointF(2, 2), state)};
    if (points == 2)
        list << touchPoint(1, QPointF(8, 8), Qt::TouchPointPressed);
    QTouchEvent event = touchEvent(QEvent::Type(type), list);
    tracker.update(&event);
    QCOMPARE(tracker.counts, counts);
    // With no report the count keeps its starting value, 1 or 0 by fingerDown; otherwise it equals
    // the last number reported.
    QCOMPARE(tracker.count(), counts.isEmpty() ? int(fingerDown) : counts.last());
}

void TestTouchToMouse::childAtTouchFindsOnlyChildrenUnderOnePoint()
{
    TouchEvents tracker;
    // The recorder spans x 50 to 249 and y 40 to 159 in the window, so (60, 50) lies on it and (5,
    // 5) beside it. Both are turned into global positions for the lookup.
    const QPoint onChild = m_window->mapToGlobal(QPoint(60, 50));
    const QPoint onWindow = m_window->mapToGlobal(QPoint(5, 5));
    // Every call sends a new TouchBegin with no end in between, so the tracker must replace its
    // earlier points and not add to them.
    auto press = [&](const QList<QPoint> &screen) {
        QList<QTouchEvent::TouchPoint> list;
        for (int i = 0; i < screen.size(); ++i)
            list << touchPoint(i, screen.at(i), Qt::TouchPointPressed);
        QTouchEvent begin = touchEvent(QEvent::TouchBegin, list);
        tracker.update(&begin);
    };
    press({onChild});
    QCOMPARE(tracker.childAtTouch(m_window.get()), static_cast<QWidget *>(m_target));
    press({onWindow});
    QCOMPARE(tracker.childAtTouch(m_window.get()), static_cast<QWidget *>(nullptr));
    // Two fingers give no child, even when both are on the same one.
    press({onChild, onChild});
    QCOMPARE(tracker.childAtTouch(m_window.get()), static_cast<QWidget *>(nullptr));
    // A null parent is allowed and gives null.
    QCOMPARE(tracker.childAtTouch(nullptr), static_cast<QWidget *>(nullptr));
}

QCNC_TEST_NOAPP(TestTouchToMouse)
#include "TestTouchToMouse.moc"
