/*
 * Drives a Renderer through its public calls and checks the numbers that come out: distances,
 * angles, timer intervals and the window pixels that scene points map to. The usual path is to fit
 * to a BoxDrawable of known size, set a projection or rotation, and read the outcome from the
 * getters or through worldToWindow. The fixture makes a new 800 x 600 widget and a renderer for it
 * before a test runs, and the expected values are worked out for that size. The widget is not
 * shown, so no check depends on a painted picture.
 */
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/BoxDrawable.h"
#include "visualizer/OctantView.h"
#include "visualizer/Renderer.h"
#include "visualizer/ShaderDrawable.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>

// Qt Test keeps the values of a data table in QVariant, so BoundingBox has to be a declared meta
// type before it can be a column of the view scale table.
Q_DECLARE_METATYPE(BoundingBox)

// The orbit camera: fits, presets and their animation, projections, the view
// octant and the frame pacing, on a renderer whose widget has a size but no
// GL context.
class TestCamera : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row,
    // so no row sees the rotation, zoom or animation that another one left.
    void init();
    void cleanup();

    void framePacingFollowsFpsAndVsync_data();
    void framePacingFollowsFpsAndVsync();
    void paintingBeforeInitialisationDoesNothing();
    void fitWithoutDrawableCentresOnTheOrigin();
    void fitComputesTheDistanceFromTheNarrowerFieldOfView();
    void fitToADrawableOfNoPointsLooksAtTheOrigin_data();
    void fitToADrawableOfNoPointsLooksAtTheOrigin();
    void fitPlacesTheDrawableInTheFitArea_data();
    void fitPlacesTheDrawableInTheFitArea();
    void orthographicViewShowsTheFocusTimesOnePointThree_data();
    void orthographicViewShowsTheFocusTimesOnePointThree();
    void perspectiveViewScaleIsTheHeightAtTheFocus();
    void topViewLooksDownWithXRightAndYUp();
    void presetsAnimateTheShorterWay_data();
    void presetsAnimateTheShorterWay();
    void animationEndsAtTheTargetAndGesturesStopIt();
    void octantChangeTurnsTheView();

private:
    std::unique_ptr<QWidget> m_widget;
    std::unique_ptr<Renderer> m_renderer;
};

void TestCamera::init()
{
    m_widget = std::make_unique<QWidget>();
    // The expected values depend on this size: the height is the smaller side, the view centre is
    // pixel (400, 300), and 100 units over 600 pixels make 6 pixels per unit.
    m_widget->resize(800, 600);
    m_renderer = std::make_unique<Renderer>();
    m_renderer->setWidget(m_widget.get());
}

void TestCamera::cleanup()
{
    // The renderer goes first because it was given the widget as a plain pointer; the other order
    // would leave it alive for a moment with a widget that is gone.
    m_renderer.reset();
    m_widget.reset();
}

// The interval is 1000 / fps in whole milliseconds, so 60 gives 16 and 25 gives 40. With vertical
// sync it is 0, while the target rate is still taken over. An interval of -1 means that no timer
// was started, which is the state a rate of zero or less has to leave as it is.
void TestCamera::framePacingFollowsFpsAndVsync_data()
{
    QTest::addColumn<bool>("vsync");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("target");
    QTest::newRow("60 per second") << false << 60 << 16 << 60;
    QTest::newRow("25 per second") << false << 25 << 40 << 25;
    QTest::newRow("vertical sync") << true << 25 << 0 << 25;
    QTest::newRow("zero is ignored") << false << 0 << -1 << Renderer::defaultFps;
    QTest::newRow("negative is ignored") << false << -5 << -1 << Renderer::defaultFps;
}

void TestCamera::framePacingFollowsFpsAndVsync()
{
    QFETCH(bool, vsync);
    QFETCH(int, fps);
    QFETCH(int, interval);
    QFETCH(int, target);

    // No timer runs until the first setFps.
    QCOMPARE(m_renderer->frameInterval(), -1);
    QCOMPARE(m_renderer->targetFps(), 60);
    // The sync flag is set before the rate, so that setFps already knows it when it picks the
    // interval.
    m_renderer->setVsync(vsync);
    m_renderer->setFps(fps);
    QCOMPARE(m_renderer->frameInterval(), interval);
    QCOMPARE(m_renderer->targetFps(), target);
}

void TestCamera::paintingBeforeInitialisationDoesNothing()
{
    // There is no GL context here, so paintGL has to return before it makes a GL call or counts a
    // frame.
    m_renderer->paintGL();
    QVERIFY(!m_renderer->isInitialized());
    QCOMPARE(m_renderer->frameCount(), 0);
    QCOMPARE(m_renderer->verticesDrawn(), 0);
    QCOMPARE(m_renderer->frameRateInterval(), Renderer::defaultFrameRateInterval);
}

void TestCamera::fitWithoutDrawableCentresOnTheOrigin()
{
    // A fit to a box away from the origin and a running move give the second fit something to
    // undo; on a fresh renderer the checks below could pass without any reset.
    BoxDrawable box(BoundingBox(Vector3D(10, 10, 0), Vector3D(20, 30, 5)));
    m_renderer->fitTo(&box);
    m_renderer->setTopView();
    QVERIFY(m_renderer->isAnimating());

    m_renderer->fitTo(nullptr);
    QVERIFY(!m_renderer->isAnimating());
    QCOMPARE(m_renderer->centre(), Vector3D());
    QCOMPARE(m_renderer->distance(), 200.0);
    QCOMPARE(m_renderer->zoom(), 1.0);
    QCOMPARE(m_renderer->pan(), QPointF());
    QCOMPARE(m_renderer->focusBounds(), BoundingBox());
    QCOMPARE(m_renderer->focusLocalBounds(), BoundingBox());
}

void TestCamera::fitComputesTheDistanceFromTheNarrowerFieldOfView()
{
    BoxDrawable box(BoundingBox(Vector3D(0, 0, 0), Vector3D(100, 50, 0)));
    // The position tells the two kinds of bounds apart: the local ones stay 0..100 by 0..50, while
    // the world ones become -50..50 by 10..60, with their centre at (0, 35, 0).
    box.setPosition(Vector3D(-50, 10, 0));
    m_renderer->fitTo(&box);
    // r = |(100, 50, 0)| / 2 x 1.05 = 58.70; the field is limited to 2·atan(0.25).
    QVERIFY2(near(m_renderer->distance(), 58.6968 / 0.25, 0.01), qPrintable(QString::number(m_renderer->distance())));
    QCOMPARE(m_renderer->centre(), Vector3D(0, 35, 0));
    QCOMPARE(m_renderer->focusLocalBounds(), BoundingBox(Vector3D(0, 0, 0), Vector3D(100, 50, 0)));
    QCOMPARE(m_renderer->focusBounds(), BoundingBox(Vector3D(-50, 10, 0), Vector3D(50, 60, 0)));

    // A tall view: the horizontal field is the narrower one.
    m_widget->resize(300, 600);
    m_renderer->fitTo(&box);
    // Half the horizontal field has the tangent 0.25 x 300 / 600 = 0.125, half of the vertical
    // one, so the distance doubles from about 235 to about 470.
    const double a = 2 * std::atan(0.25 * 300 / 600);
    QVERIFY(near(m_renderer->distance(), 58.6968 / std::tan(a / 2), 0.01));
}

void TestCamera::fitToADrawableOfNoPointsLooksAtTheOrigin_data()
{
    QTest::addColumn<bool>("perspective");
    QTest::newRow("perspective") << true;
    QTest::newRow("orthographic") << false;
}

void TestCamera::fitToADrawableOfNoPointsLooksAtTheOrigin()
{
    // A program of nothing the parser can draw: its bounds are no numbers.
    QFETCH(bool, perspective);
    m_renderer->setPerspective(perspective);
    BoxDrawable nothing(BoundingBox::empty());
    m_renderer->fitTo(&nothing);
    // The fallback is the centre and distance that fitTo(nullptr) gives. If the empty box went
    // into the arithmetic, its values would spread to the matrices and the finite checks below
    // would fail.
    QCOMPARE(m_renderer->centre(), Vector3D());
    QCOMPARE(m_renderer->distance(), 200.0);
    const TMatrix toWindow = m_renderer->worldToWindow();
    const Vector3D origin = toWindow.mapPoint(Vector3D());
    QVERIFY(std::isfinite(origin[0]) && std::isfinite(origin[1]));
    QVERIFY(std::isfinite(m_renderer->viewScale()));
}

void TestCamera::fitPlacesTheDrawableInTheFitArea_data()
{
    QTest::addColumn<bool>("perspective");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("used"); // false: too small, the whole view is taken
    QTest::newRow("perspective, band between texts") << true << QRect(0, 150, 800, 300) << true;
    QTest::newRow("perspective, right of a column") << true << QRect(300, 100, 450, 400) << true;
    QTest::newRow("orthographic, lower right") << false << QRect(350, 250, 400, 300) << true;
    QTest::newRow("an area too small for a drawing") << true << QRect(600, 500, 100, 60) << false;
}

void TestCamera::fitPlacesTheDrawableInTheFitArea()
{
    QFETCH(bool, perspective);
    QFETCH(QRect, area);
    QFETCH(bool, used);
    m_renderer->setPerspective(perspective);
    // The callback receives the view size in pixels. It answers with the area for 800 x 600 only,
    // so a renderer that passes other numbers gets an empty rectangle instead.
    m_renderer->setFitArea([area](int width, int height) {
        return width == 800 && height == 600 ? area : QRect();
    });
    BoxDrawable box(BoundingBox(Vector3D(0, 0, 0), Vector3D(100, 50, 0)));
    m_renderer->fitTo(&box);
    // The top view, as the 3D view shows a program.
    m_renderer->setRotation({90.0, 0.0});
    m_renderer->updateView();
    const TMatrix toWindow = m_renderer->worldToWindow();
    QRectF drawn;
    for (const Vector3D &corner : {Vector3D(0, 0, 0), Vector3D(100, 0, 0), Vector3D(0, 50, 0), Vector3D(100, 50, 0)}) {
        // Qt leaves a rectangle without width and height out of a union, so each corner is given a
        // size of 0.01 pixel to make it count.
        const Vector3D at = toWindow.mapPoint(corner);
        drawn |= QRectF(at[0], at[1], 0.01, 0.01);
    }
    // The 100 x 60 area of the last row is not used, so that drawing is checked against the whole
    // view and its centre (400, 300).
    const QRectF within = used ? QRectF(area) : QRectF(0, 0, 800, 600);
    QVERIFY2(within.contains(drawn), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    // Centred in it, and as large as it allows.
    QVERIFY(std::abs(drawn.center().x() - within.center().x()) < 2.0);
    QVERIFY(std::abs(drawn.center().y() - within.center().y()) < 2.0);
    // A tiny drawing could also lie inside the area and be centred, so one of its sides has to
    // fill more than a third.
    QVERIFY(drawn.width() > within.width() / 3 || drawn.height() > within.height() / 3);
    QCOMPARE(m_renderer->zoom(), 1.0);
}

void TestCamera::orthographicViewShowsTheFocusTimesOnePointThree_data()
{
    QTest::addColumn<BoundingBox>("box");
    QTest::addColumn<double>("viewScale");
    // 800 x 600 pixels: the smaller dimension is the height.
    QTest::newRow("empty focus spans 100 units") << BoundingBox() << 100.0;
    // With the margin, 260 units go across 800 pixels, 0.325 per pixel, which makes 195 units over
    // the height of 600.
    QTest::newRow("wide box") << BoundingBox(Vector3D(0, 0, 0), Vector3D(200, 10, 0)) << 1.3 * 200 / 800 * 600;
    // Here the height is the limit: 1.3 x 200 = 260 units over the 600 pixels.
    QTest::newRow("tall box") << BoundingBox(Vector3D(0, 0, 0), Vector3D(10, 200, 0)) << 1.3 * 200;
}

void TestCamera::orthographicViewShowsTheFocusTimesOnePointThree()
{
    QFETCH(BoundingBox, box);
    QFETCH(double, viewScale);
    BoxDrawable drawable(box);
    m_renderer->fitTo(&drawable);
    QVERIFY2(near(m_renderer->viewScale(), viewScale, viewScale * 1e-4), qPrintable(QString::number(m_renderer->viewScale())));
    QCOMPARE(m_renderer->focusDepth(), 0.0);

    // Zoom shows less of the scene.
    QWheelEvent wheel(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event goes to the widget, not to the renderer, so this also checks that the renderer
    // gets the widget's input. One wheel notch of 120 zooms by 1.1, and 195 visible units become
    // about 177.
    QCoreApplication::sendEvent(m_widget.get(), &wheel);
    QVERIFY(near(m_renderer->viewScale(), viewScale / 1.1, viewScale * 1e-4));
}

void TestCamera::perspectiveViewScaleIsTheHeightAtTheFocus()
{
    BoxDrawable box(BoundingBox(Vector3D(0, 0, 0), Vector3D(100, 50, 0)));
    m_renderer->setPerspective(true);
    m_renderer->fitTo(&box);
    QVERIFY(m_renderer->isPerspective());
    // tan of half the vertical field is 0.25.
    const double expected = 2 * 0.25 * m_renderer->distance();
    // The box gives a distance of about 235, so some 117 units of height are visible at the focus.
    QVERIFY2(near(m_renderer->viewScale(), expected, expected * 1e-3), qPrintable(QString::number(m_renderer->viewScale())));
    // The focus centre is in the middle of the view.
    const QPointF centre = pixelOf(*m_renderer, Vector3D(50, 25, 0));
    QVERIFY(near(centre.x(), 400, 0.5) && near(centre.y(), 300, 0.5));
}

void TestCamera::topViewLooksDownWithXRightAndYUp()
{
    // Pitch 90 is drawn as 89.9, which keeps the up direction defined.
    m_renderer->fitTo(nullptr);
    QCOMPARE(m_renderer->rotation().pitch, 90.0);
    const QPointF origin = pixelOf(*m_renderer, Vector3D());
    const QPointF x = pixelOf(*m_renderer, Vector3D(10, 0, 0));
    const QPointF y = pixelOf(*m_renderer, Vector3D(0, 10, 0));
    QVERIFY(near(origin.x(), 400, 0.5) && near(origin.y(), 300, 0.5));
    // An empty focus shows 100 units over 600 pixels, so 10 units are 60 pixels. Window y grows
    // downwards, which is why the y difference below is taken the other way round.
    QVERIFY(near(x.x() - origin.x(), 60, 0.1) && near(x.y(), origin.y(), 0.1));
    QVERIFY(near(origin.y() - y.y(), 60, 0.1) && near(y.x(), origin.x(), 0.1));
}

void TestCamera::presetsAnimateTheShorterWay_data()
{
    QTest::addColumn<double>("yaw");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("targetYaw");

    // Target yaws are not reduced to 0..360, since the move runs straight from the start value to
    // the target: from 270, a target of 360 is a turn of 90 degrees, where 0 would be one of 270.
    QTest::newRow("top from 270") << 270.0 << "top" << 90.0 << 360.0;
    QTest::newRow("top from 100") << 100.0 << "top" << 90.0 << 0.0;
    QTest::newRow("front from 181") << 181.0 << "front" << 0.0 << 360.0;
    // Half a turn is equally far both ways. Here, and for left from 270, the lower target is
    // expected.
    QTest::newRow("front from 180") << 180.0 << "front" << 0.0 << 0.0;
    QTest::newRow("left from 300") << 300.0 << "left" << 0.0 << 450.0;
    QTest::newRow("left from 270") << 270.0 << "left" << 0.0 << 90.0;
    QTest::newRow("isometric from 200") << 200.0 << "isometric" << 45.0 << 405.0;
    QTest::newRow("isometric from 10") << 10.0 << "isometric" << 45.0 << 45.0;
}

void TestCamera::presetsAnimateTheShorterWay()
{
    QFETCH(double, yaw);
    QFETCH(QString, preset);
    QFETCH(double, pitch);
    QFETCH(double, targetYaw);

    // No preset has a pitch of 30, so a target pitch cannot be right merely by being left over
    // from the start.
    m_renderer->setRotation({30.0, yaw});
    if (preset == QLatin1String("top"))
        m_renderer->setTopView();
    else if (preset == QLatin1String("front"))
        m_renderer->setFrontView();
    else if (preset == QLatin1String("left"))
        m_renderer->setLeftView();
    else
        m_renderer->setIsometricView();
    QVERIFY(m_renderer->isAnimating());
    QCOMPARE(m_renderer->animationTarget().pitch, pitch);
    QCOMPARE(m_renderer->animationTarget().yaw, targetYaw);
    // Nothing moves before the first frame tick.
    QCOMPARE(m_renderer->rotation().yaw, yaw);
}

void TestCamera::animationEndsAtTheTargetAndGesturesStopIt()
{
    // The spy listens from before the first rotation, so the zero count below covers setRotation,
    // the preset and the animated move together.
    QSignalSpy rotated(m_renderer.get(), &Renderer::rotationChanged);
    m_renderer->setRotation({0.0, 300.0});
    m_renderer->setLeftView();
    // No frame rate measured yet: the move ends at the next tick.
    QCOMPARE(m_renderer->measuredFps(), 0);
    // This starts the timer, at 1000 / 1000 = 1 ms, and QTRY_VERIFY then runs the event loop so
    // that it can fire.
    m_renderer->setFps(1000);
    QTRY_VERIFY(!m_renderer->isAnimating());
    QCOMPARE(m_renderer->rotation().pitch, 0.0);
    QCOMPARE(m_renderer->rotation().yaw, 450.0);
    QCOMPARE(rotated.count(), 0);

    m_renderer->setTopView();
    // No event loop runs between the two calls, so the timer cannot end the move first. The call
    // stands for a rotation by the user, which stops the animation and, unlike the animation
    // itself, is reported by the signal.
    m_renderer->onRotationChanged();
    QVERIFY(!m_renderer->isAnimating());
    QCOMPARE(rotated.count(), 1);
}

void TestCamera::octantChangeTurnsTheView()
{
    testsupport::TestMainProvider provider;
    OctantView octant;
    provider.octantViewObject = &octant;
    // The fixture's renderer was made before this provider existed, so a new one is needed that
    // finds the octant while it is constructed. Being declared last, it is also destroyed before
    // the octant and the provider.
    Renderer renderer;
    QCOMPARE(renderer.octantView(), &octant);
    renderer.setWidget(m_widget.get());
    renderer.fitTo(nullptr);
    // Octant 0: scene y points up the screen in the top view.
    const auto up = [&]() {
        const Vector3D a = renderer.worldToWindow().mapPoint(Vector3D());
        const Vector3D b = renderer.worldToWindow().mapPoint(Vector3D(0, 10, 0));
        return a[1] - b[1];
    };
    QVERIFY(near(up(), 60, 0.1));
    // Octant 3 looks along scene y from above: y is the depth now.
    octant.setOctant(3);
    // The new octant has to show in worldToWindow without a further fit or updateView. The pitch
    // of 89.9 leaves about 60 x sin(0.1°) = 0.1 pixel of y, hence the wider tolerance.
    QVERIFY(near(up(), 0, 1.0));
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class would have no meta object to link with.
QCNC_TEST(TestCamera)
#include "TestCamera.moc"
