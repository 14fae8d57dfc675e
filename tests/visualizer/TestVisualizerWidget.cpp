/*
 * Drives the visualizer widget as the main window does and reads the results from its renderer,
 * overlay, scene and buttons. Before each test a new provider, settings, controller and octant
 * view are made, and createView() builds a widget on top of them. The tests then change a setting
 * or a configuration key, click a button or feed a status line to the controller, and check what
 * the view made of it. Program runs are played by an executor switched by hand. Views are local to
 * their test, so they are destroyed before cleanup() frees the objects they work with.
 */
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "execution/IMainExecutor.h"
#include "settings/MainSettings.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/GLView.h"
#include "visualizer/GLWidgets.h"
#include "visualizer/MachineBoundsDrawer.h"
#include "visualizer/MainScene.h"
#include "visualizer/OctantView.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/FramePacer.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QTest>
#include <QToolButton>

#include <memory>

using controller::config::ConfigKeys;

namespace {
// Hands its (empty) services down, as the main view does.
class Owner : public MainProviderInheritable
{
public:
    Owner() = default;
    // Sets the executor alone and leaves the other four services null, so a view in these tests
    // has to work without them.
    explicit Owner(IMainExecutor *executor) { setServices(executor, nullptr, nullptr, nullptr, nullptr); }
};

// A main executor whose runs the test starts and ends by hand.
class ManualExecutor : public IMainExecutor
{
public:
    // The one state behind isRunning(), isProgramRunning() and canRunMacro(). Change it through
    // setRunning(), or listeners are not told.
    bool running = false;
    MainExecutorEvents eventsObject;

    bool canRunMacro() const override { return !running; }
    bool canToggleMacro() const override { return false; }
    void toggleMacro(int) override {}
    void runMacro(int) override {}
    void runMacro(const QString &) override {}
    void runMacro(const QUuid &) override {}
    void stopMacro() override {}
    bool isMacroRunning() const override { return false; }
    bool canTogglePause() const override { return false; }
    bool isRunning() const override { return running; }
    bool isProgramRunning() const override { return running; }
    bool isPaused() const override { return false; }
    // The commands do nothing: a view that calls them cannot start or end a run, so the state
    // changes only when the test says so.
    void start(Executable *) override {}
    void abortImmediately() override {}
    void stop(bool) override {}
    void togglePause() override {}
    bool canStart() const override { return false; }
    void startOrTogglePause() override {}
    void requestStart() override {}
    // The interface asks for a non-const pointer from a const method, where the member itself is
    // const; hence the cast.
    MainExecutorEvents *events() const override { return const_cast<MainExecutorEvents *>(&eventsObject); }

    // The flag changes before the signal goes out, so a slot that asks isRunning() already gets
    // the new answer. Both signals carry a null executable, so listeners must not count on one.
    void setRunning(bool on)
    {
        running = on;
        if (on)
            emit eventsObject.executionStarted(nullptr);
        else
            emit eventsObject.executionDone(nullptr);
    }
};

// The search goes through all levels of children, which it must, as the buttons are children of
// the GL widget and not of the view. Returns null when no button has that object name.
QToolButton *button(VisualizerWidget &view, const char *name)
{
    return view.findChild<QToolButton *>(QLatin1String(name));
}

// The mean brightness of an icon's opaque pixels.
int glyphBrightness(const QIcon &icon)
{
    const QImage image = icon.pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
    long sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Skips transparent pixels and the soft edges of the glyph, whose colour would blur
            // the mean.
            if (qAlpha(p) > 200) {
                sum += qGray(p);
                ++count;
            }
        }
    }
    // Integer mean from 0 to 255: greys of 200 and 101 sum to 301 over two pixels and give 150. An
    // icon without opaque pixels, or with no picture at all, gives -1 and no division by zero.
    return count ? int(sum / count) : -1;
}

// Object names of the floating buttons, as button() looks them up. A renamed button is no longer
// found, and the tests that go through this list fail on it.
const char *const kButtons[] = {"cmdIsometric", "cmdTop",    "cmdFront",      "cmdLeft",
                                "cmdFit",       "cmdFitModel", "cmdPerspective"};
} // namespace

// The 3D view as the main window shows it: its back end, its floating
// buttons, its settings and the overlay lines it keeps in step with the
// controller.
class TestVisualizerWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backEndFollowsTheSetting_data();
    void backEndFollowsTheSetting();
    void buttonsSitInTheTopRightCornerAndFollowTheWidth();
    void buttonStyleFollowsTheBackground_data();
    void buttonStyleFollowsTheBackground();
    void buttonsMoveTheCamera();
    void startsFittedAndTurnsToTheTopView();
    void overlayLinesFollowTheController();
    void spindleLineFollowsTheToolMode();
    void bufferLineIsRefreshedByItsTimer();
    void keyboardLineShowsWhenTheStateIsKnown();
    void softwareRendererStartsAtItsBudget();
    void framesGiveWayToARunAndToolpathsKeepToTheBudget();

private:
    void setBackground(const QString &colour);
    std::unique_ptr<VisualizerWidget> createView(IMainExecutor *executor = nullptr);

    // Points to the three objects below without owning them. init() fills it before a view is
    // created.
    std::unique_ptr<testsupport::TestMainProvider> m_provider;
    std::unique_ptr<MainSettings> m_settings;
    std::unique_ptr<controller::Controller> m_controller;
    std::unique_ptr<OctantView> m_octant;
};

void TestVisualizerWidget::initTestCase()
{
    // Done once before the first view exists, because a GL widget takes up the default format when
    // it is created.
    setDefaultGLFormat(0);
}

void TestVisualizerWidget::init()
{
    // New objects for each test, so settings and controller state changed by one test do not reach
    // the next.
    m_provider = std::make_unique<testsupport::TestMainProvider>();
    m_settings.reset(MainSettings::createDefault());
    m_controller = std::make_unique<controller::Controller>();
    m_octant = std::make_unique<OctantView>();
    m_provider->mainSettingsObject = m_settings.get();
    m_provider->controllerObject = m_controller.get();
    m_provider->octantViewObject = m_octant.get();
}

void TestVisualizerWidget::cleanup()
{
    // The provider goes last, so it still exists while the destructors of the other objects run.
    m_controller.reset();
    m_octant.reset();
    m_settings.reset();
    m_provider.reset();
}

void TestVisualizerWidget::setBackground(const QString &colour)
{
    // The colours are one map setting: it is copied, one entry is replaced and the whole map is
    // set again, which keeps the other colours. Call this before createView(), which applies the
    // settings.
    QMap<QString, QString> colours = m_settings->Colors.value();
    colours.insert(QStringLiteral("VisualizerBackground"), colour);
    m_settings->Colors.setValue(colours);
}

std::unique_ptr<VisualizerWidget> TestVisualizerWidget::createView(IMainExecutor *executor)
{
    // As the main window does: services, remembered states, settings.
    auto view = std::make_unique<VisualizerWidget>();
    // The services are handed down before setup(), so the view has its executor when it is set up.
    // The Owner is a temporary and is gone after this statement, but the executor has to outlive
    // the view.
    Owner(executor).handDownTo(view.get());
    view->setup(m_settings.get());
    view->loadAll();
    view->applySettings();
    return view;
}

void TestVisualizerWidget::backEndFollowsTheSetting_data()
{
    QTest::addColumn<bool>("deprecated");
    // The row names become part of the names of the saved pictures, so renaming a row renames its
    // picture.
    QTest::newRow("QGLWidget") << true;
    QTest::newRow("QOpenGLWidget") << false;
}

void TestVisualizerWidget::backEndFollowsTheSetting()
{
    QFETCH(bool, deprecated);
    // Set before the view is created, as the kind of GL widget is settled while createView() runs.
    // The two casts below then show that the widget is of the chosen class and not of the other.
    m_settings->useDeprecatedGLWidget.setValue(deprecated);
    // A view that is never shown makes no GL context.
    auto view = createView();
    QWidget *gl = view->glWidget();
    QVERIFY(gl);
    QCOMPARE(qobject_cast<GLWidget *>(gl) != nullptr, deprecated);
    QCOMPARE(qobject_cast<OpenGLWidget *>(gl) != nullptr, !deprecated);
    QVERIFY(!view->renderer()->isInitialized());
    for (const char *name : kButtons) {
        QToolButton *b = button(*view, name);
        QVERIFY2(b, name);
        QCOMPARE(b->parentWidget(), gl);
        QVERIFY(view->isOnGLWidget(b));
        QCOMPARE(b->property("class").toString(), QStringLiteral("btn-floating"));
    }
    // The GL widget does not count as lying on itself, and null is accepted and gives false.
    QVERIFY(!view->isOnGLWidget(gl));
    QVERIFY(!view->isOnGLWidget(nullptr));

    view->resize(600, 400);
    view->show();
    // The renderer is initialized with a GL context, which needs an exposed window; without this
    // wait the next check could come too early.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->renderer()->isInitialized());
    QVERIFY(view->renderer()->updatesEnabled());
    const QString tag = QLatin1String(QTest::currentDataTag());
    GLView::save(GLView::frameOf(view->glWidget()), QStringLiteral("visualizer-%1").arg(tag));
    // The floating buttons are widgets of their own; only this back end lets
    // the window be grabbed with its GL picture (which then hides the texts).
    if (!deprecated)
        GLView::save(view->grab().toImage(), QStringLiteral("visualizer-buttons"));
    // A hidden view must stop asking for frames, so hiding it turns the renderer's updates off
    // again.
    view->hide();
    QVERIFY(!view->renderer()->updatesEnabled());
}

void TestVisualizerWidget::buttonsSitInTheTopRightCornerAndFollowTheWidth()
{
    auto view = createView();
    view->resize(600, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // The first width checks the placing, the second that the buttons move along when the view is
    // resized.
    for (int width : {600, 720}) {
        view->resize(width, 400);
        // The GL widget gets its new width through the layout, so the test waits for it and then
        // lets pending events run before it reads positions.
        QTRY_COMPARE(view->glWidget()->width(), width);
        QCoreApplication::processEvents();
        QToolButton *iso = button(*view, "cmdIsometric");
        QToolButton *top = button(*view, "cmdTop");
        QToolButton *persp = button(*view, "cmdPerspective");
        QToolButton *left = button(*view, "cmdLeft");
        QToolButton *front = button(*view, "cmdFront");
        QToolButton *fit = button(*view, "cmdFit");
        QToolButton *fitModel = button(*view, "cmdFitModel");
        QVERIFY(iso->width() >= 30 && iso->height() >= 30);
        // Placed from the right edge with gaps of 8. With buttons 30 wide in a view of 600, the
        // first is at x = 600 - 30 - 8 = 562, the next at 524 and the third at 486.
        QCOMPARE(iso->pos(), QPoint(width - iso->width() - 8, 8));
        QCOMPARE(top->pos(), QPoint(iso->x() - top->width() - 8, 8));
        QCOMPARE(persp->pos(), QPoint(top->x() - persp->width() - 8, 8));
        // The row starts 8 below the last pixel line of the button above, which is y + height - 1.
        // For buttons 30 high that gives 8 + 30 - 1 + 8 = 45, and 82 for the third row.
        const int row2 = iso->y() + iso->height() - 1 + 8;
        QCOMPARE(left->pos(), QPoint(width - left->width() - 8, row2));
        QCOMPARE(front->pos(), QPoint(left->x() - front->width() - 8, row2));
        const int row3 = left->y() + left->height() - 1 + 8;
        QCOMPARE(fit->pos(), QPoint(width - fit->width() - 8, row3));
        QCOMPARE(fitModel->pos(), QPoint(fit->x() - fitModel->width() - 8, row3));
    }
}

void TestVisualizerWidget::buttonStyleFollowsTheBackground_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<int>("fillValue");
    QTest::addColumn<int>("borderValue");
    QTest::addColumn<bool>("lightGlyphs");
    // The greys are steps of 40 and 80 from the background, towards the middle of the range.
    // #646464 is 100, which gives 140 and 180; #c8c8c8 is 200, which gives 160 and 120.
    QTest::newRow("dark") << "#646464" << 140 << 180 << true;
    QTest::newRow("light") << "#c8c8c8" << 160 << 120 << false;
}

void TestVisualizerWidget::buttonStyleFollowsTheBackground()
{
    QFETCH(QString, background);
    QFETCH(int, fillValue);
    QFETCH(int, borderValue);
    QFETCH(bool, lightGlyphs);

    setBackground(background);
    auto view = createView();
    QCOMPARE(view->renderer()->backgroundColor(), QColor(background));
    // With no saturation the value is used for red, green and blue alike, so 140 becomes #8c8c8c.
    const QString fill = QColor::fromHsv(0, 0, fillValue).name();
    const QString border = QColor::fromHsv(0, 0, borderValue).name();
    // At rest the border has the colour of the background, so it shows only on a button that is
    // hovered or checked. The text is compared as a whole, so a changed space in the style sheet
    // fails here too.
    QCOMPARE(view->glWidget()->styleSheet(),
             QStringLiteral("QToolButton {border: 1px solid %1; background-color: %3} "
                            "QToolButton:hover {border-color: %2} QToolButton:checked {border-color: %2}")
                 .arg(background, border, fill));
    for (const char *name : kButtons) {
        const int brightness = glyphBrightness(button(*view, name)->icon());
        // The limits leave a wide gap between light and dark, so a glyph that was only partly
        // recoloured fails in both rows.
        QVERIFY2(lightGlyphs ? brightness > 200 : brightness < 60, qPrintable(QStringLiteral("%1: %2").arg(name).arg(brightness)));
    }
    // Applying again starts from the original icons: no double inversion.
    view->applySettings();
    QCOMPARE(glyphBrightness(button(*view, "cmdTop")->icon()) > 128, lightGlyphs);
}

void TestVisualizerWidget::buttonsMoveTheCamera()
{
    auto view = createView();
    Renderer *renderer = view->renderer();
    // The remembered projection is perspective; the choice is remembered
    // when the form's values are taken over.
    QVERIFY(button(*view, "cmdPerspective")->isChecked());
    QVERIFY(renderer->isPerspective());
    QTest::mouseClick(button(*view, "cmdPerspective"), Qt::LeftButton);
    QVERIFY(!renderer->isPerspective());
    QVERIFY(m_settings->perspective.value());
    view->saveAll();
    QVERIFY(!m_settings->perspective.value());
    // Built on the same settings object, so the projection saved by the first view reaches the
    // second.
    auto second = createView();
    QVERIFY(!second->renderer()->isPerspective());
    QVERIFY(!button(*second, "cmdPerspective")->isChecked());

    struct Preset
    {
        const char *button;
        double pitch;
        double yaw;
    };
    // A rotation unlike all the presets, so that the first click has a way to turn. After that,
    // each preset differs from the one before it.
    renderer->setRotation({30.0, 10.0});
    for (const Preset &p : {Preset{"cmdIsometric", 45, 45}, Preset{"cmdFront", 0, 0}, Preset{"cmdLeft", 0, 90},
                            Preset{"cmdTop", 90, 0}}) {
        QTest::mouseClick(button(*view, p.button), Qt::LeftButton);
        QVERIFY(renderer->isAnimating());
        // The target is compared and not the rotation, because the turn takes time and no frames
        // are awaited here.
        QCOMPARE(renderer->animationTarget().pitch, p.pitch);
        QCOMPARE(renderer->animationTarget().yaw, p.yaw);
    }
    // Fit: the machine's travel box; fit toolpath without a program: the origin.
    QTest::mouseClick(button(*view, "cmdFit"), Qt::LeftButton);
    // The click on the top view left a turn under way; fitting ends it and sets the camera at
    // once.
    QVERIFY(!renderer->isAnimating());
    QCOMPARE(renderer->centre(), view->scene()->machineBounds()->bounds().center());
    QCOMPARE(renderer->focusBounds(), view->scene()->machineBounds()->bounds());
    QTest::mouseClick(button(*view, "cmdFitModel"), Qt::LeftButton);
    QVERIFY(!renderer->isAnimating());
    // Without a toolpath there is no box to fit, so the camera falls back to a distance of 200
    // around the origin.
    QCOMPARE(renderer->distance(), 200.0);
    QCOMPARE(renderer->centre(), Vector3D());
}

void TestVisualizerWidget::startsFittedAndTurnsToTheTopView()
{
    auto view = createView();
    Renderer *renderer = view->renderer();
    QCOMPARE(renderer->distance(), 200.0);
    // The turn to the top view starts as part of creating the view, before it is ever shown.
    QVERIFY(renderer->isAnimating());
    QCOMPARE(renderer->animationTarget().pitch, 90.0);
    // The settings are in force: frame rate, sync and the rest.
    QCOMPARE(renderer->targetFps(), 60);
    // Whole milliseconds: 1000 / 60 is 16.67, cut to 16.
    QCOMPARE(renderer->frameInterval(), 16);
    QVERIFY(renderer->antialiasing() && renderer->multisampling() && renderer->depthTest());
    QCOMPARE(view->overlay()->textColor(), QColor(m_settings->color(QStringLiteral("VisualizerText"))));
    // The scene is drawn first, the overlay last.
    QCOMPARE(renderer->drawables().size(), 2);
    // Drawn last, the texts lie over the scene. The cast gives both sides the same pointer type,
    // which QCOMPARE needs.
    QCOMPARE(renderer->drawables().last(), static_cast<ADrawable *>(view->overlay()));
}

void TestVisualizerWidget::overlayLinesFollowTheController()
{
    auto view = createView();
    TextOverlay *overlay = view->overlay();
    // Status lines go by number: 0 the status text, 1 feed, 2 spindle, 3 inputs, 4 outputs, 5 and
    // 6 the extra inputs and outputs. Before the first report the input and output lines are
    // empty, while the feed line already shows zero.
    QCOMPARE(overlay->statusLine(3), QString());
    QCOMPARE(overlay->statusLine(4), QString());
    QCOMPARE(overlay->statusLine(1), QStringLiteral("Feed rate: 0 mm/min"));

    controller::CncStatus *status = m_controller->cncStatus();
    // The fourth position goes from 0 to 5 while X, Y and Z stay at 0. That makes A the axis that
    // moved and chooses the unit of the feed.
    status->handleResponseLine(QStringLiteral("<Idle|MPos:0,0,0,5|FS:1234.5,8000|Ov:100,100,100|A:SF|Pn:XP|Op:SF|"
                                              "Adc:1.5,3.3|T:3,1|"
                                              "Xi:I1|Xo:O2>"));
    // The feed in the units of the axis that moved: A turns, in degrees.
    QCOMPARE(overlay->statusLine(1), QStringLiteral("Feed rate: 1234.5 deg/min"));
    QCOMPARE(overlay->statusLine(3), QStringLiteral("Inputs: X P"));
    // The accessory letters lead the active output names, each said once.
    QCOMPARE(overlay->statusLine(4), QStringLiteral("Outputs: S F"));
    QCOMPARE(overlay->statusLine(5), QStringLiteral("Ex.inputs: I1"));
    QCOMPARE(overlay->statusLine(6), QStringLiteral("Ex.outputs: O2"));
    // The analog values are numbered from 1 in the order of the report.
    QCOMPARE(overlay->analogLines(), QStringList({QStringLiteral("AIN1: 1.5 V"), QStringLiteral("AIN2: 3.3 V")}));
    // The tool is read from the laid out texts, for a view of 600 by 400.
    const TextOverlay::Layout texts = overlay->layout(QFontMetrics(QFont()), 600, 400);
    QVERIFY(std::any_of(texts.texts.begin(), texts.texts.end(),
                        [](const TextOverlay::Text &t) { return t.text == QStringLiteral("Tool: 3, 1"); }));

    status->handleResponseLine(QStringLiteral("<Idle|MPos:0,0,0,5|FS:1234.5,8000|A:SF|Op:S>"));
    // S is named by both fields and F by the accessories alone, so F leads and S follows once as
    // an active output. Above, both letters were active outputs already, so nothing was put in
    // front.
    QCOMPARE(overlay->statusLine(4), QStringLiteral("Outputs: F S"));

    // No active input: an empty line, not "Inputs: ".
    status->handleResponseLine(QStringLiteral("<Idle|MPos:1,0,0,5|FS:10,8000|Ov:100,100,100>"));
    QCOMPARE(overlay->statusLine(1), QStringLiteral("Feed rate: 10 mm/min"));
    QCOMPARE(overlay->statusLine(3), QString());
    QCOMPARE(overlay->statusLine(4), QString());

    view->setStatusText(QStringLiteral("ok"));
    QCOMPARE(overlay->statusLine(0), QStringLiteral("ok"));
}

void TestVisualizerWidget::spindleLineFollowsTheToolMode()
{
    controller::config::Config *config = m_controller->config();
    // Both keys are set before the view is created, so its first spindle line is already made for
    // this mode.
    config->setValue(ConfigKeys::TOOL_MODE, 0);
    config->setValue(ConfigKeys::SPINDLE_SYNC, 0);
    auto view = createView();
    TextOverlay *overlay = view->overlay();
    QCOMPARE(overlay->statusLine(2), QStringLiteral("Spindle: 0 rpm"));
    // The FS field holds feed, set speed and measured speed. The third number, 11950, stays out of
    // the line until SPINDLE_SYNC is on.
    m_controller->cncStatus()->handleResponseLine(QStringLiteral("<Idle|FS:0,12000,11950>"));
    QCOMPARE(overlay->statusLine(2), QStringLiteral("Spindle: 12000 rpm"));
    config->setValue(ConfigKeys::TOOL_MODE, 1);
    // No new report comes in between: a changed configuration key alone rebuilds the line from the
    // last known speeds.
    QCOMPARE(overlay->statusLine(2), QStringLiteral("Laser: 12000"));
    // With the measured speed shown.
    config->setValue(ConfigKeys::SPINDLE_SYNC, 1);
    QCOMPARE(overlay->statusLine(2), QStringLiteral("Laser: 12000, 11950"));
    // A blade or a plasma torch has no speed to show.
    config->setValue(ConfigKeys::TOOL_MODE, 3);
    QCOMPARE(overlay->statusLine(2), QString());
}

void TestVisualizerWidget::bufferLineIsRefreshedByItsTimer()
{
    auto view = createView();
    QCOMPARE(view->bufferRefreshInterval(), 200);
    TextOverlay *overlay = view->overlay();
    QCOMPARE(overlay->bufferLine(), QStringLiteral("Buffer: 0 / 0 / 0"));
    view->setBufferRefreshInterval(1);
    // The timer cannot fire before the event loop runs, so this text stands until QTRY_COMPARE
    // waits. Only a refresh can then replace it.
    overlay->setBufferLine(QStringLiteral("stale"));
    QTRY_COMPARE(overlay->bufferLine(), QStringLiteral("Buffer: 0 / 0 / 0"));
}

void TestVisualizerWidget::keyboardLineShowsWhenTheStateIsKnown()
{
    auto view = createView();
    // Looks for the line in the finished layout, as a user would see it. An empty result means the
    // line is not drawn at all.
    const auto keyboardLine = [&]() -> QString {
        const TextOverlay::Layout texts = view->overlay()->layout(QFontMetrics(QFont()), 600, 400);
        for (const TextOverlay::Text &t : texts.texts) {
            if (t.text.startsWith(QStringLiteral("Keyboard")))
                return t.text;
        }
        return QString();
    };
    // Before any report, "off" hides the line. After a status report the same call shows it as
    // off, while "on" is shown in either case.
    view->updateOverlayState(false);
    QCOMPARE(keyboardLine(), QString());
    view->updateOverlayState(true);
    QCOMPARE(keyboardLine(), QStringLiteral("Keyboard control: on"));
    m_controller->cncStatus()->handleResponseLine(QStringLiteral("<Idle>"));
    view->updateOverlayState(false);
    QCOMPARE(keyboardLine(), QStringLiteral("Keyboard control: off"));
}

void TestVisualizerWidget::softwareRendererStartsAtItsBudget()
{
    // The last name contains LLVM but belongs to a hardware driver, so that word alone must not
    // count as software rendering.
    const std::pair<const char *, bool> names[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                                                   {"softpipe", true},
                                                   {"Software Rasterizer", true},
                                                   {"GDI Generic", true},
                                                   {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                                                   {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
                                                   {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6)", false}};
    for (const auto &name : names)
        QCOMPARE(Renderer::isSoftwareRenderer(QString::fromLatin1(name.first)), name.second);

    // Xvfb's GL is Mesa's software renderer: the view starts at what it
    // draws in time, and so do the toolpaths of the programs it shows.
    auto view = createView();
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    Renderer *renderer = view->renderer();
    // The renderer's name is known only with a GL context, so the budget can be checked no earlier
    // than this.
    QTRY_VERIFY(renderer->isInitialized());
    QCOMPARE(renderer->vertexBudget(), FramePacer::softwareVertexBudget);
    QCOMPARE(view->scene()->programs()->vertexBudget(), FramePacer::softwareVertexBudget);
}

void TestVisualizerWidget::framesGiveWayToARunAndToolpathsKeepToTheBudget()
{
    // Declared before the view and so destroyed after it; the view may use the executor as long as
    // it lives.
    ManualExecutor executor;
    auto view = createView(&executor);
    Renderer *renderer = view->renderer();
    // While a run streams, the frames keep to the smaller share of the GUI
    // thread; before and after it, to the larger.
    QVERIFY(!renderer->isStreaming());
    // The view learns of the run through the executor's signals, so the renderer has switched by
    // the time setRunning() returns.
    executor.setRunning(true);
    QVERIFY(renderer->isStreaming());
    executor.setRunning(false);
    QVERIFY(!renderer->isStreaming());

    // The programs' toolpaths keep to the renderer's vertex budget, from
    // the start and whenever the frames change it.
    ProgramsDrawer *programs = view->scene()->programs();
    QCOMPARE(programs->vertexBudget(), renderer->vertexBudget());
    // The signal is emitted by hand, without drawing frames. The number reaches the programs
    // through the connection, which is what this checks.
    emit renderer->vertexBudgetChanged(4096);
    QCOMPARE(programs->vertexBudget(), 4096);
}

QCNC_TEST(TestVisualizerWidget)
#include "TestVisualizerWidget.moc"
