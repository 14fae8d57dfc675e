/*
 * Uploads the vertex arrays into one GL buffer and draws them as triangles, lines and points.
 * draw() drives this: initGL() creates the GL objects once, refreshBuffer() regenerates and
 * uploads when dirty, and the draw calls then index the buffer by the current array sizes. Apart
 * from that, the transform setters end in rebuildModelMatrix(), which announces a change only when
 * the product differs.
 */
#include "visualizer/ShaderDrawable.h"

#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>

namespace {
constexpr int kStride = int(sizeof(VertexData));

// Only the upper-left 3x3 is written; the fourth row and column stay as TMatrix constructs them,
// and the model matrix relies on these being identity.
TMatrix embed(const Matrix3x3 &m)
{
    TMatrix result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            result(r, c) = m(r, c);
    }
    return result;
}

TMatrix product(const TMatrix &a, const TMatrix &b)
{
    TMatrix result;
    multiplyMatrix4x4(result, a, b);
    return result;
}

// The three coloured 10-unit axes shown by a drawable with nothing else to show.
void fillTripod(QVector<VertexData> &lines)
{
    lines.clear();
    const Vector3D origin;
    const Vector3D red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    lines << VertexData(origin, red) << VertexData(Vector3D(10, 0, 0), red);
    lines << VertexData(origin, green) << VertexData(Vector3D(0, 10, 0), green);
    lines << VertexData(origin, blue) << VertexData(Vector3D(0, 0, 10), blue);
}
} // namespace

Matrix3x3 axisAngleMatrix(double angle, const Vector3D &axis)
{
    return Matrix3x3::rotation(axis, float(angle) * kDegreesToRadians);
}

ShaderDrawable::ShaderDrawable(QObject *parent)
    : ADrawable(parent)
    , m_vao(std::make_unique<QOpenGLVertexArrayObject>())
{
}

ShaderDrawable::~ShaderDrawable()
{
    if (m_vao->isCreated())
        m_vao->destroy();
    if (m_buffer.isCreated())
        m_buffer.destroy();
    removeTexture();
}

void ShaderDrawable::setGenerator(Generator generator)
{
    // Swapped so that the old function (and what it captured) goes with the
    // temporary, after the new one is in place.
    std::swap(m_generator, generator);
}

bool ShaderDrawable::updateData()
{
    if (m_generator) {
        m_generator(*this);
        return true;
    }
    fillTripod(lines);
    return true;
}

void ShaderDrawable::initGL(QOpenGLShaderProgram *program)
{
    if (m_buffer.isCreated())
        return;
    m_buffer.create();
    if (m_vao->isCreated())
        return;
    // The vertex array object records the buffer bound while attributes are set, so the bind comes
    // first. It also records this program's attribute locations: later draws need a program with
    // the same ones.
    if (m_buffer.isCreated() && m_buffer.bind()) {
        // If this fails, draw() finds no array object and sets the attributes itself on every
        // draw.
        if (m_vao->create()) {
            m_vao->bind();
            setupAttributes(program);
            m_vao->release();
        }
        m_buffer.release();
    }
}

namespace {
double g_regenerationMs = 0.0;
}

double ShaderDrawable::takeRegenerationMs()
{
    const double ms = g_regenerationMs;
    g_regenerationMs = 0.0;
    return ms;
}

void ShaderDrawable::refreshBuffer()
{
    if (!m_dirty)
        return;
    QElapsedTimer clock;
    clock.start();
    const auto account = qScopeGuard([&clock]() { g_regenerationMs += double(clock.nsecsElapsed()) / 1e6; });
    // Cleared even when the buffer cannot be bound: no retry until the next
    // update().
    m_dirty = false;
    if (m_buffer.isCreated() && m_buffer.bind()) {
        // updateData() runs with the buffer bound and must leave it so, since upload() writes to
        // whatever is bound. As the flag is already cleared, an update() made in there holds for
        // the next draw.
        if (updateData())
            upload();
        m_buffer.release();
    }
}

void ShaderDrawable::upload()
{
    const int nT = triangles.size();
    const int nL = lines.size();
    const int nP = points.size();
    const int total = nT + nL + nP;
    // The old contents may stay: with empty arrays draw() issues no draw call.
    if (total == 0)
        return;
    // 3 triangle, 2 line and 1 point vertices take 240 bytes, with lines from byte 120 and points
    // from byte 200.
    m_buffer.allocate(total * kStride);
    if (nT > 0)
        m_buffer.write(0, triangles.constData(), nT * kStride);
    if (nL > 0)
        m_buffer.write(nT * kStride, lines.constData(), nL * kStride);
    if (nP > 0)
        m_buffer.write((nT + nL) * kStride, points.constData(), nP * kStride);
}

void ShaderDrawable::setupAttributes(QOpenGLShaderProgram *program)
{
    struct Attribute
    {
        const char *name;
        int offset;
        int size;
    };
    static const Attribute attributes[] = {
        {"a_position", int(offsetof(VertexData, position)), 3},
        {"a_color", int(offsetof(VertexData, color)), 3},
        {"a_data", int(offsetof(VertexData, data)), 3},
        {"a_type", int(offsetof(VertexData, type)), 1},
    };
    for (const Attribute &a : attributes) {
        const int location = program->attributeLocation(a.name);
        if (location == -1)
            continue;
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, a.offset, a.size, kStride);
    }
}

int ShaderDrawable::draw(QOpenGLShaderProgram *program, double viewScale)
{
    initGL(program);
    refreshBuffer();
    if (!isVisible())
        return 0;
    if (m_fixedScreenSize)
        setScale(viewScale * m_screenScale);

    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    // GL_FALSE means the 16 values are read column by column, so TMatrix::data() has to be laid
    // out that way.
    gl->glUniformMatrix4fv(program->uniformLocation("m_matrix"), 1, GL_FALSE, m_modelMatrix.data());

    const bool useVao = m_vao->isCreated();
    if (useVao) {
        m_vao->bind();
    } else {
        // Without a buffer the draw calls would read whatever is bound.
        if (!m_buffer.isCreated() || !m_buffer.bind())
            return 0;
        setupAttributes(program);
    }

    // Counts come from the arrays, not from the upload, so their sizes must not change without an
    // update(), and an updateData() that returns false must leave them as they were.
    const int nT = triangles.size();
    const int nL = lines.size();
    const int nP = points.size();
    if (nT > 0) {
        if (m_texture) {
            // bind() uses the active texture unit, which has to be unit 0 to match the sampler
            // value.
            m_texture->bind();
            program->setUniformValue("texture", 0);
        }
        gl->glDrawArrays(GL_TRIANGLES, 0, nT);
    }
    if (nL > 0) {
        gl->glLineWidth(GLfloat(m_lineWidth));
        gl->glDrawArrays(GL_LINES, nT, nL);
    }
    if (nP > 0)
        gl->glDrawArrays(GL_POINTS, nT + nL, nP);

    if (useVao)
        m_vao->release();
    else
        m_buffer.release();
    return nT + nL + nP;
}

void ShaderDrawable::paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit)
{
    if (!isVisible())
        return;
    painter->save();
    onPaint(painter, product(worldToWindow, m_modelMatrix), pixelsPerUnit);
    painter->restore();
}

void ShaderDrawable::onPaint(QPainter *, const TMatrix &, double) {}

BoundingBox ShaderDrawable::bounds()
{
    return localBounds().transformed(m_modelMatrix);
}

BoundingBox ShaderDrawable::localBounds()
{
    return BoundingBox();
}

void ShaderDrawable::rotate(double angle, const Vector3D &axis)
{
    // The angle is absolute: the earlier rotation is replaced, not added to.
    m_rotation = axisAngleMatrix(angle, axis);
    rebuildModelMatrix();
}

void ShaderDrawable::setPosition(const Vector3D &position)
{
    m_positionMatrix.setToIdentity();
    m_positionMatrix(0, 3) = position[0];
    m_positionMatrix(1, 3) = position[1];
    m_positionMatrix(2, 3) = position[2];
    rebuildModelMatrix();
}

void ShaderDrawable::setRotationMatrix(const Matrix3x3 &rotation)
{
    m_rotation = rotation;
    rebuildModelMatrix();
}

void ShaderDrawable::setLocalRotation(double angle, const Vector3D &axis)
{
    m_localRotation = axisAngleMatrix(angle, axis);
    rebuildModelMatrix();
}

void ShaderDrawable::setScale(double scale)
{
    m_scaleMatrix.setToIdentity();
    m_scaleMatrix(0, 0) = float(scale);
    m_scaleMatrix(1, 1) = float(scale);
    m_scaleMatrix(2, 2) = float(scale);
    m_currentScale = scale;
    rebuildModelMatrix();
}

void ShaderDrawable::rebuildModelMatrix()
{
    // The rightmost factor acts first: with position (10, 0, 0), scale 2 and no rotation, vertex
    // (1, 0, 0) lands at (12, 0, 0).
    const TMatrix model =
        product(product(product(m_positionMatrix, embed(m_rotation)), m_scaleMatrix), embed(m_localRotation));
    // draw() sets the scale of a fixed-size drawable every time; without this test each such draw
    // would announce a change even at the same zoom.
    if (std::equal(model.data(), model.data() + 16, m_modelMatrix.data()))
        return;
    m_modelMatrix = model;
    notifyChanged();
}

void ShaderDrawable::setTexture(const QImage &image)
{
    removeTexture();
    m_texture = new QOpenGLTexture(image, QOpenGLTexture::GenerateMipMaps);
}

void ShaderDrawable::updateTexture(const QImage &image)
{
    // Without a texture from setTexture() nothing happens.
    if (m_texture)
        m_texture->setData(image, QOpenGLTexture::GenerateMipMaps);
}

void ShaderDrawable::removeTexture()
{
    if (!m_texture)
        return;
    m_texture->destroy();
    delete m_texture;
    // draw() tests this pointer and the destructor calls removeTexture() again, so it must not
    // keep the deleted address.
    m_texture = nullptr;
}

void *ShaderDrawable::mapBuffer()
{
    // Needs bindBuffer() first; the result is null when mapping fails, and unmapBuffer() accepts
    // that null.
    return m_buffer.map(QOpenGLBuffer::WriteOnly);
}

void ShaderDrawable::unmapBuffer(void *pointer)
{
    if (pointer)
        m_buffer.unmap();
}
