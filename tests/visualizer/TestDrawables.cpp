/*
 * Checks drawables on two levels. ShaderDrawable is drawn into a small offscreen framebuffer by
 * GLContext, and the tests then look at single pixels, at the vertex count and at the vertices
 * read back from the drawable's buffer. Composites and proxies need no GL: they are given
 * StubDrawable objects, which return fixed values and record the calls that reach them. One GL
 * context is made before the first test and stays current until the last has run, so a drawable
 * has to be rendered before its buffer is read.
 */
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/BoxDrawable.h"
#include "visualizer/CompositeDrawable.h"
#include "visualizer/ProxyDrawable.h"
#include "visualizer/ShaderDrawable.h"
#include "visualizer/VisualizerResources.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_1_5>
#include <QOpenGLShaderProgram>
#include <QTest>

#include <memory>

namespace {

// A drawable of fixed answers that records what reaches it.
class StubDrawable : public ADrawable
{
public:
    // The parent is optional: with a composite as parent the stub is deleted along with it,
    // without one the test owns the stub.
    StubDrawable(const BoundingBox &box, int vertices, QObject *parent = nullptr)
        : ADrawable(parent), box(box), vertices(vertices)
    {
    }
    // The count is returned even when the stub is hidden, which lets the tests see whether a
    // container calls hidden children. The program is ignored, so it may be null.
    int draw(QOpenGLShaderProgram *, double viewScale) override
    {
        lastViewScale = viewScale;
        return vertices;
    }
    void paint(QPainter *, const TMatrix &, double) override { ++paints; }
    BoundingBox bounds() override { return box; }
    // Shifted by one from bounds, so that a container which mixes up the two calls returns a
    // visibly different box.
    BoundingBox localBounds() override { return box.translated(Vector3D(-1, -1, -1)); }
    void update() override { ++updates; }
    void rotate(double angle, const Vector3D &) override { lastAngle = angle; }

    BoundingBox box;
    int vertices;
    double lastViewScale = 0;
    int paints = 0;
    int updates = 0;
    double lastAngle = 0;
};

// A cube from (a, a, a) to (b, b, b), so one pair of numbers describes a box in the tests below.
BoundingBox box(float a, float b)
{
    return BoundingBox(Vector3D(a, a, a), Vector3D(b, b, b));
}

// A current GL context on an offscreen surface, with the program's shaders
// and the identity as projection and view: positions are device coordinates.
class GLContext
{
public:
    // The steps depend on each other: shader sources are read from the registered resources, the
    // shader program needs a current context, and the uniforms go to the program that is bound.
    // The result is false as soon as a step fails.
    bool make()
    {
        initVisualizerResources();
        surface.create();
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        program = std::make_unique<QOpenGLShaderProgram>();
        if (!program->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shaders/vshader.glsl"))
            || !program->addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/shaders/fshader.glsl"))
            || !program->link() || !program->bind())
            return false;
        const TMatrix identity;
        QOpenGLFunctions *gl = context.functions();
        gl->glUniformMatrix4fv(program->uniformLocation("p_matrix"), 1, GL_FALSE, identity.data());
        gl->glUniformMatrix4fv(program->uniformLocation("v_matrix"), 1, GL_FALSE, identity.data());
        // Desktop GL ignores the point size a vertex shader writes unless this is enabled.
        gl->glEnable(0x8642); // program point size
        return true;
    }

    // The vertices the drawable's buffer holds.
    QVector<VertexData> buffer(ShaderDrawable &drawable, int count)
    {
        // The count must not exceed what was uploaded: GL then rejects the read and the vertices
        // keep their default values.
        QVector<VertexData> vertices(count);
        if (!drawable.bindBuffer())
            return {};
        // Reading a buffer back is not part of the GL ES 2 set that QOpenGLFunctions offers, so
        // the desktop 1.5 functions are fetched for it.
        auto *gl = context.versionFunctions<QOpenGLFunctions_1_5>();
        gl->initializeOpenGLFunctions();
        gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, count * int(sizeof(VertexData)), vertices.data());
        drawable.releaseBuffer();
        return vertices;
    }

    // Draws the drawable into a fresh 64 x 64 picture on black.
    QImage render(ShaderDrawable &drawable, int *drawn)
    {
        // With this size a device coordinate x falls on column (x + 1) x 32, and y on row (1 - y)
        // x 32 because toImage puts the top row first. The origin is pixel (32, 32), and y = 0.7
        // is row 9.
        QOpenGLFramebufferObject fbo(64, 64);
        fbo.bind();
        QOpenGLFunctions *gl = context.functions();
        gl->glViewport(0, 0, 64, 64);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        *drawn = drawable.draw(program.get(), 1.0);
        gl->glFinish();
        fbo.release();
        return fbo.toImage().convertToFormat(QImage::Format_RGB32);
    }

    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLShaderProgram> program;
};

// The size travels in the first component of the data vector, and the type marks the vertex as a
// point.
VertexData point(float x, float y, const QColor &color, float size)
{
    return VertexData(Vector3D(x, y, 0), colorVector(color), Vector3D(size, 0, 0), DATA_TYPE_POINT);
}

VertexData lineVertex(float x, float y, const QColor &color)
{
    return VertexData(Vector3D(x, y, 0), colorVector(color));
}

// Triangle corners carry the line type as well; that they are filled as a triangle comes from the
// array they are put in.
VertexData triangleVertex(float x, float y)
{
    return VertexData(Vector3D(x, y, 0), colorVector(Qt::white), Vector3D(), DATA_TYPE_LINE);
}

// The comparison is exact, so the pixels tested have to lie well inside a shape or well outside
// it.
bool isColor(const QImage &image, int x, int y, const QColor &color)
{
    return QColor(image.pixel(x, y)) == color;
}
} // namespace

// The drawable tree, the model matrix and the one-buffer layout of the
// vertex arrays, drawn with the program's own shaders.
class TestDrawables : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. If it fails, Qt Test runs none of them, so they can rely on a
    // current context and a linked program.
    void initTestCase();
    void cleanupTestCase();

    void withoutGeneratorItDrawsTheAxisTripod();
    void arraysShareOneBufferAndDrawFromTheirOffsets_data();
    void arraysShareOneBufferAndDrawFromTheirOffsets();
    void hiddenDrawableStillUploadsButDrawsNothing();
    void dataIsRegeneratedOnlyAfterUpdate();
    void newGeneratorReleasesTheOldOne();
    void fixedScreenSizeFollowsTheViewScale();
    void modelMatrixTurnsScalesAndMovesInOrder();
    void boundsFollowTheModelMatrix();
    void compositeUnitesOnlyVisibleChildren();
    void compositePassesCallsOnAndForgetsDestroyedChildren();
    void proxyForwardsThroughAChain();

private:
    GLContext m_gl;
};

void TestDrawables::initTestCase()
{
    QVERIFY(m_gl.make());
}

void TestDrawables::cleanupTestCase()
{
    // Deleting the shader program needs the context it was made in, so this comes before the
    // context is released.
    m_gl.program.reset();
    m_gl.context.doneCurrent();
}

void TestDrawables::withoutGeneratorItDrawsTheAxisTripod()
{
    ShaderDrawable drawable;
    int drawn = 0;
    m_gl.render(drawable, &drawn);
    // Three axes with two vertices each: the origin at index 2 x axis and the end of the axis
    // right after it.
    QCOMPARE(drawn, 6);
    const QVector<VertexData> vertices = m_gl.buffer(drawable, 6);
    const Vector3D ends[] = {Vector3D(10, 0, 0), Vector3D(0, 10, 0), Vector3D(0, 0, 10)};
    const Vector3D colours[] = {Vector3D(1, 0, 0), Vector3D(0, 1, 0), Vector3D(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(vertices.at(2 * axis).position, Vector3D());
        QCOMPARE(vertices.at(2 * axis + 1).position, ends[axis]);
        QCOMPARE(vertices.at(2 * axis).color, colours[axis]);
        QCOMPARE(vertices.at(2 * axis + 1).color, colours[axis]);
        QCOMPARE(vertices.at(2 * axis).type, float(DATA_TYPE_LINE));
    }
}

void TestDrawables::arraysShareOneBufferAndDrawFromTheirOffsets_data()
{
    QTest::addColumn<bool>("triangles");
    QTest::addColumn<bool>("lines");
    QTest::newRow("points only") << false << false;
    QTest::newRow("lines and points") << false << true;
    QTest::newRow("all three") << true << true;
}

void TestDrawables::arraysShareOneBufferAndDrawFromTheirOffsets()
{
    QFETCH(bool, triangles);
    QFETCH(bool, lines);

    // A red point in the middle, a green horizontal line near the top and a
    // white triangle in the lower left corner (device coordinates).
    ShaderDrawable drawable;
    drawable.setGenerator([=](Vertexes &v) {
        v.points = {point(0, 0, Qt::red, 9)};
        // The arrays are set or emptied explicitly, so the counts do not depend on what they held
        // before.
        v.lines.clear();
        if (lines)
            v.lines = {lineVertex(-0.8f, 0.7f, Qt::green), lineVertex(0.8f, 0.7f, Qt::green)};
        v.triangles.clear();
        if (triangles)
            v.triangles = {triangleVertex(-1, -1), triangleVertex(-0.4f, -1), triangleVertex(-1, -0.4f)};
    });
    int drawn = 0;
    const QImage image = m_gl.render(drawable, &drawn);
    const int nT = triangles ? 3 : 0;
    const int nL = lines ? 2 : 0;
    // With all three arrays the buffer holds 3 + 2 + 1 = 6 vertices: triangles from index 0, lines
    // from 3 and the point at 5. Without triangles the lines move to 0 and the point to 2, so a
    // wrong offset shows in the picture or in the buffer.
    QCOMPARE(drawn, nT + nL + 1);

    QVERIFY(isColor(image, 32, 32, Qt::red));
    QCOMPARE(isColor(image, 32, 9, Qt::green), lines);
    QCOMPARE(isColor(image, 4, 60, Qt::white), triangles);
    // This pixel is outside all the shapes, so it catches vertices drawn as the wrong primitive or
    // from the wrong place.
    QVERIFY(isColor(image, 50, 50, Qt::black));

    const QVector<VertexData> buffer = m_gl.buffer(drawable, nT + nL + 1);
    if (triangles)
        QCOMPARE(buffer.at(0).position, Vector3D(-1, -1, 0));
    if (lines)
        QCOMPARE(buffer.at(nT).color, colorVector(Qt::green));
    QCOMPARE(buffer.at(nT + nL).type, float(DATA_TYPE_POINT));
    QCOMPARE(buffer.at(nT + nL).data, Vector3D(9, 0, 0));
}

void TestDrawables::hiddenDrawableStillUploadsButDrawsNothing()
{
    int generated = 0;
    ShaderDrawable drawable;
    drawable.setVisible(false);
    drawable.setGenerator([&](Vertexes &v) {
        ++generated;
        v.points = {point(0, 0, Qt::red, 9)};
    });
    int drawn = -1;
    QImage image = m_gl.render(drawable, &drawn);
    // Hiding stops only the draw call: the generator has run, the dirty flag is cleared and the
    // red point is in the buffer. That is why showing the drawable again draws it without a second
    // run of the generator.
    QCOMPARE(drawn, 0);
    QCOMPARE(generated, 1);
    QVERIFY(!drawable.isDirty());
    QVERIFY(isColor(image, 32, 32, Qt::black));
    QCOMPARE(m_gl.buffer(drawable, 1).at(0).color, colorVector(Qt::red));

    drawable.setVisible(true);
    image = m_gl.render(drawable, &drawn);
    QCOMPARE(drawn, 1);
    QCOMPARE(generated, 1);
    QVERIFY(isColor(image, 32, 32, Qt::red));
}

void TestDrawables::dataIsRegeneratedOnlyAfterUpdate()
{
    int generated = 0;
    QColor colour = Qt::red;
    ShaderDrawable drawable;
    drawable.setGenerator([&](Vertexes &v) {
        ++generated;
        v.points = {point(0, 0, colour, 9)};
    });
    int drawn = 0;
    m_gl.render(drawable, &drawn);
    m_gl.render(drawable, &drawn);
    QCOMPARE(generated, 1);

    // Appearance needs no regeneration.
    drawable.setPointSize(3);
    drawable.setPosition(Vector3D(0.5f, 0, 0));
    // The generator captures the colour by reference, so a run would pick up blue. The point
    // staying red shows that the old buffer is drawn, while the new position moves it to column
    // (0.5 + 1) x 32 = 48.
    colour = Qt::blue;
    QImage image = m_gl.render(drawable, &drawn);
    QCOMPARE(generated, 1);
    QVERIFY(isColor(image, 48, 32, Qt::red));

    drawable.update();
    image = m_gl.render(drawable, &drawn);
    QCOMPARE(generated, 2);
    QVERIFY(isColor(image, 48, 32, Qt::blue));
}

void TestDrawables::newGeneratorReleasesTheOldOne()
{
    auto captured = std::make_shared<int>(1);
    ShaderDrawable drawable;
    drawable.setGenerator([captured](Vertexes &) {});
    // One reference is the local variable and one the copy inside the stored generator; a second
    // stored copy would make it 3. Replacing the generator has to bring it back to 1.
    QCOMPARE(captured.use_count(), 2L);
    drawable.setGenerator([](Vertexes &) {});
    QCOMPARE(captured.use_count(), 1L);
}

void TestDrawables::fixedScreenSizeFollowsTheViewScale()
{
    ShaderDrawable drawable;
    drawable.setFixedScreenSize(true);
    drawable.setScreenScale(0.05);
    drawable.draw(m_gl.program.get(), 200.0);
    // The scale is the view scale times the screen scale, 200 x 0.05 = 10, set anew while drawing.
    // At a view scale of 40 it is 2.
    QCOMPARE(drawable.scale(), 10.0);
    drawable.draw(m_gl.program.get(), 40.0);
    QCOMPARE(drawable.scale(), 2.0);

    drawable.setFixedScreenSize(false);
    drawable.draw(m_gl.program.get(), 1000.0);
    // With the fixed size off, the last scale stays and the view scale no longer counts; 1000
    // would have given 50.
    QCOMPARE(drawable.scale(), 2.0);
}

void TestDrawables::modelMatrixTurnsScalesAndMovesInOrder()
{
    ShaderDrawable drawable;
    drawable.rotate(90, Vector3D(0, 0, 1));
    drawable.setPosition(Vector3D(5, 0, 0));
    // The turn makes (0, 1, 0) of the point and the position is added afterwards. Moving first
    // would give (0, 6, 0).
    QCOMPARE(drawable.modelMatrix().mapAffine(Vector3D(1, 0, 0)), Vector3D(5, 1, 0));

    // Local rotation first, then the scale, the rotation and the position.
    drawable.setLocalRotation(90, Vector3D(0, 0, 1));
    drawable.setScale(2);
    drawable.rotate(90, Vector3D(1, 0, 0));
    // The local turn makes (0, 1, 0) and the scale (0, 2, 0). The later turn about x acts before
    // the earlier one about z: x gives (0, 0, 2), which z leaves alone, and the position adds 5.
    // With the two turns swapped the result would be (3, 0, 0).
    QCOMPARE(drawable.modelMatrix().mapAffine(Vector3D(1, 0, 0)), Vector3D(5, 0, 2));
    QCOMPARE(drawable.scale(), 2.0);
}

void TestDrawables::boundsFollowTheModelMatrix()
{
    BoxDrawable drawable(box(1, 2));
    drawable.setPosition(Vector3D(10, 0, 0));
    drawable.setScale(2);
    QCOMPARE(drawable.localBounds(), box(1, 2));
    // Scaling 1..2 by 2 gives 2..4, and the position then shifts x alone to 12..14. The position
    // itself is not scaled.
    QCOMPARE(drawable.bounds(), BoundingBox(Vector3D(12, 2, 2), Vector3D(14, 4, 4)));
    // Without a box of its own a drawable has the cleared box.
    QCOMPARE(ShaderDrawable().bounds(), BoundingBox());
}

void TestDrawables::compositeUnitesOnlyVisibleChildren()
{
    CompositeDrawable composite;
    QCOMPARE(composite.bounds(), BoundingBox());

    auto *hidden = new StubDrawable(box(-50, -40), 0, &composite);
    hidden->setVisible(false);
    composite.addDrawable(hidden);
    // A hidden child counts as no child at all, so the result is still the cleared box.
    QCOMPARE(composite.bounds(), BoundingBox());

    auto *one = new StubDrawable(box(1, 2), 0, &composite);
    composite.addDrawable(one);
    // Exactly the child's box, not one stretched to the origin.
    QCOMPARE(composite.bounds(), box(1, 2));
    QCOMPARE(composite.localBounds(), box(0, 1));

    composite.addDrawable(new StubDrawable(box(3, 5), 0, &composite));
    // The union spans the gap between 1..2 and 3..5, and the hidden child at -50..-40 still adds
    // nothing.
    QCOMPARE(composite.bounds(), box(1, 5));

    // A hidden composite still draws its children, but leaves its parent's bounds.
    CompositeDrawable parent;
    parent.addDrawable(&composite);
    composite.setVisible(false);
    QCOMPARE(parent.bounds(), BoundingBox());
    parent.removeDrawable(&composite);
}

void TestDrawables::compositePassesCallsOnAndForgetsDestroyedChildren()
{
    CompositeDrawable composite;
    auto *a = new StubDrawable(box(0, 1), 6, &composite);
    auto *b = new StubDrawable(box(0, 1), 4, &composite);
    b->setVisible(false);
    composite.addDrawable(a);
    composite.addDrawable(b);
    composite.setVisible(false);

    // Both the composite and b are hidden, yet the sum is 6 + 4: the composite calls its children
    // regardless and leaves the visibility check to them.
    QCOMPARE(composite.draw(nullptr, 3.5), 10);
    QCOMPARE(a->lastViewScale, 3.5);
    composite.paint(nullptr, TMatrix(), 1.0);
    composite.update();
    composite.rotate(30, Vector3D(0, 0, 1));
    for (StubDrawable *child : {a, b}) {
        QCOMPARE(child->paints, 1);
        QCOMPARE(child->updates, 1);
        QCOMPARE(child->lastAngle, 30.0);
    }

    // The child is deleted without removeDrawable. The composite has to drop it by itself, or the
    // next draw would call a deleted object.
    delete a;
    QCOMPARE(composite.drawables().size(), 1);
    QCOMPARE(composite.draw(nullptr, 1.0), 4);
}

void TestDrawables::proxyForwardsThroughAChain()
{
    ProxyDrawable empty(nullptr);
    // A proxy without a target draws no vertices, has cleared boxes and takes an update without
    // effect.
    QCOMPARE(empty.draw(nullptr, 1.0), 0);
    QCOMPARE(empty.bounds(), BoundingBox());
    QCOMPARE(empty.localBounds(), BoundingBox());
    empty.update();

    auto target = std::make_unique<StubDrawable>(box(2, 3), 7);
    ProxyDrawable inner(target.get());
    ProxyDrawable outer(&inner);
    outer.setVisible(false);
    // The call goes through outer and inner to the stub. Hiding outer does not stop it, as a proxy
    // passes calls on whatever its own visibility is.
    QCOMPARE(outer.draw(nullptr, 2.0), 7);
    QCOMPARE(outer.bounds(), box(2, 3));
    QCOMPARE(outer.localBounds(), box(1, 2));
    outer.update();
    outer.rotate(45, Vector3D(1, 0, 0));
    QCOMPARE(target->updates, 1);
    QCOMPARE(target->lastAngle, 45.0);

    // Only inner points to the stub, so it is inner that has to notice the deletion; outer then
    // behaves as if its target were empty.
    target.reset();
    QCOMPARE(outer.draw(nullptr, 1.0), 0);
    QCOMPARE(outer.bounds(), BoundingBox());
}

QCNC_TEST(TestDrawables)
#include "TestDrawables.moc"
