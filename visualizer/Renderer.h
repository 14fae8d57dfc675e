#pragma once

#include <QRect>
#include <QRectF>

#include <functional>
#include <utility>

#include "core/Matrix.h"
#include "program/BoundingBox.h"
#include "visualizer/FramePacer.h"
#include "visualizer/ARenderer.h"
#include "visualizer/SubBufferPresenter.h"

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QOpenGLFunctions>
#include <QString>
#include <QVector>
#include <QTimer>

class ADrawable;
class OctantView;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QOpenGLTextureBlitter;
class QPainter;
class QWindow;

// Paints the tree of drawables into its GL widget: a GL pass that draws every
// root drawable with the one shader program, then a painter pass for texts.
// It owns the program, the projection and view matrices, the frame timer and
// the animated moves between view presets.
//
// The camera orbits a centre point with the pitch and yaw of the gestures; the
// view octant maps its y-up frame onto the machine's axes. In perspective the
// camera stands at a distance that a fit computes from the focused drawable's
// bounds (vertical field of view 2·atan(0.25), about 28 degrees); zoom scales
// the scene about the centre. In orthographic mode the focused bounds, times
// 1.3, fill the smaller viewport dimension.
//
// Repaints are paced by the frame timer: 1000 / fps ms, or 0 ms with vertical
// sync (the swap interval then paces), and only while updates are enabled
// (the view is visible), its window is on screen (not minimised, exposed)
// and the picture has changed since the last frame: a drawable changed
// (ADrawable::changed), the camera moved, a setting changed, a preset move
// goes on (requestFrame). A view whose picture stays costs nothing. Preset
// moves last 0.2 s, however many frames that takes.
//
// The texts over the view change far more often than the scene (the send
// buffer, the feed, the job time): a drawable whose painter pass alone
// changed (ADrawable::textChanged) gets a text frame, which puts back the
// GL picture of the last scene frame, kept in a texture, and paints the
// texts over it. Text frames draw no vertex and tell the frame pacer
// nothing of the scene's detail: the vertex budget follows the scene
// frames alone, which come of what the operator does (turns the view,
// loads or edits a program, runs it) and never of a text. Where the GL
// widget draws into a framebuffer object of its own (QOpenGLWidget) its
// frame is copied into the texture; on a window's own framebuffer
// (QGLWidget) the scene is drawn into a framebuffer object of the window's
// size and of the samples the default format asks for (the view's window
// itself has none, see GLWidget), resolved into the texture, and the
// texture drawn into the window, so that a scene frame and a text frame
// give the same picture.
// Where the driver cannot keep a frame, every frame draws the scene, and
// one that only a text asked for still leaves the detail alone.
//
// On QGLWidget, where the driver shows a part of the back buffer without a
// swap (GLX_MESA_copy_sub_buffer) and vertical sync is off, a text frame is
// shown that way, and the back buffer keeps the frame (a swap leaves it
// undefined): the next text frame puts the scene back and paints the texts
// again only where the changing texts lie now and lay in the last frame
// (ADrawable::textChangeArea), clipped there, and shows those boxes, with a
// margin, since everything in the back buffer is that frame. The first text
// frame after a scene frame (which swaps), a resize, or the view shown,
// hidden or exposed by the window system paints and shows the whole view.
// Everywhere else (QOpenGLWidget, vertical sync, no such call) every text
// frame paints the whole view. Either way the window shows what a whole
// frame shows.
//
// The view shares the GUI thread with the link to the controller, and the
// link comes first: a frame tick draws only when the frames so far have kept
// to their share of the thread's time (a small one while a program streams,
// when the text frames also keep to the pace of the fastest text),
// and frames that take longer than this machine can afford shrink the vertex
// budget that the scene's toolpaths are thinned to (FramePacer). A frame is
// timed from the start of paintGL() to its end, which with QGLWidget
// includes the buffer swap (where a software renderer rasterises); the
// pacing also counts the widget's whole repaint around it.
//
// A shader program that does not compile or link is reported as a critical
// "[opengl]" message with the compiler's log, and the view then only clears
// to its background: the drawables are not drawn without a program.
class Renderer : public QObject, protected QOpenGLFunctions, public ARenderer
{
    Q_OBJECT
public:
    static constexpr int defaultFps = 60;
    static constexpr int defaultFrameRateInterval = 1000;

    // Follows the application's view octant, or an own one (octant 0) when
    // the application has none. No GL object is made here.
    explicit Renderer(QObject *parent = nullptr);
    ~Renderer() override;

    // Appends a root drawable; not owned. Its changes ask for a frame.
    void addDrawable(ADrawable *drawable);
    // The picture is to change: the next frame tick draws.
    void requestFrame();
    // Only the texts of the painter pass are to change: the next frame tick
    // paints them over the scene kept from the last frame.
    void requestTextFrame();
    bool isTextFrameRequested() const { return m_textRequested; }
    // The last scene frame is kept for the text frames.
    bool isSceneKept() const { return m_sceneKept; }
    // The back buffer holds the last frame as painted, and the window shows
    // it: the next text frame may paint only where texts change.
    bool isFrameKept() const { return m_frameKept; }
    // One tick of the frame timer: a frame when the picture changed and the
    // pacing lets it, a step of a preset move.
    void frameTick();
    bool isFrameRequested() const { return m_frameRequested; }
    // The view's window is on screen: shown, not minimised, exposed.
    bool isOnScreen() const;
    const QList<ADrawable *> &drawables() const { return m_drawables; }

    // Settings.
    void setAntialiasing(bool on)
    {
        m_antialiasing = on;
        requestFrame();
    }
    void setMultisampling(bool on)
    {
        m_multisampling = on;
        requestFrame();
    }
    // Takes effect with the next setFps().
    void setVsync(bool on) { m_vsync = on; }
    void setDepthTest(bool on)
    {
        m_depthTest = on;
        requestFrame();
    }
    void setBackgroundColor(const QColor &color)
    {
        m_backgroundColor = color;
        requestFrame();
    }
    // Restarts the frame timer; 0 or less changes nothing.
    void setFps(int fps);
    // Shown again, the view draws what changed while it was hidden.
    void setUpdatesEnabled(bool enabled)
    {
        m_updatesEnabled = enabled;
        if (enabled)
            requestFrame();
    }
    // While a program streams the frames keep to a smaller share of the
    // GUI thread.
    void setStreaming(bool streaming) { m_pacer.setStreaming(streaming); }
    bool isStreaming() const { return m_pacer.isStreaming(); }
    // While a program streams: a status report has just been handled, and
    // the link is quiet until the next poll. A frame that is due is drawn
    // now, in that gap, rather than at a frame tick that may fall when the
    // poll is due; ticks draw only once no report has come for a while.
    void linkQuiet();
    static constexpr int quietFallbackMs = 250;
    FramePacer &pacer() { return m_pacer; }
    // Whether the GL renderer of that name draws on the processor.
    static bool isSoftwareRenderer(const QString &name);
    // The vertices the scene should keep to in a frame: from its first
    // frames on a software renderer, FramePacer::softwareVertexBudget unless
    // one was set before.
    int vertexBudget() const { return m_pacer.vertexBudget(); }
    bool antialiasing() const { return m_antialiasing; }
    bool multisampling() const { return m_multisampling; }
    bool vsync() const { return m_vsync; }
    bool depthTest() const { return m_depthTest; }
    QColor backgroundColor() const { return m_backgroundColor; }
    int targetFps() const { return m_targetFps; }
    bool updatesEnabled() const { return m_updatesEnabled; }
    // The frame timer's interval in ms, -1 while it is not running.
    int frameInterval() const { return m_frameTimer.isActive() ? m_frameInterval : -1; }

    // Statistics.
    const BoundingBox &focusBounds() const { return m_focusBounds; }
    const BoundingBox &focusLocalBounds() const { return m_focusLocalBounds; }
    int verticesDrawn() const { return m_verticesDrawn; }
    int measuredFps() const { return m_measuredFps; }
    int frameCount() const { return m_frameCounter; }
    // What the frames cost the GUI thread since the last reset.
    // frames are those that drew the scene; text frames only put the kept
    // scene back and painted the texts over it.
    struct FrameStatistics
    {
        int frames = 0;
        double totalMs = 0.0;
        double longestMs = 0.0;
        int textFrames = 0;
        double textMs = 0.0;
        // Text frames that painted only the texts' area.
        int partialTextFrames = 0;
    };
    const FrameStatistics &frameStatistics() const { return m_frameStatistics; }
    void resetFrameStatistics() { m_frameStatistics = FrameStatistics(); }
    // How often the measured rate is taken from the frame counter.
    void setFrameRateInterval(int ms);
    int frameRateInterval() const { return m_fpsTimer.interval(); }

    // Camera. fitTo() centres on the drawable's bounds and resets zoom and
    // pan; without a drawable it centres on the origin at distance 200.
    void fitTo(ADrawable *drawable);
    // The part of the view no text or button covers, asked at each fit for
    // the view's size: the fit places the drawable in it (smaller, and moved
    // there with the pan), so that no text lies over it. Where that part is
    // less than a sixth of the view, the whole view is used. None by default.
    using FitArea = std::function<QRect(int width, int height)>;
    void setFitArea(FitArea area) { m_fitArea = std::move(area); }
    // Takes the drawable's bounds as the focus without moving the camera.
    void setFocusBounds(ADrawable *drawable);
    void setPerspective(bool perspective);
    bool isPerspective() const { return m_perspective; }
    void setTopView();
    void setFrontView();
    void setLeftView();
    void setIsometricView();
    void updateProjection();
    void updateView();

    const TMatrix &projectionMatrix() const { return m_projectionMatrix; }
    const TMatrix &viewMatrix() const { return m_viewMatrix; }
    // Scene coordinates to widget pixels, y down.
    TMatrix worldToWindow() const;
    // The box of the focus bounds' corners as drawn now, in widget pixels;
    // empty when a corner maps to no point.
    QRectF drawnFocusBounds() const;
    double viewScale() const { return m_viewScale; }
    double focusDepth() const { return m_focusDepth; }
    double distance() const { return m_distance; }
    const Vector3D &centre() const { return m_centre; }
    bool isAnimating() const { return m_animating; }
    Rotation animationTarget() const { return m_animationTarget; }
    OctantView *octantView() const { return m_octant; }

    bool isInitialized() const { return m_initialized; }
    bool hasShaderProgram() const { return m_program != nullptr; }
    // The shader sources; the program's own resources unless changed, which
    // takes effect at the next initializeGL().
    void setShaderFiles(const QString &vertexFile, const QString &fragmentFile);

    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void repaintDone(double ms) override;

    void onZoomChanged() override;
    void onPanChanged() override;
    void onRotationChanged() override;

signals:
    void rotationChanged();
    void resizedGL();
    // The frames cost too much (or far less than they may): the scene's
    // toolpaths are to be thinned to this many vertices.
    void vertexBudgetChanged(int vertices);

protected:
    void timerEvent(QTimerEvent *event) override;
    // The view shown or hidden, its window exposed: what shows of it is no
    // longer known to be the last frame.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the frame asked for may start now, as the pacer has it.
    bool mayDrawAt(qint64 nowMs) const;
    bool buildShaderProgram();
    void logGLInformation();
    void glPass();
    void painterPass(QPainter &painter);
    // The size of the GL widget's framebuffer in device pixels.
    QSize framebufferSize() const;
    // The GL pass, its picture kept in a texture for the text frames; false
    // when the driver cannot keep it (the scene is drawn all the same).
    bool drawScene();
    bool dropAfterFailure();
    // The framebuffer objects a window's own framebuffer draws its scene
    // into, made for that size and samples; false when the driver has none.
    bool keepTargetsFor(const QSize &size, int samples);
    // Draws the kept scene into the widget's framebuffer, only into that
    // box of the view when one is given; false when the driver cannot.
    bool putBackScene(const QRect &only = QRect());
    bool makeBlitter();
    // Where the texts painted now differ from the last frame's, in the view.
    QRegion textChangeAreaNow(const QPainter &painter);
    // A few boxes that cover the area.
    static QVector<QRect> coveringBoxes(const QRegion &area);
    // Whether the back buffer still holds the last frame as painted, and
    // the window shows it.
    bool frameKept() const;
    // That area of the view in the framebuffer's pixels, origin at the
    // bottom left, whole pixels around it.
    QVector<QRect> framebufferRects(const QVector<QRect> &area) const;
    // A QGLWidget's text frames are shown without a swap: the frame stays
    // in the back buffer.
    bool presentsSubBuffer() const;
    void dropKeptScene();
    void startAnimation(double pitch, double yaw);
    void animationStep();
    void fitDistance();
    // Into the fit area: the scale the drawable is made smaller by and the
    // pan that centres it there.
    void fitIntoArea();
    // Nearer until the focus bounds as drawn fill the area, centred in it.
    void fillArea(const QRect &area);

    bool m_initialized = false;
    Rotation m_animationStart;
    Rotation m_animationTarget;
    Vector3D m_centre;
    BoundingBox m_focusBounds;
    BoundingBox m_focusLocalBounds;
    double m_distance = 100.0;
    FitArea m_fitArea;
    // How much smaller than the whole view the last fit made the drawable.
    double m_fitScale = 1.0;
    int m_frameCounter = 0;
    int m_measuredFps = 0;
    int m_targetFps = defaultFps;
    // Preset moves last this long.
    static constexpr int animationMs = 200;
    QElapsedTimer m_animationClock;
    // A frame is to be drawn; cleared as a frame starts. Changes made while
    // a frame is drawn are in that frame.
    bool m_frameRequested = true;
    bool m_textRequested = false;
    bool m_painting = false;
    // The last scene frame's GL picture, for the text frames.
    QOpenGLFramebufferObject *m_sceneCache = nullptr;
    // Where the scene is drawn on a window's own framebuffer, when that
    // has samples (resolved into the texture); otherwise into the texture.
    QOpenGLFramebufferObject *m_sceneTarget = nullptr;
    int m_keptSamples = 0;
    QOpenGLTextureBlitter *m_blitter = nullptr;
    bool m_sceneKept = false;
    // The back buffer holds the last frame as painted, and the window shows
    // it, at that size.
    bool m_frameKept = false;
    QSize m_keptFramebufferSize;
    SubBufferPresenter m_subBuffer;
    QPointer<QWindow> m_watchedWindow;
    // The driver failed to copy a frame: every frame draws the scene.
    bool m_keepFailed = false;
    int m_verticesDrawn = 0;
    bool m_antialiasing = false;
    bool m_multisampling = false;
    bool m_vsync = false;
    bool m_depthTest = false;
    bool m_perspective = false;
    bool m_animating = false;
    bool m_updatesEnabled = false;
    QBasicTimer m_frameTimer;
    int m_frameInterval = 0;
    QTimer m_fpsTimer;
    QList<ADrawable *> m_drawables;
    QOpenGLShaderProgram *m_program = nullptr;
    TMatrix m_projectionMatrix;
    TMatrix m_viewMatrix;
    double m_focusDepth = 0.0;
    double m_viewScale = 0.0;
    QColor m_backgroundColor;
    OctantView *m_octant = nullptr;
    QString m_vertexShaderFile;
    QString m_fragmentShaderFile;
    FrameStatistics m_frameStatistics;
    FramePacer m_pacer;
    QElapsedTimer m_clock;
    qint64 m_lastQuietMs = -1;
};

// The OpenGL format of every view: Qt's default with sample buffers on, 8
// samples and the swap interval (1 with vertical sync, else 0). Must run
// before the first GL widget is created.
void setDefaultGLFormat(int swapInterval);
