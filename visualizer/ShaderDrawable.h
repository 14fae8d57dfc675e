#pragma once

#include "core/Matrix.h"
#include "program/Matrix3x3.h"
#include "visualizer/ADrawable.h"
#include "visualizer/VertexData.h"

#include <QOpenGLBuffer>

#include <functional>
#include <memory>

class QImage;
class QOpenGLTexture;
class QOpenGLVertexArrayObject;

// A drawable that owns its vertices: the line, point and triangle arrays of
// Vertexes, a model matrix and the GL objects that hold the arrays on the GPU.
//
// The arrays are the source of truth. update() marks them dirty; the next
// draw() regenerates them through updateData() (by default the generator
// function, or an axis tripod without one) and uploads all three into one
// buffer, triangles first, then lines, then points, in one allocation of
// exactly 40 bytes per vertex. Between updates the buffer is reused, and
// line width, point size, position, rotation and scale apply at draw time.
//
// No GL call is made before the first draw(), which runs in the renderer's
// GL pass with the view's context current. A hidden drawable still
// regenerates and uploads when dirty, but draws nothing.
//
// Model matrix = position x rotation x scale x local rotation: a vertex is
// turned by the local rotation (a tool spinning about its own axis), scaled,
// turned by the rotation and moved to the position. Every setter rebuilds it,
// and a model matrix that changes is a picture that changes.
class ShaderDrawable : public ADrawable, public Vertexes
{
    Q_OBJECT
public:
    using Generator = std::function<void(Vertexes &)>;

    explicit ShaderDrawable(QObject *parent = nullptr);
    ~ShaderDrawable() override;

    int draw(QOpenGLShaderProgram *program, double viewScale) override;
    // Calls onPaint() with the model-to-window matrix while visible, with
    // the painter's state saved around it.
    void paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit) override;
    // localBounds() mapped by the model matrix.
    BoundingBox bounds() override;
    // The cleared box unless a drawer knows better.
    BoundingBox localBounds() override;
    void update() override
    {
        m_dirty = true;
        notifyChanged();
    }
    void rotate(double angle, const Vector3D &axis) override;

    // Regenerates the arrays; true when they are to be uploaded.
    virtual bool updateData();

    // Geometry of the model matrix.
    void setPosition(const Vector3D &position);
    void setRotationMatrix(const Matrix3x3 &rotation);
    const Matrix3x3 &rotationMatrix() const { return m_rotation; }
    void setLocalRotation(double angle, const Vector3D &axis);
    void setScale(double scale);
    double scale() const { return m_currentScale; }
    const TMatrix &modelMatrix() const { return m_modelMatrix; }

    // Appearance.
    void setLineWidth(double width)
    {
        if (width != m_lineWidth) {
            m_lineWidth = width;
            notifyChanged();
        }
    }
    double lineWidth() const { return m_lineWidth; }
    void setPointSize(double size)
    {
        if (size != m_pointSize) {
            m_pointSize = size;
            notifyChanged();
        }
    }
    double pointSize() const { return m_pointSize; }
    // The data field of a point vertex: (point size, 0, 0).
    Vector3D pointData() const { return Vector3D(float(m_pointSize), 0.0f, 0.0f); }
    // A fixed-size drawable is modelled in fractions of the viewport height:
    // each draw scales it to view scale x screen scale, so it keeps its size
    // on screen whatever the zoom.
    void setFixedScreenSize(bool fixed) { m_fixedScreenSize = fixed; }
    bool fixedScreenSize() const { return m_fixedScreenSize; }
    void setScreenScale(double scale) { m_screenScale = scale; }
    double screenScale() const { return m_screenScale; }

    // The function that fills the arrays on each regeneration; it decides
    // what to clear and what to refill.
    void setGenerator(Generator generator);
    bool isDirty() const { return m_dirty; }
    // The time every drawable spent regenerating and uploading its data
    // since the last call (the renderer takes it once a frame, to judge the
    // frame by what drawing alone cost); drawables live on the GUI thread.
    static double takeRegenerationMs();

    // Texture of the triangles; these need the view's context current (call
    // them from updateData()).
    void setTexture(const QImage &image);
    void updateTexture(const QImage &image);
    void removeTexture();

    // In-place patching of the uploaded vertices: bind, map write-only, write
    // 40-byte vertices at the byte offset of their array (triangles first,
    // then lines, then points), unmap, release. Only inside the GL pass.
    bool bindBuffer() { return m_buffer.isCreated() && m_buffer.bind(); }
    void releaseBuffer() { m_buffer.release(); }
    void *mapBuffer();
    void unmapBuffer(void *pointer);

protected:
    // The text pass of a drawer; the matrix maps model coordinates to window
    // pixels.
    virtual void onPaint(QPainter *painter, const TMatrix &modelToWindow, double pixelsPerUnit);

private:
    void initGL(QOpenGLShaderProgram *program);
    void refreshBuffer();
    void upload();
    static void setupAttributes(QOpenGLShaderProgram *program);
    void rebuildModelMatrix();

    TMatrix m_modelMatrix;
    TMatrix m_positionMatrix;
    Matrix3x3 m_rotation;
    Matrix3x3 m_localRotation;
    TMatrix m_scaleMatrix;
    double m_lineWidth = 1.0;
    double m_pointSize = 1.0;
    double m_currentScale = 1.0;
    bool m_fixedScreenSize = false;
    double m_screenScale = 1.0;
    bool m_dirty = true;
    Generator m_generator;
    std::unique_ptr<QOpenGLVertexArrayObject> m_vao;
    QOpenGLBuffer m_buffer;
    QOpenGLTexture *m_texture = nullptr;
};

// The rotation by the angle (degrees, turned into radians with 0.017453292)
// about the axis, which is taken as it is: callers pass unit axes.
Matrix3x3 axisAngleMatrix(double angle, const Vector3D &axis);
