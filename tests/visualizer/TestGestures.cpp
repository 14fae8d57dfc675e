/*
 * Sends made-up mouse, wheel and touch events to a small widget and checks the rotation, zoom and
 * pan the renderer holds afterwards. init() builds a new window, view, button and renderer for
 * each test, so no view state carries over, while the touch application lives from initTestCase()
 * to cleanupTestCase(). Mouse and wheel events are sent by two helpers; fingers go through QTest
 * with the application's touch device. Expected angles are in degrees, with yaw wrapped into 0 to
 * 360, and pan is a fraction of the view's width or height.
 */
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/support/TouchApplication.h"
#include "visualizer/Renderer.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>

// The operator turns, pans and zooms the view with the mouse, the wheel and
// fingers. A renderer watches a plain widget of 400 x 300 pixels that carries
// one view button; touches that no widget takes reach the button through the
// application's touch-to-mouse emulation.
class TestGestures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void mouseDrags_data();
    void mouseDrags();
    void wheelZoomStopsShortOfItsLimits();
    void wheelZoomKeepsThePointUnderThePointer();
    void wheelWithoutVerticalDeltaIsIgnored();
    void oneFingerTurnsTheView();
    void pinchZoomsAndTwoFingersPan();
    void tapOnAViewButtonPressesIt();

private:
    // button is the one that changed, buttons the set held during the event; a plain move has no
    // changed button.
    void mouse(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void wheel(const QPoint &pos, int delta, bool vertical = true);

    std::unique_ptr<testsupport::TouchApplication> m_app;
    std::unique_ptr<QWidget> m_window;
    // Both raw pointers belong to the window's widget tree, so they dangle from cleanup() until
    // the next init().
    QWidget *m_view = nullptr;
    QToolButton *m_button = nullptr;
    std::unique_ptr<Renderer> m_renderer;
};

void TestGestures::initTestCase()
{
    m_app = testsupport::TouchApplication::create();
}

void TestGestures::cleanupTestCase()
{
    // cleanup() has already destroyed the last test's widgets here; widgets must not outlive the
    // application object.
    m_app.reset();
}

void TestGestures::init()
{
    m_app->resetFilter();
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    // With the layout's default margins the view would be smaller than the window, and the
    // expected pans, worked out for 400 x 300, would be off.
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWidget();
    layout->addWidget(m_view);
    m_button = new QToolButton(m_view);
    // Covers x 340 to 379 and y 8 to 47, clear of the positions the drag and pinch tests use.
    m_button->setGeometry(340, 8, 40, 40);
    m_window->resize(400, 300);
    m_renderer = std::make_unique<Renderer>();
    m_renderer->setWidget(m_view);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_view->size(), QSize(400, 300));
    // The test does not set this attribute itself; without it Qt sends the widget no touch events.
    QVERIFY(m_view->testAttribute(Qt::WA_AcceptTouchEvents));
    // The tests count on this start: zoom 1 and pan (0, 0).
    m_renderer->fitTo(nullptr);
}

void TestGestures::cleanup()
{
    // The renderer watches m_view, which dies with the window, so it goes first.
    m_renderer.reset();
    m_window.reset();
}

void TestGestures::mouse(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                         Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, pos, m_view->mapToGlobal(pos), button, buttons, modifiers);
    // sendEvent() delivers at once and takes no ownership, so the event can live on the stack and
    // the caller can check the renderer straight away.
    QApplication::sendEvent(m_view, &event);
}

void TestGestures::wheel(const QPoint &pos, int delta, bool vertical)
{
    // A delta of 120 is one zoom step of factor 1.1, and -120 undoes it. Without vertical the
    // delta goes into the x part, as from a sideways wheel.
    const QPoint angle = vertical ? QPoint(0, delta) : QPoint(delta, 0);
    QWheelEvent event(pos, m_view->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(m_view, &event);
}

void TestGestures::mouseDrags_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("yaw");
    QTest::addColumn<QPointF>("pan");

    // Plain ints match the column type; or-ing the Qt enum values would give a QFlags object,
    // which the int column does not take.
    const int left = Qt::LeftButton, middle = Qt::MiddleButton, right = Qt::RightButton;
    // From pitch 0, yaw 0: half a degree per pixel.
    QTest::newRow("left right 20") << left << false << QPoint(20, 0) << 0.0 << 350.0 << QPointF();
    QTest::newRow("left left 20") << left << false << QPoint(-20, 0) << 0.0 << 10.0 << QPointF();
    // 300 pixels would be 150 degrees; pitch is held at 90, while yaw would wrap round instead.
    QTest::newRow("left down 300 stops at 90") << left << false << QPoint(0, 300) << 90.0 << 0.0 << QPointF();
    QTest::newRow("left up 300 stops at -90") << left << false << QPoint(0, -300) << -90.0 << 0.0 << QPointF();
    QTest::newRow("middle alone turns") << middle << false << QPoint(20, 0) << 0.0 << 350.0 << QPointF();
    QTest::newRow("right half the width pans") << right << false << QPoint(200, 0) << 0.0 << 0.0 << QPointF(-0.5, 0);
    // 75 of 300 pixels is a quarter of the height. Dragging down raises pan y, while dragging
    // right lowers pan x.
    QTest::newRow("right down pans up") << right << false << QPoint(0, 75) << 0.0 << 0.0 << QPointF(0, 0.25);
    QTest::newRow("shift and middle pan") << middle << true << QPoint(200, 0) << 0.0 << 0.0 << QPointF(-0.5, 0);
    // One drag does both: 20 pixels turn by 10 degrees and pan by 20 / 400 = 0.05.
    QTest::newRow("left and right turn and pan") << (left | right) << false << QPoint(20, 0) << 0.0 << 350.0
                                                 << QPointF(-0.05, 0);
    QTest::newRow("shift, left and middle turn and pan") << (left | middle) << true << QPoint(20, 0) << 0.0 << 350.0
                                                         << QPointF(-0.05, 0);
}

void TestGestures::mouseDrags()
{
    QFETCH(int, buttons);
    QFETCH(bool, shift);
    QFETCH(QPoint, move);
    QFETCH(double, pitch);
    QFETCH(double, yaw);
    QFETCH(QPointF, pan);

    // The spy is set up before setRotation(), so the rows that only pan also need that call to
    // emit nothing.
    QSignalSpy rotated(m_renderer.get(), &Renderer::rotationChanged);
    m_renderer->setRotation({0.0, 0.0});
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    const QPoint start(100, 100);
    const Qt::MouseButtons held(buttons);
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, held, modifiers);
    // The last position counts, measured from the press.
    mouse(QEvent::MouseMove, start + move / 2, Qt::NoButton, held, modifiers);
    // Offsets from the press are 10 and then 20 pixels, which must end at yaw 350; adding them up
    // would make 30 pixels and yaw 345.
    mouse(QEvent::MouseMove, start + move, Qt::NoButton, held, modifiers);
    QVERIFY(near(m_renderer->rotation().pitch, pitch));
    QVERIFY2(near(m_renderer->rotation().yaw, yaw), qPrintable(QString::number(m_renderer->rotation().yaw)));
    QVERIFY(near(m_renderer->pan().x(), pan.x()) && near(m_renderer->pan().y(), pan.y()));
    QCOMPARE(rotated.isEmpty(), yaw == 0.0 && pitch == 0.0);
    // Moves without a button held change nothing.
    mouse(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    // No release was sent, so the empty button set alone ends the drag. Taken as a drag back to
    // the press point, this move would return a yaw of 350 to 0.
    QVERIFY(near(m_renderer->rotation().yaw, yaw));
}

void TestGestures::wheelZoomStopsShortOfItsLimits()
{
    const QPoint centre(200, 150);
    // Six steps more than the 24 that fit, so the upper limit is really met.
    for (int i = 0; i < 30; ++i)
        wheel(centre, 120);
    // 1.1 to the 24th is 9.85; one more step would pass 10 and is dropped whole.
    QVERIFY2(near(m_renderer->zoom(), std::pow(1.1, 24), 1e-4), qPrintable(QString::number(m_renderer->zoom())));
    // At the centre with no pan the wheel changes only the zoom.
    QCOMPARE(m_renderer->pan(), QPointF());
    // Going from 24 steps up to 24 steps down takes 48 turns; the other 12 would pass below 0.1
    // and are dropped.
    for (int i = 0; i < 60; ++i)
        wheel(centre, -120);
    QVERIFY2(near(m_renderer->zoom(), std::pow(1.1, -24), 1e-5), qPrintable(QString::number(m_renderer->zoom())));
}

void TestGestures::wheelZoomKeepsThePointUnderThePointer()
{
    const Vector3D scenePoint(20, 10, 0);
    const QPointF before = pixelOf(*m_renderer, scenePoint);
    // A point near the centre would hardly move under a plain zoom, and the test would then prove
    // little about the pan that has to make up for it.
    QVERIFY(!near(before.x(), 200, 10));
    // Two steps in and one out leave 1.1 and try both directions away from the centre.
    wheel(before.toPoint(), 120);
    wheel(before.toPoint(), 120);
    wheel(before.toPoint(), -120);
    QVERIFY(near(m_renderer->zoom(), 1.1, 1e-5));
    const QPointF after = pixelOf(*m_renderer, scenePoint);
    // Within the rounding of the pointer to a whole pixel.
    QVERIFY2(near(after.x(), before.x(), 0.6) && near(after.y(), before.y(), 0.6),
             qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
}

void TestGestures::wheelWithoutVerticalDeltaIsIgnored()
{
    // Off the centre, a zoom made by mistake would shift the pan as well.
    wheel(QPoint(10, 10), 120, false);
    QCOMPARE(m_renderer->zoom(), 1.0);
    QCOMPARE(m_renderer->pan(), QPointF());
}

void TestGestures::oneFingerTurnsTheView()
{
    m_renderer->setRotation({0.0, 0.0});
    // The temporary touch sequence sends its event when it is destroyed at the end of the
    // statement. The move of 20 right and 40 down turns by 10 and 20 degrees, at the mouse's rate.
    QTest::touchEvent(m_view, m_app->touchScreen).press(0, QPoint(100, 100), m_view);
    QTest::touchEvent(m_view, m_app->touchScreen).move(0, QPoint(120, 140), m_view);
    QVERIFY(near(m_renderer->rotation().yaw, 350.0));
    QVERIFY(near(m_renderer->rotation().pitch, 20.0));
    // Lifting the finger must neither turn further nor snap back.
    QTest::touchEvent(m_view, m_app->touchScreen).release(0, QPoint(120, 140), m_view);
    QVERIFY(near(m_renderer->rotation().yaw, 350.0));
}

void TestGestures::pinchZoomsAndTwoFingersPan()
{
    const QPoint centre(200, 150);
    // Chained calls travel as one event, so both fingers land together, 80 pixels apart.
    QTest::touchEvent(m_view, m_app->touchScreen)
        .press(0, centre - QPoint(40, 0), m_view)
        .press(1, centre + QPoint(40, 0), m_view);
    // Apart to twice their distance about a fixed centre: only the zoom changes.
    QTest::touchEvent(m_view, m_app->touchScreen)
        .move(0, centre - QPoint(80, 0), m_view)
        .move(1, centre + QPoint(80, 0), m_view);
    QVERIFY2(near(m_renderer->zoom(), 2.0, 1e-5), qPrintable(QString::number(m_renderer->zoom())));
    QVERIFY(near(m_renderer->pan().x(), 0) && near(m_renderer->pan().y(), 0));

    // Both fingers 40 pixels to the right: the scene follows, by a tenth of
    // the width.
    QTest::touchEvent(m_view, m_app->touchScreen)
        .move(0, centre - QPoint(40, 0), m_view)
        .move(1, centre + QPoint(120, 0), m_view);
    // The distance is still 160 pixels, so the zoom stays. The pan is 40 / 400 whatever the zoom.
    QVERIFY(near(m_renderer->zoom(), 2.0, 1e-5));
    QVERIFY2(near(m_renderer->pan().x(), -0.1), qPrintable(QString::number(m_renderer->pan().x())));

    // Nearly together at the first centre: a zoom below 0.1 is dropped, the
    // pan still follows.
    QTest::touchEvent(m_view, m_app->touchScreen)
        .move(0, centre - QPoint(2, 0), m_view)
        .move(1, centre + QPoint(2, 0), m_view);
    // 4 pixels against 80 at the press asks for zoom 0.05.
    QVERIFY(near(m_renderer->zoom(), 2.0, 1e-5));
    QVERIFY(near(m_renderer->pan().x(), 0));
    QTest::touchEvent(m_view, m_app->touchScreen)
        .release(0, centre - QPoint(2, 0), m_view)
        .release(1, centre + QPoint(2, 0), m_view);
}

void TestGestures::tapOnAViewButtonPressesIt()
{
    // The touch is sent to the view, not to the button. One tap must give exactly one click and
    // must not count as a turn of the view as well.
    QSignalSpy clicked(m_button, &QToolButton::clicked);
    const auto rotation = m_renderer->rotation();
    const QPoint onButton = m_button->geometry().center();
    QTest::touchEvent(m_view, m_app->touchScreen).press(0, onButton, m_view);
    QVERIFY(m_button->isDown());
    QTest::touchEvent(m_view, m_app->touchScreen).release(0, onButton, m_view);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_renderer->rotation().yaw, rotation.yaw);
    QCOMPARE(m_renderer->rotation().pitch, rotation.pitch);
}

QCNC_TEST_NOAPP(TestGestures)
#include "TestGestures.moc"
