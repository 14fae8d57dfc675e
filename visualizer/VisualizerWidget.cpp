/*
 * Assembles the 3D view: a renderer that draws a scene and a text overlay into one of two kinds of
 * GL widget, with the view buttons floating over it. The drawing objects live in the Impl and are
 * made in its onInitDone, not in the constructor, so the public methods check for null before they
 * forward a call. Controller signals lead to update methods that read the current value back from
 * the status and hand the overlay a finished line; the send queue is polled by a timer instead.
 * Events of the active program and its executor drive the time estimate, the progress and the
 * automatic fit.
 */
#include "visualizer/VisualizerWidget.h"

#include "controller/ControllerAccessors.h"
#include "controller/Axes.h"
#include "controller/CncStatus.h"
#include "controller/IOState.h"
#include "controller/ISendQueue.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/ObjectHelpers.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"
#include "machine/IOverriding.h"
#include "program/AProgramData.h"
#include "program/EstimatedTimeUpdater.h"
#include "program/PlannerParser.h"
#include "program/ProgramData.h"
#include "settings/MainSettings.h"
#include "visualizer/GLWidgets.h"
#include "visualizer/MainScene.h"
#include "visualizer/OctantView.h"
#include "visualizer/ProgramDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerResources.h"
#include "widgets/WidgetUtils.h"

#include "ui_VisualizerWidget.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTimer>

using controller::config::ConfigKeys;

namespace {
// The view buttons' icons, set again on every settings change so that the
// colour inversion of a dark background starts from the original.
struct ButtonIcon
{
    // A pointer to a member, not to a button: the table is shared by all views, and applySettings
    // resolves each entry against its own form.
    QToolButton *Ui::VisualizerWidget::*button;
    const char *icon;
};
const ButtonIcon kButtonIcons[] = {
    {&Ui::VisualizerWidget::cmdFit, ":/images/fit.png"},
    {&Ui::VisualizerWidget::cmdFitModel, ":/images/fit-model.png"},
    {&Ui::VisualizerWidget::cmdIsometric, ":/images/cube.png"},
    {&Ui::VisualizerWidget::cmdFront, ":/images/cube-front.png"},
    {&Ui::VisualizerWidget::cmdLeft, ":/images/cube-left.png"},
    {&Ui::VisualizerWidget::cmdTop, ":/images/cube-top.png"},
    {&Ui::VisualizerWidget::cmdPerspective, ":/images/perspective.png"},
};

// A name that QColor cannot parse gives an invalid colour rather than an error.
QColor settingsColor(MainSettings *settings, const char *name)
{
    QColor color;
    color.setNamedColor(settings->color(QLatin1String(name)));
    return color;
}

// The GL back ends share no base that knows the context; these dispatch.
void makeContextCurrent(QWidget *widget, bool current)
{
    if (auto *w = qobject_cast<QOpenGLWidget *>(widget)) {
        // The context exists only after the GL widget has been initialized. A view destroyed
        // before that has no context to make current, and the call does nothing.
        if (!w->isValid())
            return;
        current ? w->makeCurrent() : w->doneCurrent();
    } else if (auto *w = qobject_cast<QGLWidget *>(widget)) {
        if (!w->isValid())
            return;
        current ? w->makeCurrent() : w->doneCurrent();
    }
}

// The casts name the project's own two widget classes, as setRenderer is not part of the Qt bases
// that makeContextCurrent casts to. A null widget fails both casts and is ignored, which the
// destructor relies on when no GL widget was made.
void setWidgetRenderer(QWidget *widget, ARenderer *renderer)
{
    if (auto *w = qobject_cast<OpenGLWidget *>(widget))
        w->setRenderer(renderer);
    else if (auto *w = qobject_cast<GLWidget *>(widget))
        w->setRenderer(renderer);
}

// The application's objects, or null where no application runs (the view
// then shows what it can without them).
MainSettings *currentSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

controller::CncStatus *currentStatus()
{
    return MainProvider::instance() ? appCncStatus() : nullptr;
}

controller::config::Config *currentConfig()
{
    return MainProvider::instance() ? appConfig() : nullptr;
}

// The active pin names with single blanks between them.
QString activeNames(const controller::IOState *state)
{
    return state ? controller::activeSignalsText(*state).simplified() : QString();
}

// "Inputs: X Y" style lines: empty when no pin is active.
QString pinsLine(const QString &format, const controller::IOState *state)
{
    const QString names = activeNames(state);
    return names.isEmpty() ? QString() : format.arg(names);
}
} // namespace

// A QObject so that it can be the context of the connections made here: they end with it. The view
// holds it in m_impl and the pointers to the drawing objects stay null until onInitDone runs.
class VisualizerWidget::VisualizerWidgetImpl : public QObject, public MainProviderInheritable
{
public:
    explicit VisualizerWidgetImpl(VisualizerWidget *owner)
        : ui(std::make_unique<Ui::VisualizerWidget>())
        , owner(owner)
    {
        // Only the interval is set here. The timer starts at the end of onInitDone, as
        // updateBuffer writes to the overlay without checking it.
        bufferTimer.setInterval(defaultBufferRefreshInterval);
        connect(&bufferTimer, &QTimer::timeout, this, [this]() { updateBuffer(); });
    }

    // Runs while the view's members are destroyed, before the QWidget base deletes the child
    // widgets, so the GL widget is still there to lend its context. If onInitDone never ran, all
    // pointers are null and each step does nothing.
    ~VisualizerWidgetImpl() override
    {
        // The executor may outlive the view: its signals must not reach the
        // overlay deleted below.
        delete executorTracker.data();
        // The drawables free their GL objects in the view's context.
        makeContextCurrent(glWidget, true);
        delete scene;
        delete overlay;
        // The widget lets go of the renderer before the renderer is deleted, otherwise it would
        // keep a dangling pointer for a later paint or resize.
        setWidgetRenderer(glWidget, nullptr);
        delete renderer;
        makeContextCurrent(glWidget, false);
    }

    void onInitDone() override;
    void createGLWidget(bool deprecated);
    void layoutButtons();
    void applySettings();

    void updateFeed();
    void updateSpindle();
    void updateInputs();
    void updateOutputs();
    void updateExtInputs();
    void updateExtOutputs();
    void updateAnalog();
    void updateTool();
    void updateBuffer();
    void refreshAfterConfigChange(const controller::config::Config::SPtr &difference);
    void paceTexts()
    {
        // Nine tenths of the timer's interval in whole milliseconds: a 300 ms timer gives 270 ms.
        // The value does not follow the timer by itself, so this must be called again after each
        // change of the interval.
        if (renderer)
            renderer->pacer().setTextInterval(bufferTimer.interval() * 9 / 10);
    }
    void followExecutor();
    // The view is fitted to the active program's drawing whenever it comes
    // with other bounds than the view was last fitted to, or for another
    // program: a program loaded, another one shown, an edit that moved its
    // extent. A drawing rebuilt with the same bounds (a settings change, a
    // thinner toolpath) keeps the camera the operator chose.
    void fitWhenDrawn();

    // The buttons that createGLWidget moves onto the GL widget and layoutButtons keeps free of
    // text. A new view button has to be added here as well as placed in layoutButtons.
    QList<QToolButton *> buttons() const
    {
        return {ui->cmdIsometric, ui->cmdTop, ui->cmdFront, ui->cmdLeft, ui->cmdFit, ui->cmdFitModel,
                ui->cmdPerspective};
    }

    // Holds only pointers to the form's widgets; the widgets themselves belong to the widget tree
    // of the view.
    std::unique_ptr<Ui::VisualizerWidget> ui;
    QWidget *glWidget = nullptr;
    VisualizerWidget *owner;
    Renderer *renderer = nullptr;
    MainScene *scene = nullptr;
    TextOverlay *overlay = nullptr;
    // Stays null when there is no data provider, so users of estimator() have to check it.
    EstimatedTimeUpdater *estimator = nullptr;
    QTimer bufferTimer;
    // Alive while the executor whose run the overlay shows is alive.
    QPointer<ObjectsTracker> executorTracker;
    // What the view was last fitted to.
    QPointer<ProgramWithData> fittedProgram;
    // The starting value does not hold back the first fit: fittedProgram is null then and differs
    // from the program being shown.
    BoundingBox fittedBounds = BoundingBox::empty();
};

// The order matters. The overlay takes the renderer, and createGLWidget lays out the buttons,
// which reports their area to the overlay, so renderer, scene and overlay come first. Signals
// bring only later changes, so the values in force now are read once after the connections are
// made.
void VisualizerWidget::VisualizerWidgetImpl::onInitDone()
{
    renderer = new Renderer(owner);
    scene = new MainScene(owner);
    overlay = new TextOverlay(renderer, owner);

    connect(renderer, &Renderer::resizedGL, this, [this]() { layoutButtons(); });
    connect(scene, &MainScene::focusChanged, renderer, &Renderer::fitTo);
    // A fit keeps the drawable clear of the texts and the buttons.
    renderer->setFitArea([this](int width, int height) {
        // The GL widget is made further down, so a fit asked for before then measures with the
        // view's own font.
        const QFontMetrics metrics(glWidget ? glWidget->font() : owner->font());
        return overlay->freeArea(metrics, width, height);
    });
    connect(scene, &MainScene::taskListIteration, this,
            [this](int iteration, int total) { overlay->setTaskListIteration(iteration, total); });
    connect(scene, &MainScene::activeProgramDrawableChanged, renderer, &Renderer::setFocusBounds);
    connect(scene, &MainScene::activeProgramDrawableChanged, this, [this]() { fitWhenDrawn(); });
    // The toolpaths keep to what this machine draws in time, from the first
    // program shown on.
    scene->programs()->setVertexBudget(renderer->vertexBudget());
    connect(renderer, &Renderer::vertexBudgetChanged, scene->programs(), &ProgramsDrawer::setVertexBudget);

    if (controller::CncDataProvider *provider = MainProvider::instance() ? appCncDataProvider() : nullptr) {
        // The feed and rapid overrides in force change the estimate; without
        // the machine control none applies.
        IOverriding *overriding = controlFunctions() ? controlFunctions()->overriding() : nullptr;
        estimator = new EstimatedTimeUpdater(provider, overriding ? overriding->feed() : nullptr,
                                             overriding ? overriding->rapid() : nullptr, this);
        connect(estimator, &EstimatedTimeUpdater::timeUpdated, this, [this](qlonglong milliseconds) {
            // A new estimate starts a new count: the elapsed time of the previous one is cleared
            // with it.
            overlay->setElapsed(0);
            overlay->setEstimate(milliseconds);
        });
        OctantView *octant = renderer->octantView();
        // The settings and the axis factors are read when a parser is set up, not now, so a
        // changed arc step reaches the next parser without registering this function again.
        estimator->setParserInitializer([octant](PlannerParser *parser) {
            ArcInterpolator &arcs = parser->arcInterpolator();
            if (MainSettings *s = appMainSettings()) {
                arcs.setStep(s->arcSegmentSize());
                arcs.setDegreeMode(s->arcDegreeMode.value());
            }
            arcs.setPlaneNormals(octant->axisFactors());
        });
    }
    // The estimate follows the program shown before the scene does: the
    // scene's programs drawer builds a newly shown program's toolpath within
    // the same change, and an estimate that follows the program's data by
    // then reads that build's parse instead of parsing the program again
    // after it.
    if (ActiveProgramHolder *holder = estimator ? activeProgramHolder() : nullptr) {
        // With no active program the estimator is given null, so it does not go on with the data
        // of the program shown before.
        const auto estimate = [this, holder]() {
            ProgramWithData *active = holder->activeProgram();
            estimator->setData(active ? active->programData() : nullptr);
        };
        // The signal reports only later changes; the direct call below covers a program that is
        // active already.
        connect(holder->events(), &ActiveProgramEvents::activeProgramChanged, this, estimate);
        estimate();
    }

    // Qt calls the slots of a signal in the order they were connected. This call has to stay below
    // the estimator's connection, so that whatever the scene connects from here on runs after it.
    handDownTo(scene);

    MainSettings *settings = currentSettings();
    // Without settings the choice falls on the deprecated widget, the same as when the setting is
    // on.
    createGLWidget(!settings || settings->useDeprecatedGLWidget.value());

    controller::CncStatus *status = currentStatus();
    if (status) {
        using controller::CncStatus;
        connect(status, &CncStatus::reportHandled, renderer, &Renderer::linkQuiet);
        connect(status, &CncStatus::feedRateChanged, this, [this]() { updateFeed(); });
        // The commanded and the measured speed share one overlay line; updateSpindle decides which
        // of them is shown, so both signals lead there.
        connect(status, &CncStatus::spindleSpeedChanged, this, [this]() { updateSpindle(); });
        connect(status, &CncStatus::realSpindleSpeedChanged, this, [this]() { updateSpindle(); });
        connect(status, &CncStatus::accessoryStateChanged, this, [this]() { updateOutputs(); });
        connect(status, &CncStatus::outputsChanged, this, [this]() { updateOutputs(); });
        connect(status, &CncStatus::inputsChanged, this, [this]() { updateInputs(); });
        connect(status, &CncStatus::extBoardInputsChanged, this, [this]() { updateExtInputs(); });
        connect(status, &CncStatus::extBoardOutputsChanged, this, [this]() { updateExtOutputs(); });
        connect(status, &CncStatus::adcValuesChanged, this, [this]() { updateAnalog(); });
        connect(status, &CncStatus::currentToolNumberChanged, this, [this]() { updateTool(); });
    }
    updateFeed();
    updateSpindle();
    updateOutputs();
    updateInputs();
    updateExtInputs();
    updateExtOutputs();
    updateAnalog();
    updateTool();

    // While a run streams, the frames leave the GUI thread to the link; while
    // a toolpath builds behind its progress dialog, they leave the cores to
    // the build (a software renderer draws on all of them). The frame after
    // either draws at once: it shows the new toolpath.
    IMainExecutor *executor = mainExecutor();
    // Either cause is enough: when a run ends while a toolpath still builds, the renderer stays in
    // streaming mode. Only the change from streaming to not streaming lets a frame through at
    // once, so a repeated call with nothing changed asks for no extra frame.
    const auto pace = [this, executor]() {
        const bool before = renderer->isStreaming();
        renderer->setStreaming((executor && executor->isRunning()) || scene->programs()->isBuilding());
        if (before && !renderer->isStreaming())
            renderer->pacer().allowFrame();
    };
    // Without an executor the pace follows the toolpath builds alone.
    if (executor) {
        connect(executor->events(), &MainExecutorEvents::executionStarted, this, pace);
        connect(executor->events(), &MainExecutorEvents::executionDone, this, pace);
    }
    connect(scene->programs(), &ProgramsDrawer::buildingChanged, this, pace);
    pace();
    if (ActiveProgramHolder *holder = activeProgramHolder()) {
        connect(holder->events(), &ActiveProgramEvents::mainExecutorChanged, this, [this]() { followExecutor(); });
    }

    if (controller::config::Config *config = currentConfig()) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) { refreshAfterConfigChange(difference); });
    }

    bufferTimer.start();
    paceTexts();
    // Fills the buffer line now instead of leaving it blank until the timer's first tick.
    updateBuffer();

    renderer->addDrawable(scene);
    renderer->addDrawable(overlay);

    scene->fitModel();
    renderer->setTopView();

    // An executor set before the connection above was made sends no signal any more, so it is
    // picked up here.
    followExecutor();
    if (ActiveProgramHolder *holder = activeProgramHolder())
        connect(holder->events(), &ActiveProgramEvents::activeProgramChanged, this, [this]() { fitWhenDrawn(); });
}

void VisualizerWidget::VisualizerWidgetImpl::fitWhenDrawn()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    ProgramDrawer *drawer = scene->programs()->activeDrawable();
    // During a switch of programs the drawable can still belong to the previous one. Fitting to it
    // would record the wrong bounds, so the call waits for a later signal.
    if (!drawer || !program || drawer->program() != program)
        return;
    const BoundingBox bounds = drawer->bounds();
    // Two programs of the same extent still get a fit each, as the program is compared too. Only
    // the last fit is remembered: going from one program to another and back fits the view both
    // times.
    if (program == fittedProgram && bounds == fittedBounds)
        return;
    // Recorded before the fit, so a call that comes back here while the scene is fitting finds
    // nothing left to do.
    fittedProgram = program;
    fittedBounds = bounds;
    scene->fitModel();
}

// Ties the overlay's elapsed time and progress to the active program's executor. Calling it again
// is harmless: while one executor is followed, later calls return early. Only a local shared
// pointer is held, so showing a run does not keep its executor alive.
void VisualizerWidget::VisualizerWidgetImpl::followExecutor()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    const ProgramExecutor::SPtr shared = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    // The run shown goes on until its executor is gone; an executor announced
    // meanwhile is not followed.
    if (!shared || executorTracker)
        return;
    ProgramExecutor *executor = shared.data();
    // The tracker is the context of all connections below. When it goes, they end together, and
    // the raw executor pointer in the lambdas is not used after the executor is gone.
    executorTracker = new ObjectsTracker({this, executor});
    QObject *context = executorTracker;
    // The program may go before its last executor does.
    const QPointer<ProgramWithData> guarded(program);
    const auto doneIndex = [guarded]() { return guarded ? guarded->doneCommandIndex() : -1; };
    const ProgramData *data = program->programData();
    // The index of the last line, counted from 0: 100 lines give 99, and a program without data
    // gives -1. It is taken once, when the following starts.
    const int lastLine = (data ? data->lineCount() : 0) - 1;

    const auto showElapsed = [this, executor]() { overlay->setElapsed(executor->workElapsedTime()); };
    ExecutableSignals *runEvents = executor->executableSignals();
    connect(runEvents, &ExecutableSignals::workElapsedTimeChanged, context, showElapsed);
    connect(runEvents, &ExecutableSignals::started, context, showElapsed);
    // A start sets the progress back to the program's own index, replacing the last line that a
    // previous successful run left on the overlay.
    connect(runEvents, &ExecutableSignals::started, context,
            [this, doneIndex]() { overlay->setProgressCurrent(doneIndex()); });
    // A successful end moves the progress to the last line, whatever index the last finished
    // command had.
    connect(runEvents, &ExecutableSignals::doneSuccessfully, context,
            [this, lastLine]() { overlay->setProgressCurrent(lastLine); });
    connect(program->events(), &ProgramExecutionStateEvents::doneCommandIndexChanged, context,
            [this, doneIndex](int index) {
                // A negative index means no command is done. It is skipped, so resetting the index
                // leaves the progress reached on the overlay until the next start.
                if (index >= 0)
                    overlay->setProgressCurrent(doneIndex());
            });

    overlay->setProgressTotal(lastLine);
    overlay->setProgressCurrent(doneIndex());
}

void VisualizerWidget::VisualizerWidgetImpl::createGLWidget(bool deprecated)
{
    if (deprecated) {
        auto *widget = new GLWidget(owner);
        widget->setRenderer(renderer);
        glWidget = widget;
    } else {
        auto *widget = new OpenGLWidget(owner);
        widget->setRenderer(renderer);
        glWidget = widget;
    }
    glWidget->setObjectName(QStringLiteral("glWidget"));
    renderer->setWidget(glWidget);
    ui->verticalLayout->addWidget(glWidget);
    // As children of the GL widget the buttons float over the drawing, and isOnGLWidget recognizes
    // them by that parent. Qt hides a widget when its parent changes, hence the show(); no layout
    // sizes them there, hence adjustSize().
    for (QToolButton *button : buttons()) {
        button->setParent(glWidget);
        button->adjustSize();
        button->show();
    }
    layoutButtons();
}

// Places the buttons in three rows from the top right corner: perspective, top and isometric;
// front and left; fit model and fit. It runs on each GL resize and on show, which may come before
// onInitDone, when there is no renderer to give a width.
void VisualizerWidget::VisualizerWidgetImpl::layoutButtons()
{
    if (!renderer)
        return;
    const int width = renderer->width();
    constexpr int spacing = 8;
    // For a width of 800 and buttons 24 wide, the right button starts at 800 - 24 - 8 = 768 and
    // its left neighbour at 768 - 24 - 8 = 736.
    const auto atRight = [&](QToolButton *button, int y) { button->move(width - button->width() - spacing, y); };
    const auto leftOf = [](QToolButton *button, QToolButton *of) {
        button->move(of->x() - button->width() - spacing, of->y());
    };
    // QRect::bottom() is the last row inside the button, top + height - 1. A button at 8 with a
    // height of 24 ends at 31, and the next row starts at 39.
    const auto below = [](QToolButton *of) { return of->geometry().bottom() + spacing; };

    // Each call reads the position of a button placed before it, so the anchor of a row or
    // neighbour has to be moved first.
    atRight(ui->cmdIsometric, spacing);
    leftOf(ui->cmdTop, ui->cmdIsometric);
    leftOf(ui->cmdPerspective, ui->cmdTop);
    atRight(ui->cmdLeft, below(ui->cmdIsometric));
    leftOf(ui->cmdFront, ui->cmdLeft);
    atRight(ui->cmdFit, below(ui->cmdLeft));
    leftOf(ui->cmdFitModel, ui->cmdFit);
    // No text of the overlay runs under them.
    QRect covered;
    // The union starts from a null rectangle, which Qt ignores, so the result is the bounding box
    // of the buttons and does not reach to the corner at 0, 0.
    for (QToolButton *button : buttons())
        covered |= button->geometry();
    overlay->setReservedArea(covered);
}

// Does nothing until onInitDone has made the renderer, so settings applied earlier have to be
// applied again afterwards.
void VisualizerWidget::VisualizerWidgetImpl::applySettings()
{
    MainSettings *settings = currentSettings();
    if (!settings || !renderer)
        return;
    // The frame rate last: it restarts the frame timer with the sync choice.
    renderer->setAntialiasing(settings->antialiasing.value());
    renderer->setMultisampling(settings->msaa.value());
    renderer->setDepthTest(settings->zBuffer.value());
    renderer->setVsync(settings->vsync.value());
    renderer->setFps(settings->fps.value());

    const QColor background = settingsColor(settings, "VisualizerBackground");
    renderer->setBackgroundColor(background);
    overlay->setTextColor(settingsColor(settings, "VisualizerText"));

    // For a grey, Qt reports a hue of -1, and fromHsv accepts it back, so grey backgrounds need no
    // special case.
    int hue = 0, saturation = 0, value = 0;
    background.getHsv(&hue, &saturation, &value);
    const bool dark = value < 128;
    // The buttons are set off from the background by brightness alone. A value of 30 gives 70 for
    // the fill and 110 for the emphasis; 255 gives 215 and 175. The limits, 127 + 80 = 207 and 128
    // - 80 = 48, stay within 0 to 255, so no clamping is needed; a larger step could break that.
    const int step = dark ? 40 : -40;
    const QColor fill = QColor::fromHsv(hue, saturation, value + step);
    const QColor emphasis = QColor::fromHsv(hue, saturation, value + 2 * step);
    // The normal border has the background's colour and so does not stand out; hovering over a
    // button or checking it brings out the emphasis colour.
    glWidget->setStyleSheet(QStringLiteral("QToolButton {border: 1px solid %1; background-color: %3} "
                                           "QToolButton:hover {border-color: %2} "
                                           "QToolButton:checked {border-color: %2}")
                                .arg(background.name(), emphasis.name(), fill.name()));

    for (const ButtonIcon &entry : kButtonIcons) {
        QToolButton *button = ui.get()->*entry.button;
        button->setIcon(QIcon(QLatin1String(entry.icon)));
        if (dark)
            invertButtonIcon(button);
    }

    scene->applySettings();
}

void VisualizerWidget::VisualizerWidgetImpl::updateFeed()
{
    controller::CncStatus *status = currentStatus();
    if (!status)
        return;
    // The unit shown when the axes are not available or the moving axis is not among them.
    QString units = QStringLiteral("mm");
    if (controller::Axes *axes = appAxes()) {
        if (controller::Axis *axis = axes->axis(status->movingAxis()))
            units = axis->units();
    }
    // Six significant digits without trailing zeros: 1500 is shown as 1500 and 0.5 as 0.5. The
    // explicit VisualizerWidget::tr keeps the text in the view's translation context, as the Impl
    // has no Q_OBJECT of its own.
    overlay->setFeedLine(VisualizerWidget::tr("Feed rate: %1 %2/min").arg(status->feedRate(), 0, 'g', 6).arg(units));
}

void VisualizerWidget::VisualizerWidgetImpl::updateSpindle()
{
    controller::CncStatus *status = currentStatus();
    controller::config::Config *config = currentConfig();
    if (!status || !config)
        return;
    // Before the board's configuration is read the tool is not known, and the
    // line stays empty rather than guess.
    const bool measured = config->intValueOr(ConfigKeys::SPINDLE_SYNC, 0) != 0;
    // The fallback of -1 stands for a tool mode not read yet. It takes neither branch below, so
    // the empty line replaces whatever was shown.
    const int mode = config->intValueOr(ConfigKeys::TOOL_MODE, -1);
    const QString speed = status->spindleSpeedText(measured);
    QString line;
    if (mode == controller::Tool::Laser)
        line = VisualizerWidget::tr("Laser: %1").arg(speed);
    else if (mode == controller::Tool::Milling || mode == controller::Tool::Lathe)
        line = VisualizerWidget::tr("Spindle: %1 rpm").arg(speed);
    overlay->setSpindleLine(line);
}

void VisualizerWidget::VisualizerWidgetImpl::updateInputs()
{
    controller::CncStatus *status = currentStatus();
    if (status)
        overlay->setInputsLine(pinsLine(VisualizerWidget::tr("Inputs: %1"), status->inputs()));
}

// Serves two signals, as the accessory state and the output pins share one line: each change of
// either builds the whole line again.
void VisualizerWidget::VisualizerWidgetImpl::updateOutputs()
{
    controller::CncStatus *status = currentStatus();
    if (!status)
        return;
    const QString names = activeNames(status->outputs());
    // The accessory letters (spindle, flood, mist) lead the output names;
    // one the outputs name already ("S" of a spindle output that is on) is
    // said once.
    const QStringList shown = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString accessories;
    // With the accessory state "SF" and the outputs "S Relay", S is dropped as a name already
    // shown and F is kept, which gives "Outputs: F Relay". The comparison is with whole names: an
    // output called "SF" hides neither letter. A letter repeated in the state is taken once.
    for (const QChar letter : status->accessoryState()) {
        if (!shown.contains(QString(letter)) && !accessories.contains(letter))
            accessories += letter;
    }
    // With no accessory letters the format leaves two blanks in a row, which simplified() reduces
    // to one. With neither letters nor names the line is empty, without a bare "Outputs:" label.
    overlay->setOutputsLine(names.isEmpty() && accessories.isEmpty()
                                ? QString()
                                : VisualizerWidget::tr("Outputs: %1 %2").arg(accessories, names).simplified());
}

void VisualizerWidget::VisualizerWidgetImpl::updateExtInputs()
{
    controller::CncStatus *status = currentStatus();
    if (status)
        overlay->setExtInputsLine(pinsLine(VisualizerWidget::tr("Ex.inputs: %1"), status->extBoardInputs()));
}

void VisualizerWidget::VisualizerWidgetImpl::updateExtOutputs()
{
    controller::CncStatus *status = currentStatus();
    if (status)
        overlay->setExtOutputsLine(pinsLine(VisualizerWidget::tr("Ex.outputs: %1"), status->extBoardOutputs()));
}

void VisualizerWidget::VisualizerWidgetImpl::updateAnalog()
{
    if (controller::CncStatus *status = currentStatus())
        overlay->setAnalogInputs(status->adcValues());
}

void VisualizerWidget::VisualizerWidgetImpl::updateTool()
{
    if (controller::CncStatus *status = currentStatus()) {
        const QPair<int, int> tool = status->currentTool();
        overlay->setToolPair(tool.first, tool.second);
    }
}

// Called by the timer, so the line can lag behind the queue by up to one interval. Without a queue
// the previous text stays.
void VisualizerWidget::VisualizerWidgetImpl::updateBuffer()
{
    controller::ISendQueue *queue = MainProvider::instance() ? appSendQueue() : nullptr;
    if (!queue)
        return;
    overlay->setBufferLine(VisualizerWidget::tr("Buffer: %1 / %2 / %3")
                               .arg(queue->bytesInFlight())
                               .arg(queue->sentCount())
                               .arg(queue->pendingCount()));
}

// The spindle line is rebuilt only when one of the two keys it reads has changed, and not at all
// for a null difference. The other lines are refreshed on every change, whatever it contains.
void VisualizerWidget::VisualizerWidgetImpl::refreshAfterConfigChange(const controller::config::Config::SPtr &difference)
{
    if (difference
        && (difference->contains(ConfigKeys::TOOL_MODE) || difference->contains(ConfigKeys::SPINDLE_SYNC)))
        updateSpindle();
    updateInputs();
    updateOutputs();
    updateExtInputs();
    updateExtOutputs();
    updateAnalog();
    updateTool();
}

QList<ui_binders::UIBinder *> settings_adapter::VisualizerWidget::getBinders(Ui::VisualizerWidget *form,
                                                                            MainSettings *settings)
{
    return {new ui_binders::Checked<QToolButton>(form->cmdPerspective, &settings->perspective)};
}

// The bases are constructed before m_impl, so the adapter gets a function that fetches the form
// later instead of a pointer to it. That function must not be called until m_impl has been made.
VisualizerWidget::VisualizerWidget(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::VisualizerWidget([this]() { return m_impl->ui.get(); })
    , Postable(this)
    , m_impl(std::make_unique<VisualizerWidgetImpl>(this))
{
    // Qt needs the resources of a static library registered explicitly. This comes before setupUi
    // so that images the form refers to can be found.
    initVisualizerResources();
    m_impl->ui->setupUi(this);
}

// Defaulted here and not in the class, because deleting the Impl through unique_ptr needs its full
// definition, which only this source file has.
VisualizerWidget::~VisualizerWidget() = default;

void VisualizerWidget::onInitDone()
{
    handDownTo(m_impl.get());
}

void VisualizerWidget::applySettings()
{
    m_impl->applySettings();
}

void VisualizerWidget::updateOverlayState(bool keyboardControlOn)
{
    if (!m_impl->overlay)
        return;
    controller::CncStatus *status = currentStatus();
    m_impl->overlay->setKeyboardControlOn(keyboardControlOn);
    // Keyboard control that is on is shown even without a valid status; when it is off, the line
    // appears only once the controller's status is valid.
    m_impl->overlay->setKeyboardLineShown(keyboardControlOn || (status && status->isValid()));
}

// A text set before the overlay exists is dropped, not kept for later.
void VisualizerWidget::setStatusText(const QString &text)
{
    if (m_impl->overlay)
        m_impl->overlay->setStatusText(text);
}

void VisualizerWidget::highlightUpToLine(int line)
{
    if (m_impl->scene)
        m_impl->scene->highlightUpToLine(line);
}

void VisualizerWidget::moveHighlight(int newLine, int oldLine)
{
    if (m_impl->scene)
        m_impl->scene->moveHighlight(newLine, oldLine);
}

// True only for direct children of the GL widget, such as the view buttons; the GL widget itself
// and anything nested deeper give false.
bool VisualizerWidget::isOnGLWidget(const QWidget *widget) const
{
    return widget && m_impl->glWidget && widget->parentWidget() == m_impl->glWidget;
}

Renderer *VisualizerWidget::renderer() const
{
    return m_impl->renderer;
}

MainScene *VisualizerWidget::scene() const
{
    return m_impl->scene;
}

TextOverlay *VisualizerWidget::overlay() const
{
    return m_impl->overlay;
}

EstimatedTimeUpdater *VisualizerWidget::estimator() const
{
    return m_impl->estimator;
}

QWidget *VisualizerWidget::glWidget() const
{
    return m_impl->glWidget;
}

// Before onInitDone this only stores the interval: paceTexts skips the missing renderer, and
// onInitDone calls it again. Later both the polling and the text pace change at once.
void VisualizerWidget::setBufferRefreshInterval(int ms)
{
    m_impl->bufferTimer.setInterval(ms);
    m_impl->paceTexts();
}

int VisualizerWidget::bufferRefreshInterval() const
{
    return m_impl->bufferTimer.interval();
}

// A show can come before onInitDone; the layout and the renderer check both cover that.
void VisualizerWidget::showEvent(QShowEvent *event)
{
    m_impl->layoutButtons();
    if (m_impl->renderer)
        m_impl->renderer->setUpdatesEnabled(true);
    QWidget::showEvent(event);
}

// A hidden view asks for no updates until showEvent turns them on again.
void VisualizerWidget::hideEvent(QHideEvent *event)
{
    if (m_impl->renderer)
        m_impl->renderer->setUpdatesEnabled(false);
    QWidget::hideEvent(event);
}

// The button handlers are connected by setupUi through their names, on_ followed by the object
// name and the signal. Renaming a button in the form or a handler here breaks the link without a
// compile error.
void VisualizerWidget::on_cmdFit_clicked()
{
    if (m_impl->scene)
        m_impl->scene->fit();
}

void VisualizerWidget::on_cmdFitModel_clicked()
{
    if (m_impl->scene)
        m_impl->scene->fitModel();
}

void VisualizerWidget::on_cmdTop_clicked()
{
    if (m_impl->renderer)
        m_impl->renderer->setTopView();
}

void VisualizerWidget::on_cmdFront_clicked()
{
    if (m_impl->renderer)
        m_impl->renderer->setFrontView();
}

void VisualizerWidget::on_cmdLeft_clicked()
{
    if (m_impl->renderer)
        m_impl->renderer->setLeftView();
}

void VisualizerWidget::on_cmdIsometric_clicked()
{
    if (m_impl->renderer)
        m_impl->renderer->setIsometricView();
}

// Unlike clicked, toggled also fires when code changes the button, so a perspective setting
// applied to the button reaches the renderer too.
void VisualizerWidget::on_cmdPerspective_toggled(bool checked)
{
    if (m_impl->renderer)
        m_impl->renderer->setPerspective(checked);
}
