/*
 * Checks the 4x4 float matrix against results worked out by hand: storage order, multiplication
 * order, the view and projection builders, and inversion. Most tests start from a
 * default-constructed TMatrix, which they rely on being the identity, and set just the elements
 * they need. Results are then judged in one of two ways: element by element through near(), with
 * dump() printing the matrix on failure, or by mapping a point and comparing the vector.
 */
#include "core/Matrix.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>

namespace {

bool near(const TMatrix &a, const TMatrix &b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.data()[i] - b.data()[i]) > tolerance)
            return false;
    }
    return true;
}

TMatrix rotationZ(float degrees)
{
    const float r = degrees * 3.14159265f / 180.0f;
    TMatrix m;
    // Only the upper left 2x2 block is written; the rest stays identity. At 90 degrees (1, 0, 0)
    // turns to (0, 1, 0).
    m(0, 0) = std::cos(r);
    m(0, 1) = -std::sin(r);
    m(1, 0) = std::sin(r);
    m(1, 1) = std::cos(r);
    return m;
}

QString dump(const TMatrix &m)
{
    QStringList rows;
    for (int r = 0; r < 4; ++r) {
        QStringList cols;
        for (int c = 0; c < 4; ++c)
            cols << QString::number(double(m(r, c)), 'g', 6);
        rows << cols.join(' ');
    }
    return rows.join(" | ");
}

} // namespace

class TestMatrix : public QObject
{
    Q_OBJECT
private slots:
    void columnMajorLayout();
    void productMultipliesFromTheRight();
    void selfProduct();
    void lookAtAlongZ();
    void lookAtWithCoincidentPoints();
    void frustumAndOrtho();
    void inverseOfRotation();
    void inverseOfGeneralMatrix();
};

void TestMatrix::columnMajorLayout()
{
    TMatrix m;
    m(1, 3) = 7; // row 1, column 3: the Y translation
    // Columns are stored one after another, so (row, column) sits at column * 4 + row: 3 * 4 + 1 =
    // 13.
    QCOMPARE(m.data()[13], 7.0f);
    QCOMPARE(m.mapAffine(Vector3D(1, 1, 1)), Vector3D(1, 8, 1));
}

void TestMatrix::productMultipliesFromTheRight()
{
    TMatrix translate;
    translate(0, 3) = 10;
    TMatrix scale;
    scale(0, 0) = 2;
    TMatrix m = translate;
    m *= scale; // translate x scale: scale first, then move
    // x is scaled to 2, then moved by 10. The product below has the factors swapped: (1 + 10) * 2
    // = 22.
    QCOMPARE(m.mapAffine(Vector3D(1, 0, 0)), Vector3D(12, 0, 0));

    TMatrix result;
    multiplyMatrix4x4(result, scale, translate);
    QCOMPARE(result.mapAffine(Vector3D(1, 0, 0)), Vector3D(22, 0, 0));
}

void TestMatrix::selfProduct()
{
    TMatrix m = rotationZ(90);
    // Source and destination are the same object, so the product must not read elements it has
    // already overwritten.
    m *= m;
    QVERIFY2(near(m, rotationZ(180)), qPrintable(dump(m)));
}

void TestMatrix::lookAtAlongZ()
{
    TMatrix m;
    m.lookAt(Vector3D(0, 0, 10), Vector3D(0, 0, 0), Vector3D(0, 1, 0));
    TMatrix expected;
    // The eye looks down -Z with Y up, so the view needs no rotation, only a shift by -10.
    expected(2, 3) = -10;
    QVERIFY2(near(m, expected), qPrintable(dump(m)));
    QCOMPARE(m.mapPoint(Vector3D(0, 0, 0)), Vector3D(0, 0, -10));
}

void TestMatrix::lookAtWithCoincidentPoints()
{
    TMatrix m;
    // Eye and centre coincide, so the view direction has length zero and cannot be normalised by a
    // plain division.
    m.lookAt(Vector3D(1, 1, 1), Vector3D(1, 1, 1), Vector3D(0, 1, 0));
    for (float v : {m(0, 0), m(1, 1), m(2, 2), m(3, 3)})
        QVERIFY(std::isfinite(v)); // a degenerate view gives no NaN
}

void TestMatrix::frustumAndOrtho()
{
    TMatrix p;
    p.frustum(-1, 1, -1, 1, 1, 10);
    // The near plane's centre maps to depth -1, the far plane's to +1.
    QCOMPARE(p.mapPoint(Vector3D(0, 0, -1))[2], -1.0f);
    // At z = -10 the depth before the divide is (110 - 20) / 9 = 10 and w is 10, giving 1. The
    // thirds and ninths are inexact in float, hence the tolerance.
    QVERIFY(std::fabs(p.mapPoint(Vector3D(0, 0, -10))[2] - 1.0f) < 1e-5f);
    // This element copies -z into w, which makes mapPoint() divide by the distance from the eye.
    QCOMPARE(p(3, 2), -1.0f);
    QCOMPARE(p(3, 3), 0.0f);

    TMatrix o;
    o.ortho(0, 200, 0, 100, -1, 1);
    QCOMPARE(o.mapPoint(Vector3D(200, 100, 0)), Vector3D(1, 1, 0));
    // Depth changes sign: z = 1, towards the viewer, lands on -1.
    QCOMPARE(o.mapPoint(Vector3D(0, 0, 1)), Vector3D(-1, -1, -1));

    // Applied to a matrix that is not the identity, they multiply from the right.
    TMatrix shifted;
    shifted(0, 3) = 5;
    shifted.ortho(0, 200, 0, 100, -1, 1);
    // The projection acts first and gives x = 1, then the shift adds 5. In the other order x would
    // be 2 * 205 / 200 - 1 = 1.05.
    QCOMPARE(shifted.mapPoint(Vector3D(200, 100, 0)), Vector3D(6, 1, 0));
}

void TestMatrix::inverseOfRotation()
{
    const TMatrix r = rotationZ(90);
    TMatrix inverse;
    invertMatrix4x4(r, inverse);
    QVERIFY2(near(inverse, rotationZ(-90)), qPrintable(dump(inverse)));
    TMatrix product;
    multiplyMatrix4x4(product, r, inverse);
    QVERIFY2(near(product, TMatrix()), qPrintable(dump(product)));
}

void TestMatrix::inverseOfGeneralMatrix()
{
    // Taken column by column, the last row is 0 0 0 1 and the determinant is 25, so the matrix is
    // affine and can be inverted.
    const float values[16] = {2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 3, 1};
    const TMatrix m(values);
    TMatrix inverse;
    invertMatrix4x4(m, inverse);
    TMatrix product;
    // The inverse stands on the left here and on the right in the rotation test, so both sides are
    // covered.
    multiplyMatrix4x4(product, inverse, m);
    QVERIFY2(near(product, TMatrix(), 1e-5f), qPrintable(dump(product)));
    QCOMPARE(inverse.mapAffine(m.mapAffine(Vector3D(1, 2, 3)))[0], 1.0f);
}

QCNC_TEST(TestMatrix)
#include "TestMatrix.moc"
