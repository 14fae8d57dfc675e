#include "visualizer/Renderer.h"

#include "core/MainProvider.h"
#include "visualizer/ADrawable.h"
#include "visualizer/GLWidgets.h"
#include "visualizer/OctantView.h"
#include "visualizer/ShaderDrawable.h"
#include "visualizer/VisualizerResources.h"

#include <QDebug>
#include <QEvent>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGLFormat>
#include <QGLWidget>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTextureBlitter>
#include <QPainter>
#include <QSurfaceFormat>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_LINE_SMOOTH
#define GL_LINE_SMOOTH 0x0B20
#endif
#ifndef GL_POINT_SMOOTH
#define GL_POINT_SMOOTH 0x0B10
#endif
#ifndef GL_LINE_SMOOTH_HINT
#define GL_LINE_SMOOTH_HINT 0x0C52
#endif
#ifndef GL_POINT_SMOOTH_HINT
#define GL_POINT_SMOOTH_HINT 0x0C51
#endif

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kNear = 2.0;
// The narrower field of view a fit uses: 2·atan(0.25).
constexpr double kMaxFieldAngle = 0.48995733;
// The smaller viewport dimension spans 100 units (76.92308 x 1.3) for an
// empty focus box in orthographic mode.
constexpr float kEmptyOrthoSize = 76.92308f;
// The pixels a text frame's copy to the window reaches past each box.
constexpr int kCopyMargin = 2;

TMatrix product(const TMatrix &a, const TMatrix &b)
{
    TMatrix result;
    multiplyMatrix4x4(result, a, b);
    return result;
}

TMatrix translation(const Vector3D &v)
{
    TMatrix m;
    m(0, 3) = v[0];
    m(1, 3) = v[1];
    m(2, 3) = v[2];
    return m;
}

TMatrix scaling(float x, float y, float z)
{
    TMatrix m;
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

// The rotation part of m applied to a direction.
Vector3D mapDirection(const TMatrix &m, const Vector3D &v)
{
    Vector3D r;
    for (int row = 0; row < 3; ++row)
        r[row] = m(row, 0) * v[0] + m(row, 1) * v[1] + m(row, 2) * v[2];
    return r;
}
} // namespace

Renderer::Renderer(QObject *parent)
    : QObject(parent)
    , m_vertexShaderFile(QStringLiteral(":/shaders/vshader.glsl"))
    , m_fragmentShaderFile(QStringLiteral(":/shaders/fshader.glsl"))
{
    initVisualizerResources();
    MainProvider *provider = MainProvider::instance();
    m_octant = provider ? provider->octantView() : nullptr;
    if (!m_octant)
        m_octant = new OctantView(this);
    connect(m_octant, &OctantView::changed, this, &Renderer::updateView);

    m_clock.start();
    m_fpsTimer.setSingleShot(true);
    m_fpsTimer.setInterval(defaultFrameRateInterval);
    connect(&m_fpsTimer, &QTimer::timeout, this, [this]() {
        m_measuredFps = m_frameCounter;
        m_frameCounter = 0;
        m_fpsTimer.start();
    });
    m_fpsTimer.start();
}

Renderer::~Renderer()
{
    m_frameTimer.stop();
    dropKeptScene();
    delete m_program;
}

void Renderer::addDrawable(ADrawable *drawable)
{
    m_drawables.append(drawable);
    connect(drawable, &QObject::destroyed, this, [this, drawable]() {
        m_drawables.removeOne(drawable);
        requestFrame();
    });
    connect(drawable, &ADrawable::changed, this, &Renderer::requestFrame);
    connect(drawable, &ADrawable::textChanged, this, &Renderer::requestTextFrame);
    requestFrame();
}

void Renderer::requestFrame()
{
    if (!m_painting)
        m_frameRequested = true;
}

void Renderer::requestTextFrame()
{
    if (!m_painting)
        m_textRequested = true;
}

bool Renderer::isOnScreen() const
{
    const QWidget *view = widget();
    if (!view)
        return true;
    const QWidget *top = view->window();
    if (!view->isVisible() || top->isMinimized())
        return false;
    const QWindow *handle = top->windowHandle();
    return !handle || handle->isExposed();
}

void Renderer::setFps(int fps)
{
    if (fps <= 0)
        return;
    m_targetFps = fps;
    m_frameTimer.stop();
    m_frameInterval = m_vsync ? 0 : 1000 / fps;
    m_frameTimer.start(m_frameInterval, Qt::PreciseTimer, this);
}

void Renderer::setFrameRateInterval(int ms)
{
    m_fpsTimer.start(ms);
}

void Renderer::setShaderFiles(const QString &vertexFile, const QString &fragmentFile)
{
    m_vertexShaderFile = vertexFile;
    m_fragmentShaderFile = fragmentFile;
}

void Renderer::initializeGL()
{
    // A new context: what was kept belonged to the old one.
    dropKeptScene();
    m_keepFailed = false;
    m_frameRequested = true;
    m_frameKept = false;
    initializeOpenGLFunctions();
    // A QGLWidget's text frames are shown without a swap where the driver
    // can; the view shown or hidden and its window's exposures then say
    // when what shows is unknown.
    m_subBuffer.attach(nullptr);
    if (qobject_cast<GLWidget *>(widget())) {
        m_subBuffer.attach(QOpenGLContext::currentContext());
        widget()->installEventFilter(this);
        QWindow *window = widget()->windowHandle();
        if (window != m_watchedWindow) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = window;
            if (window)
                window->installEventFilter(this);
        }
    }
    if (buildShaderProgram())
        qDebug() << "shader program created";
    m_initialized = true;
    logGLInformation();
    // A software renderer draws a small share of what a graphics card does
    // in time: the view starts at what it draws, so that the first program
    // shown builds its vertices once, at the budget its frames keep to.
    const char *name = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    // A budget set or changed before (by hand, or by the frames of an
    // earlier context) stays.
    if (isSoftwareRenderer(QString::fromLatin1(name ? name : "")) && m_pacer.isBudgetUntouched()) {
        m_pacer.setVertexBudget(FramePacer::softwareVertexBudget);
        emit vertexBudgetChanged(m_pacer.vertexBudget());
    }
}

bool Renderer::isSoftwareRenderer(const QString &name)
{
    // Mesa's rasterisers and Windows' own.
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"}) {
        if (name.contains(QLatin1String(software), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool Renderer::buildShaderProgram()
{
    delete m_program;
    m_program = new QOpenGLShaderProgram();
    struct Stage
    {
        QOpenGLShader::ShaderType type;
        const QString &file;
        const char *name;
    };
    const Stage stages[] = {{QOpenGLShader::Vertex, m_vertexShaderFile, "vertex"},
                            {QOpenGLShader::Fragment, m_fragmentShaderFile, "fragment"}};
    QString failure;
    for (const Stage &stage : stages) {
        if (!m_program->addShaderFromSourceFile(stage.type, stage.file)) {
            failure = QStringLiteral("the %1 shader %2 does not compile").arg(QLatin1String(stage.name), stage.file);
            break;
        }
    }
    if (failure.isEmpty() && !m_program->link())
        failure = QStringLiteral("the shaders do not link");
    if (failure.isEmpty())
        return true;
    // Drawing with a half-built program leaves the GL state undefined; the
    // view only clears to its background instead.
    qCritical().noquote() << QStringLiteral("[opengl] No shader program, the 3D view draws nothing: %1: %2")
                                 .arg(failure, m_program->log().trimmed());
    delete m_program;
    m_program = nullptr;
    return false;
}

void Renderer::logGLInformation()
{
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    qInfo().noquote() << "[opengl] Driver string:" << QString::fromLatin1(version ? version : "");
    qInfo().noquote() << "[opengl] Versions supported by platform:"
                      << QStringLiteral("0x%1").arg(int(QGLFormat::openGLVersionFlags()), 0, 16);
    const QGLFormat format = QGLFormat::defaultFormat();
    qInfo().noquote() << QStringLiteral("[opengl] Version: %1.%2").arg(format.majorVersion()).arg(format.minorVersion());
    qInfo().noquote() << QStringLiteral("[opengl] Profile: %1").arg(int(format.profile()));
    qInfo().noquote() << QStringLiteral("[opengl] Swap interval: %1").arg(format.swapInterval());
    qInfo().noquote() << QStringLiteral("[opengl] Samples: %1").arg(format.samples());
    qInfo().noquote() << QStringLiteral("[opengl] Sample buffers: %1")
                             .arg(format.sampleBuffers() ? QStringLiteral("true") : QStringLiteral("false"));
}

void Renderer::resizeGL(int width, int height)
{
    m_frameKept = false;
    glViewport(0, 0, width, height);
    updateProjection();
    emit resizedGL();
}

void Renderer::paintGL()
{
    if (!m_initialized || !paintDevice())
        return;
    QElapsedTimer clock;
    clock.start();
    // The scene stays as the last frame drew it: only the texts over it
    // are painted again (also for a repaint the window system asked for).
    // Only a text asked for this frame: whatever it costs, it says nothing
    // of the scene's detail.
    const bool textAsked = !m_frameRequested && !m_animating;
    bool textOnly = textAsked && m_sceneKept && m_sceneCache && m_sceneCache->size() == framebufferSize();
    m_frameRequested = false;
    m_textRequested = false;
    m_painting = true;
    ShaderDrawable::takeRegenerationMs();
    QPainter painter(paintDevice());
    // Outside the boxes of the texts that change the framebuffer already
    // shows what this frame would paint.
    QVector<QRect> boxes;
    if (textOnly && frameKept() && makeBlitter())
        boxes = coveringBoxes(textChangeAreaNow(painter));
    const bool partial = !boxes.isEmpty();
    painter.beginNativePainting();
    if (textOnly && !partial && !putBackScene()) {
        textOnly = false;
        m_keepFailed = true;
    }
    if (!textOnly)
        m_sceneKept = drawScene();
    painter.endNativePainting();
    if (partial) {
        // Box by box, so that where two overlap the texts are painted once
        // over the scene.
        for (const QRect &box : qAsConst(boxes)) {
            painter.beginNativePainting();
            putBackScene(box);
            painter.endNativePainting();
            // With the hint the painter pass paints with: the clip then
            // covers the box's pixels exactly.
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setClipRect(box);
            painterPass(painter);
        }
        painter.setClipping(false);
    } else {
        painterPass(painter);
    }
    ++m_frameCounter;
    // A text frame in a QGLWidget is shown without a swap where it can be:
    // the back buffer keeps it for the next one.
    auto *glWidget = qobject_cast<GLWidget *>(widget());
    const bool subBuffer = textOnly && glWidget && presentsSubBuffer();
    if (subBuffer)
        glWidget->setAutoBufferSwap(false);
    painter.end();
    if (subBuffer) {
        glWidget->setAutoBufferSwap(true);
        // The whole back buffer holds this frame, so a copy larger than the
        // boxes shows the same: a margin around each keeps a box whole where
        // a driver maps the window's rows onto the buffer's a row off.
        const QRect all(QPoint(0, 0), framebufferSize());
        for (const QRect &rect : framebufferRects(partial ? boxes : QVector<QRect>{QRect(0, 0, width(), height())}))
            m_subBuffer.present(rect.adjusted(-kCopyMargin, -kCopyMargin, kCopyMargin, kCopyMargin) & all);
    }
    QOpenGLContext *context = QOpenGLContext::currentContext();
    // What is copied into a window the window system does not show yet
    // (shown again, its exposure still to come) is lost.
    m_frameKept = context && subBuffer && isOnScreen() && (!m_watchedWindow || m_watchedWindow->isExposed());
    m_keptFramebufferSize = framebufferSize();
    m_painting = false;
    const double cost = double(clock.nsecsElapsed()) / 1e6;
    if (textOnly) {
        ++m_frameStatistics.textFrames;
        if (partial)
            ++m_frameStatistics.partialTextFrames;
        m_frameStatistics.textMs += cost;
        m_pacer.textFrameDone(cost, m_clock.elapsed());
        return;
    }
    ++m_frameStatistics.frames;
    m_frameStatistics.totalMs += cost;
    m_frameStatistics.longestMs = std::max(m_frameStatistics.longestMs, cost);
    if (textAsked) {
        m_pacer.textFrameDone(cost, m_clock.elapsed());
        return;
    }
    const double drawing = cost - ShaderDrawable::takeRegenerationMs();
    if (m_pacer.frameDone(cost, drawing, m_clock.elapsed(), m_verticesDrawn)) {
        qDebug().noquote() << QStringLiteral("[opengl] A frame of %1 vertices took %2 ms: the scene now keeps to "
                                             "%3 vertices")
                                  .arg(m_verticesDrawn)
                                  .arg(cost, 0, 'f', 1)
                                  .arg(m_pacer.vertexBudget());
        emit vertexBudgetChanged(m_pacer.vertexBudget());
    }
}

QVector<QRect> Renderer::coveringBoxes(const QRegion &area)
{
    // Each box is a painter pass of its own: boxes near each other are
    // one, where the box around both adds less than they cover.
    const auto size = [](const QRect &r) { return qint64(r.width()) * r.height(); };
    QVector<QRect> boxes(area.begin(), area.end());
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < boxes.size() && !merged; ++i) {
            for (int j = i + 1; j < boxes.size() && !merged; ++j) {
                const QRect both = boxes[i] | boxes[j];
                if (size(both) <= 2 * (size(boxes[i]) + size(boxes[j]))) {
                    boxes[i] = both;
                    boxes.remove(j);
                    merged = true;
                }
            }
        }
    }
    return boxes;
}

QRegion Renderer::textChangeAreaNow(const QPainter &painter)
{
    QRegion area;
    const QFontMetrics metrics = painter.fontMetrics();
    for (ADrawable *drawable : qAsConst(m_drawables))
        area += drawable->textChangeArea(metrics, width(), height());
    return area & QRect(0, 0, width(), height());
}

bool Renderer::frameKept() const
{
    return m_frameKept && framebufferSize() == m_keptFramebufferSize;
}

bool Renderer::presentsSubBuffer() const
{
    // With vertical sync the swap paces the frames: a copy would not wait.
    const QOpenGLContext *context = QOpenGLContext::currentContext();
    return m_subBuffer.isAvailable() && !m_vsync && context && context->format().swapInterval() <= 0;
}

QVector<QRect> Renderer::framebufferRects(const QVector<QRect> &area) const
{
    const QPaintDevice *device = paintDevice();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    const int framebufferHeight = framebufferSize().height();
    QVector<QRect> rects;
    for (const QRect &part : area) {
        const QRect rect = part & QRect(0, 0, width(), height());
        if (rect.isEmpty())
            continue;
        const QRect scaled = QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio)
                                 .toAlignedRect();
        rects.append(QRect(scaled.x(), framebufferHeight - scaled.y() - scaled.height(), scaled.width(), scaled.height()));
    }
    return rects;
}

bool Renderer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_watchedWindow && type == QEvent::Expose)
        || (watched == widget() && (type == QEvent::Hide || type == QEvent::Show)))
        m_frameKept = false;
    return QObject::eventFilter(watched, event);
}

QSize Renderer::framebufferSize() const
{
    const QPaintDevice *device = paintDevice();
    if (!device)
        return QSize();
    const qreal ratio = device->devicePixelRatioF();
    return QSize(qRound(device->width() * ratio), qRound(device->height() * ratio));
}

bool Renderer::drawScene()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    const QSize size = framebufferSize();
    if (m_keepFailed || !context || size.isEmpty() || !QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) {
        glPass();
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint own = context->defaultFramebufferObject();
    const QRect rect(QPoint(0, 0), size);
    if (own != 0) {
        // The widget draws into a framebuffer object of its own
        // (QOpenGLWidget): the scene goes there as always and is copied
        // into the texture, resolved when it is multisampled.
        if (!m_sceneCache || m_sceneCache->size() != size) {
            dropKeptScene();
            m_sceneCache = new QOpenGLFramebufferObject(size, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D);
            glBindFramebuffer(GL_FRAMEBUFFER, own);
        }
        if (!m_sceneCache->isValid()) {
            glBindFramebuffer(GL_FRAMEBUFFER, own);
            dropAfterFailure();
            glPass();
            return false;
        }
        glPass();
        QOpenGLFramebufferObject::blitFramebuffer(m_sceneCache, rect, nullptr, rect, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (glGetError() != GL_NO_ERROR)
            return dropAfterFailure();
        return true;
    }
    // The window's own framebuffer (QGLWidget), whose back buffer is not
    // read back the same way on every driver: the scene is drawn into a
    // framebuffer object of the window's size and of the samples the
    // default format asks for (the window may have fewer), resolved into
    // the texture, and the texture drawn into the window, as a text frame
    // draws it.
    const QGLFormat asked = QGLFormat::defaultFormat();
    const int samples = std::max(context->format().samples(), asked.sampleBuffers() ? asked.samples() : 0);
    if (!keepTargetsFor(size, samples)) {
        QOpenGLFramebufferObject::bindDefault();
        dropAfterFailure();
        glPass();
        return false;
    }
    QOpenGLFramebufferObject *target = m_sceneTarget ? m_sceneTarget : m_sceneCache;
    target->bind();
    glPass();
    if (m_sceneTarget)
        QOpenGLFramebufferObject::blitFramebuffer(m_sceneCache, rect, m_sceneTarget, rect, GL_COLOR_BUFFER_BIT,
                                                  GL_NEAREST);
    QOpenGLFramebufferObject::bindDefault();
    if (glGetError() != GL_NO_ERROR || !putBackScene()) {
        dropAfterFailure();
        glPass();
        return false;
    }
    return true;
}

bool Renderer::keepTargetsFor(const QSize &size, int samples)
{
    samples = std::max(samples, 0);
    if (m_sceneCache && m_sceneCache->size() == size && m_keptSamples == samples)
        return m_sceneCache->isValid() && (!m_sceneTarget || m_sceneTarget->isValid());
    dropKeptScene();
    m_keptSamples = samples;
    // Without samples the scene is drawn into the texture itself.
    QOpenGLFramebufferObjectFormat cache;
    cache.setTextureTarget(GL_TEXTURE_2D);
    cache.setAttachment(samples > 0 ? QOpenGLFramebufferObject::NoAttachment
                                    : QOpenGLFramebufferObject::CombinedDepthStencil);
    m_sceneCache = new QOpenGLFramebufferObject(size, cache);
    if (samples > 0) {
        QOpenGLFramebufferObjectFormat target;
        target.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        target.setSamples(samples);
        m_sceneTarget = new QOpenGLFramebufferObject(size, target);
    }
    QOpenGLFramebufferObject::bindDefault();
    return m_sceneCache->isValid() && (!m_sceneTarget || m_sceneTarget->isValid());
}

bool Renderer::dropAfterFailure()
{
    qDebug().noquote() << "[opengl] The view's frame cannot be kept: every frame draws the scene.";
    m_keepFailed = true;
    dropKeptScene();
    return false;
}

bool Renderer::makeBlitter()
{
    if (!m_blitter) {
        m_blitter = new QOpenGLTextureBlitter;
        if (!m_blitter->create()) {
            delete m_blitter;
            m_blitter = nullptr;
            return false;
        }
    }
    return true;
}

bool Renderer::putBackScene(const QRect &only)
{
    if (!makeBlitter())
        return false;
    const QSize size = framebufferSize();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, size.width(), size.height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const QRect rect(QPoint(0, 0), size);
    const QMatrix4x4 transform = QOpenGLTextureBlitter::targetTransform(QRectF(rect), rect);
    m_blitter->bind();
    if (only.isEmpty()) {
        m_blitter->blit(m_sceneCache->texture(), transform, QOpenGLTextureBlitter::OriginBottomLeft);
    } else {
        glEnable(GL_SCISSOR_TEST);
        for (const QRect &part : framebufferRects({only})) {
            glScissor(part.x(), part.y(), part.width(), part.height());
            m_blitter->blit(m_sceneCache->texture(), transform, QOpenGLTextureBlitter::OriginBottomLeft);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    m_blitter->release();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return true;
}

void Renderer::dropKeptScene()
{
    // GL objects go with their context current, which the view makes so
    // before it deletes the renderer.
    delete m_sceneCache;
    m_sceneCache = nullptr;
    delete m_sceneTarget;
    m_sceneTarget = nullptr;
    delete m_blitter;
    m_blitter = nullptr;
    m_sceneKept = false;
}

void Renderer::repaintDone(double ms)
{
    m_pacer.repaintDone(ms, m_clock.elapsed());
}

void Renderer::glPass()
{
    m_verticesDrawn = 0;
    glClearColor(GLfloat(m_backgroundColor.redF()), GLfloat(m_backgroundColor.greenF()),
                 GLfloat(m_backgroundColor.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_PROGRAM_POINT_SIZE);
    if (m_antialiasing) {
        if (m_multisampling) {
            glEnable(GL_MULTISAMPLE);
        } else {
            glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
            glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_POINT_SMOOTH);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
        }
    }
    if (m_depthTest)
        glEnable(GL_DEPTH_TEST);
    if (m_program) {
        m_program->bind();
        glUniformMatrix4fv(m_program->uniformLocation("p_matrix"), 1, GL_FALSE, m_projectionMatrix.data());
        glUniformMatrix4fv(m_program->uniformLocation("v_matrix"), 1, GL_FALSE, m_viewMatrix.data());
        for (ADrawable *drawable : qAsConst(m_drawables))
            m_verticesDrawn += drawable->draw(m_program, m_viewScale);
        m_program->release();
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

TMatrix Renderer::worldToWindow() const
{
    const TMatrix window = product(scaling(float(width() / 2), -float(height() / 2), 1.0f),
                                   translation(Vector3D(1.0f, -1.0f, 0.0f)));
    return product(product(window, m_projectionMatrix), m_viewMatrix);
}

void Renderer::painterPass(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const TMatrix matrix = worldToWindow();
    const double pixelsPerUnit = height() / m_viewScale;
    for (ADrawable *drawable : qAsConst(m_drawables))
        drawable->paint(&painter, matrix, pixelsPerUnit);
}

void Renderer::updateProjection()
{
    requestFrame();
    const int w = width();
    const int h = height();
    // A widget without area (collapsed, not yet laid out) keeps the last
    // projection rather than one of infinities.
    if (w <= 0 || h <= 0)
        return;
    const double panX = pan().x();
    const double panY = pan().y();
    const double zoom = this->zoom();
    m_projectionMatrix.setToIdentity();
    if (m_perspective) {
        const double aspect = double(w) / h;
        const double far = m_distance * 10.0;
        m_projectionMatrix.frustum(float(aspect * (panX - 0.5)), float(aspect * (panX + 0.5)), float(panY - 0.5),
                                   float(panY + 0.5), float(kNear), float(far));
        double z = (double(m_focusBounds.min()[2]) + double(m_focusBounds.max()[2])) / 2.0;
        if (!std::isfinite(z))
            z = 0.0;
        m_focusDepth = ((1.0 / (m_distance + z * zoom) - 1.0 / kNear) / (1.0 / far - 1.0 / kNear)) * 2.0 - 1.0;
    } else {
        Vector3D size = m_focusBounds.size();
        // No extent, or bounds that are no numbers: the empty view's size.
        if (!(size.length() > 1e-5f))
            size = Vector3D(kEmptyOrthoSize, kEmptyOrthoSize, 0.0f);
        const double k = 1.3 * m_fitScale * std::max(double(size[1]) / h, double(size[0]) / w);
        const double depth = std::max(double(size.length()), 1000.0);
        const int w2 = w / 2;
        const int h2 = h / 2;
        m_projectionMatrix.ortho(float(k * (-w2 + panX * w) / zoom), float(k * (w2 + panX * w) / zoom),
                                 float(k * (-h2 + panY * h) / zoom), float(k * (h2 + panY * h) / zoom), float(-depth),
                                 float(depth));
        m_focusDepth = 0.0;
    }
}

void Renderer::updateView()
{
    requestFrame();
    const Rotation r = rotation();
    const double pitch = std::clamp(r.pitch, -89.9, 89.9) * kPi / 180.0;
    const double yaw = r.yaw * kPi / 180.0;
    Vector3D offset(float(std::sin(yaw) * std::cos(pitch)), float(std::sin(pitch)), float(std::cos(yaw) * std::cos(pitch)));
    if (m_perspective)
        offset *= float(m_distance);

    const TMatrix &octant = m_octant->matrix();
    const Vector3D eye = m_centre + mapDirection(octant, offset);
    Vector3D up = mapDirection(octant, Vector3D(0.0f, 1.0f, 0.0f));
    if (up.length() > 0.0f)
        up = up.normalized();

    m_viewMatrix.setToIdentity();
    m_viewMatrix.lookAt(eye, m_centre, up);
    if (m_perspective) {
        const float z = float(zoom());
        m_viewMatrix = product(product(product(m_viewMatrix, translation(m_centre)), scaling(z, z, z)),
                               translation(-m_centre));
    }

    TMatrix inverse;
    invertMatrix4x4(product(m_projectionMatrix, m_viewMatrix), inverse);
    const Vector3D a = inverse.mapPoint(Vector3D(0.0f, 0.0f, float(m_focusDepth)));
    const Vector3D b = inverse.mapPoint(Vector3D(0.0f, 1.0f, float(m_focusDepth)));
    m_viewScale = 2.0 * double((a - b).length());
}

void Renderer::fitTo(ADrawable *drawable)
{
    m_animating = false;
    if (drawable) {
        setFocusBounds(drawable);
        fitDistance();
        m_centre = m_focusBounds.center();
        // A drawable of no points (a program of nothing but refused words)
        // has bounds that are no numbers: the camera looks at the origin then.
        for (int axis = 0; axis < 3; ++axis) {
            if (!std::isfinite(m_centre[axis]))
                m_centre[axis] = 0.0f;
        }
    } else {
        m_centre = Vector3D();
        m_distance = 200.0;
        m_focusBounds.clear();
        m_focusLocalBounds.clear();
    }
    resetZoomAndPan();
    fitIntoArea();
    updateProjection();
    updateView();
}

void Renderer::fitIntoArea()
{
    m_fitScale = 1.0;
    const int w = width();
    const int h = height();
    if (!m_fitArea || w <= 0 || h <= 0)
        return;
    QRect area = m_fitArea(w, h).intersected(QRect(0, 0, w, h));
    // Too little room between the texts: the drawing takes the whole view,
    // under them, rather than a corner of it.
    if (area.isEmpty() || 6 * qint64(area.width()) * area.height() < qint64(w) * h)
        area = QRect(0, 0, w, h);
    // The drawing filled the smaller side of the view; it fills the smaller
    // side of the area now.
    m_fitScale = double(std::min(w, h)) / std::min(area.width(), area.height());
    if (m_perspective)
        m_distance *= m_fitScale;
    // A pan of x moves the picture left by x widths, of y down by y heights.
    const QPointF offset = QRectF(area).center() - QRectF(0, 0, w, h).center();
    setPan(QPointF(-offset.x() / w, offset.y() / h));
    fillArea(area);
}

QRectF Renderer::drawnFocusBounds() const
{
    const TMatrix toWindow = worldToWindow();
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3D point((corner & 1) ? m_focusBounds.max()[0] : m_focusBounds.min()[0],
                             (corner & 2) ? m_focusBounds.max()[1] : m_focusBounds.min()[1],
                             (corner & 4) ? m_focusBounds.max()[2] : m_focusBounds.min()[2]);
        const Vector3D pixel = toWindow.mapPoint(point);
        const double x = pixel[0];
        const double y = pixel[1];
        if (!std::isfinite(x) || !std::isfinite(y))
            return QRectF();
        left = corner == 0 ? x : std::min(left, x);
        right = corner == 0 ? x : std::max(right, x);
        top = corner == 0 ? y : std::min(top, y);
        bottom = corner == 0 ? y : std::max(bottom, y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void Renderer::fillArea(const QRect &area)
{
    // The sphere around the box that the fit frames is larger than the box
    // as the camera sees it (a part seen from above its corner fills half
    // of it): the camera comes nearer until the box itself fills the area,
    // a few times over, as a perspective's picture grows a little unevenly.
    const int w = width();
    const int h = height();
    const double radius = double(m_focusBounds.size().length()) / 2.0;
    if (!(radius > 0.0) || !std::isfinite(radius))
        return;
    constexpr double filled = 0.9;
    for (int step = 0; step < 6; ++step) {
        updateProjection();
        updateView();
        const QRectF drawn = drawnFocusBounds();
        if (!(drawn.width() >= 1.0 || drawn.height() >= 1.0))
            return;
        const double fill = std::max(drawn.width() / area.width(), drawn.height() / area.height());
        const QPointF offset = QRectF(area).center() - drawn.center();
        if (std::abs(fill - filled) < 0.02 && std::abs(offset.x()) < 1.0 && std::abs(offset.y()) < 1.0)
            return;
        const double factor = fill / filled;
        if (m_perspective) {
            // The camera stays outside the box's sphere, in front of all of it.
            m_distance = std::max(m_distance * factor, radius + kNear);
        } else {
            m_fitScale *= factor;
        }
        setPan(pan() + QPointF(-offset.x() / w, offset.y() / h));
    }
}

void Renderer::setFocusBounds(ADrawable *drawable)
{
    if (drawable) {
        m_focusBounds = drawable->bounds();
        m_focusLocalBounds = drawable->localBounds();
    } else {
        m_focusBounds.clear();
        m_focusLocalBounds.clear();
    }
}

void Renderer::fitDistance()
{
    m_distance = 200.0;
    const double r = double(m_focusBounds.size().length()) / 2.0 * 1.05;
    const int w = width();
    const int h = height();
    if (r > 0.0 && h > 0) {
        const double a = std::min(2.0 * std::atan(0.25 * w / h), kMaxFieldAngle);
        if (a > 0.0)
            m_distance = r / std::tan(a / 2.0);
    }
    if (std::abs(m_distance) < 1e-7)
        m_distance = 200.0;
}

void Renderer::setPerspective(bool perspective)
{
    m_perspective = perspective;
    updateProjection();
    updateView();
}

void Renderer::startAnimation(double pitch, double yaw)
{
    m_animationStart = rotation();
    m_animationTarget.pitch = pitch;
    m_animationTarget.yaw = yaw;
    m_animationClock.start();
    m_animating = true;
    requestFrame();
}

void Renderer::setTopView()
{
    startAnimation(90.0, rotation().yaw > 180.0 ? 360.0 : 0.0);
}

void Renderer::setFrontView()
{
    startAnimation(0.0, rotation().yaw > 180.0 ? 360.0 : 0.0);
}

void Renderer::setLeftView()
{
    startAnimation(0.0, rotation().yaw > 270.0 ? 450.0 : 90.0);
}

void Renderer::setIsometricView()
{
    startAnimation(45.0, rotation().yaw > 180.0 ? 405.0 : 45.0);
}

void Renderer::animationStep()
{
    // By the time gone: the frames of a view that has not drawn for a while
    // say nothing of the rate it draws at.
    const double t = double(m_animationClock.elapsed()) / animationMs;
    if (t >= 1.0)
        m_animating = false;
    const double e = QEasingCurve(QEasingCurve::OutExpo).valueForProgress(std::min(t, 1.0));
    Rotation r;
    r.pitch = m_animationStart.pitch + e * (m_animationTarget.pitch - m_animationStart.pitch);
    r.yaw = m_animationStart.yaw + e * (m_animationTarget.yaw - m_animationStart.yaw);
    setRotation(r);
    updateView();
}

void Renderer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_frameTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    frameTick();
}

void Renderer::frameTick()
{
    // The picture is what the view last drew: nothing to do.
    if (!m_frameRequested && !m_textRequested && !m_animating)
        return;
    // The last frame's share of the thread is not spent yet: this tick
    // leaves the thread to the link.
    const qint64 now = m_clock.elapsed();
    if (m_updatesEnabled && !mayDrawAt(now))
        return;
    // Reports arrive: the frames go in the gaps after them.
    if (m_updatesEnabled && m_pacer.isStreaming() && m_lastQuietMs >= 0 && now - m_lastQuietMs < quietFallbackMs)
        return;
    if (m_animating)
        animationStep();
    // Hidden or minimised: the request waits for the view to show again.
    if (m_updatesEnabled && isOnScreen())
        updateWidget();
}

bool Renderer::mayDrawAt(qint64 nowMs) const
{
    // Only the texts to paint again: they keep to the texts' pace.
    if (!m_frameRequested && !m_animating)
        return m_pacer.mayDrawText(nowMs);
    return m_pacer.mayDraw(nowMs);
}

void Renderer::linkQuiet()
{
    if (!m_pacer.isStreaming())
        return;
    const qint64 now = m_clock.elapsed();
    m_lastQuietMs = now;
    if (!m_updatesEnabled || !mayDrawAt(now) || (!m_frameRequested && !m_textRequested && !m_animating)
        || !isOnScreen())
        return;
    if (m_animating)
        animationStep();
    updateWidget();
}

void Renderer::onZoomChanged()
{
    updateProjection();
    updateView();
}

void Renderer::onPanChanged()
{
    updateProjection();
}

void Renderer::onRotationChanged()
{
    m_animating = false;
    updateView();
    emit rotationChanged();
}

void setDefaultGLFormat(int swapInterval)
{
    QGLFormat format = QGLFormat::defaultFormat();
    format.setSampleBuffers(true);
    format.setSamples(8);
    format.setSwapInterval(swapInterval);
    QGLFormat::setDefaultFormat(format);
    QSurfaceFormat::setDefaultFormat(QGLFormat::toSurfaceFormat(format));
}
