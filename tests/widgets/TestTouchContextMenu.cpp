/*
 * Drives long-press context menus with hand-built mouse events whose source flag marks them as
 * touch or real mouse, then counts the customContextMenuRequested signals that follow. The slots
 * run in declaration order and share state: the first needs that no instance exists yet, the
 * second installs the filters, keeps the instance in m_menu and cuts the wait to 5, and the
 * long-press slots after it rely on both. Slots that raise the interval to 60000 set it back to 5.
 * The last slot swaps in a recording property writer and checks what is written for new windows.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/TabletPenProperty.h"
#include "widgets/TouchContextMenu.h"
#include "widgets/WinTouchFixer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <algorithm>

// Lets policies_data() and policies() pass the enum as a typed column, since test data travels
// through the meta-type system.
Q_DECLARE_METATYPE(Qt::ContextMenuPolicy)

namespace {
// Delivers synchronously, so callers can check isPending() on the next line. pos is in widget
// coordinates, and the window and global positions are derived from it. For a release pass
// Qt::NoButton as buttons, because that field gives the state after the event.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseEventSource source,
               Qt::MouseButtons buttons = Qt::LeftButton)
{
    // A move is caused by no button, so button() is NoButton there while buttons() still reports
    // the finger as a held left button.
    QMouseEvent event(type, pos, widget->mapTo(widget->window(), pos), widget->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier, source);
    QApplication::sendEvent(widget, &event);
}
} // namespace

class TestTouchContextMenu : public QObject
{
    Q_OBJECT
private slots:
    void openBeforeInstallSendsNothing();
    void defaults();
    void longPressOpensMenuAtFinger_data();
    void longPressOpensMenuAtFinger();
    void drift_data();
    void drift();
    void releaseCancels();
    void policies_data();
    void policies();
    void targetDestroyedDuringWait();
    void everyNewWindowMarkedOnce();

private:
    // Null until defaults() fetches the instance. The test never deletes it.
    TouchContextMenu *m_menu = nullptr;
};

void TestTouchContextMenu::openBeforeInstallSendsNothing()
{
    // This holds only before defaults() has run, so the slot has to stay first.
    QVERIFY(!TouchContextMenu::instance());
    QWidget widget;
    widget.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy requested(&widget, &QWidget::customContextMenuRequested);
    openContextMenuAt(&widget, QPoint(3, 4));
    QCOMPARE(requested.count(), 0);
}

void TestTouchContextMenu::defaults()
{
    installTouchFilters();
    m_menu = TouchContextMenu::instance();
    QVERIFY(m_menu);
    QCOMPARE(m_menu->longPressInterval(), 800);
    // A repeated install() must keep the existing object. The child count also shows that the
    // application is its parent.
    TouchContextMenu::install();
    QCOMPARE(TouchContextMenu::instance(), m_menu); // one per process
    QCOMPARE(qApp->findChildren<TouchContextMenu *>().size(), 1);
    // The setting stays on the shared instance, so the following slots need not wait for the
    // default 800.
    m_menu->setLongPressInterval(5);
}

void TestTouchContextMenu::longPressOpensMenuAtFinger_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("opens");
    QTest::newRow("touch through the platform") << int(Qt::MouseEventSynthesizedBySystem) << true;
    QTest::newRow("touch through Qt") << int(Qt::MouseEventSynthesizedByQt) << true;
    QTest::newRow("touch through the program") << int(Qt::MouseEventSynthesizedByApplication) << true;
    QTest::newRow("real mouse") << int(Qt::MouseEventNotSynthesized) << false;
}

void TestTouchContextMenu::longPressOpensMenuAtFinger()
{
    QFETCH(int, source);
    QFETCH(bool, opens);
    QVERIFY(m_menu);
    QTableWidget table(3, 3);
    table.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy requested(&table, &QWidget::customContextMenuRequested);
    // The finger lands on the table's viewport, which hands the menu to the table.
    sendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(30, 20), Qt::MouseEventSource(source));
    // The press alone decides whether a wait starts, before any timer can run.
    QCOMPARE(m_menu->isPending(), opens);
    if (opens) {
        QTRY_COMPARE(requested.count(), 1);
        // A scroll area reports the menu position in viewport coordinates, so the press point
        // comes back unchanged.
        QCOMPARE(requested.first().first().toPoint(), QPoint(30, 20));
        QVERIFY(!m_menu->isPending());
    } else {
        // 30 ms is well past the interval of 5, so a long press started by mistake would have
        // fired by now.
        QTest::qWait(30);
        QCOMPARE(requested.count(), 0);
    }
}

void TestTouchContextMenu::drift_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("opens");
    // The limit applies to the sum of both axes. With a drag distance of 10 the rows are (5, 5)
    // with sum 10, which still opens, (6, 5) with sum 11 and (0, 11), which do not. The diagonal
    // row would pass a check made on each axis alone.
    const int d = QApplication::startDragDistance();
    QTest::newRow("within the drag distance") << d / 2 << d - d / 2 << true;
    QTest::newRow("beyond it diagonally") << d / 2 + 1 << d - d / 2 << false;
    QTest::newRow("beyond it straight") << 0 << d + 1 << false;
}

void TestTouchContextMenu::drift()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, opens);
    QWidget widget;
    widget.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy requested(&widget, &QWidget::customContextMenuRequested);
    m_menu->setLongPressInterval(60000); // only the drift decides
    sendMouse(&widget, QEvent::MouseButtonPress, QPoint(50, 50), Qt::MouseEventSynthesizedBySystem);
    sendMouse(&widget, QEvent::MouseMove, QPoint(50 + dx, 50 + dy), Qt::MouseEventSynthesizedBySystem);
    QCOMPARE(m_menu->isPending(), opens);
    // The shorter interval has to reach the wait already running, or the check below would time
    // out first.
    m_menu->setLongPressInterval(5);
    if (opens)
        QTRY_COMPARE(requested.count(), 1);
}

void TestTouchContextMenu::releaseCancels()
{
    QWidget widget;
    widget.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy requested(&widget, &QWidget::customContextMenuRequested);
    // With this long wait, only the releases can change isPending() in the checks that follow.
    m_menu->setLongPressInterval(60000);
    sendMouse(&widget, QEvent::MouseButtonPress, QPoint(5, 5), Qt::MouseEventSynthesizedBySystem);
    // A real mouse release does not end a touch's long press.
    sendMouse(&widget, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::MouseEventNotSynthesized, Qt::NoButton);
    QVERIFY(m_menu->isPending());
    sendMouse(&widget, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::MouseEventSynthesizedBySystem, Qt::NoButton);
    QVERIFY(!m_menu->isPending());
    m_menu->setLongPressInterval(5);
    // Gives a press that was still armed time to fire, so the zero count means that the release
    // really cancelled it.
    QTest::qWait(20);
    QCOMPARE(requested.count(), 0);
}

void TestTouchContextMenu::policies_data()
{
    QTest::addColumn<Qt::ContextMenuPolicy>("policy");
    QTest::addColumn<bool>("starts");
    QTest::newRow("default") << Qt::DefaultContextMenu << true;
    QTest::newRow("actions") << Qt::ActionsContextMenu << true;
    QTest::newRow("custom") << Qt::CustomContextMenu << true;
    QTest::newRow("none") << Qt::NoContextMenu << false;
    QTest::newRow("prevent") << Qt::PreventContextMenu << false;
}

void TestTouchContextMenu::policies()
{
    QFETCH(Qt::ContextMenuPolicy, policy);
    QFETCH(bool, starts);
    QWidget widget;
    widget.setContextMenuPolicy(policy);
    sendMouse(&widget, QEvent::MouseButtonPress, QPoint(5, 5), Qt::MouseEventSynthesizedByQt);
    QCOMPARE(m_menu->isPending(), starts);
    // Ends the wait of the rows that started one, so the shared filter does not carry it into the
    // next row.
    sendMouse(&widget, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::MouseEventSynthesizedByQt, Qt::NoButton);
}

void TestTouchContextMenu::targetDestroyedDuringWait()
{
    // Made on the heap so that it can be destroyed while the long press is still pending.
    auto *widget = new QWidget;
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    sendMouse(widget, QEvent::MouseButtonPress, QPoint(5, 5), Qt::MouseEventSynthesizedBySystem);
    QVERIFY(m_menu->isPending());
    delete widget;
    QTRY_VERIFY(!m_menu->isPending()); // expired without a target, sending nothing
}

void TestTouchContextMenu::everyNewWindowMarkedOnce()
{
    QList<QPair<WId, quintptr>> written;
    // The writer records into a local list by reference, which is why it is taken out again at the
    // end, after the block has destroyed both windows.
    tablet_pen::setPropertyWriter([&](WId id, quintptr flags) { written.append({id, flags}); });
    {
        QWidget top;
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QWindow plain;
        // create() makes the native window without showing it, so marking must not depend on a
        // widget or on show().
        plain.create();
        const auto timesWritten = [&](WId id) {
            // Counts just the writes that carry this exact value for the window; another value
            // would leave the count too low.
            return int(std::count(written.cbegin(), written.cend(), qMakePair(id, quintptr(0xFF))));
        };
        QCOMPARE(timesWritten(top.windowHandle()->winId()), 1);
        QCOMPARE(timesWritten(plain.winId()), 1);
        top.hide();
        top.show();
        QCOMPARE(timesWritten(top.windowHandle()->winId()), 1); // the surface was made once
        const int before = written.size();
        disableTabletPenFeedback(&plain);
        // A direct call writes again even though the window is already marked, so the count goes
        // from 1 to 2.
        QCOMPARE(timesWritten(plain.winId()), 2);
        QWindow notCreated;
        disableTabletPenFeedback(&notCreated);
        // The window without a native handle must add nothing: of the two calls, just the one for
        // plain is recorded.
        QCOMPARE(written.size(), before + 1);
    }
    tablet_pen::setPropertyWriter(nullptr);
}

QCNC_TEST(TestTouchContextMenu)
#include "TestTouchContextMenu.moc"
