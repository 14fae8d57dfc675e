/*
 * Exercises the fixed-size float vectors: tolerant comparison, text output, arithmetic, and their
 * use through Qt's meta-type system, QVariant and QDataStream. Equality is the base for the rest,
 * because QCOMPARE on two vectors goes through their own operator==, so expected vectors elsewhere
 * are matched with the same tolerance. The data-driven tests take their rows from the function of
 * the same name ending in _data.
 */
#include "core/Vector.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QDataStream>
#include <QTest>
#include <QVariant>

#include <cmath>
#include <limits>

class TestVectors : public QObject
{
    Q_OBJECT
private slots:
    void fuzzyEquality_data();
    void fuzzyEquality();
    void textForms();
    void normalized();
    void arithmetic();
    void registeredMetaTypes_data();
    void registeredMetaTypes();
    void variantComparisonIsFuzzy();
    void dataStreamRoundTrip_data();
    void dataStreamRoundTrip();
};

void TestVectors::fuzzyEquality_data()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::addColumn<Vector6D>("a");
    QTest::addColumn<Vector6D>("b");
    QTest::addColumn<bool>("equal");
    // The tolerance lies between 1e-8, accepted here in all six components, and 1e-6, which is
    // rejected in the next row though only the last component differs.
    QTest::newRow("below tolerance") << Vector6D() << Vector6D(1e-8, 1e-8, 1e-8, 1e-8, 1e-8, 1e-8) << true;
    QTest::newRow("above tolerance") << Vector6D() << Vector6D(0, 0, 0, 0, 0, 1e-6) << false;
    // Differs from plain float comparison, where NaN is unequal even to itself.
    QTest::newRow("NaN in the same place") << Vector6D(1, nan, 3, 0, 0, 0) << Vector6D(1, nan, 3, 0, 0, 0) << true;
    QTest::newRow("NaN against a number") << Vector6D(1, nan, 3, 0, 0, 0) << Vector6D(1, 0, 3, 0, 0, 0) << false;
    // The tolerance is absolute and does not grow with the values: a relative difference of about
    // 1e-7 still counts as unequal.
    QTest::newRow("large values") << Vector6D(1000, 0, 0, 0, 0, 0) << Vector6D(1000.0001, 0, 0, 0, 0, 0) << false;
}

void TestVectors::fuzzyEquality()
{
    QFETCH(Vector6D, a);
    QFETCH(Vector6D, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Comparing both ways round matters most for the row with NaN on one side only.
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
    QVERIFY(isEqual(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()));
    QVERIFY(!isEqual(0.0, std::numeric_limits<double>::quiet_NaN()));
}

void TestVectors::textForms()
{
    QCOMPARE(Vector2D(0.5, -1).toString(), std::string("Vector2D(0.500000, -1.000000)"));
    QCOMPARE(Vector3D(1, 2.5, -3).toString(), std::string("Vector3D(1.000000, 2.500000, -3.000000)"));
    QCOMPARE(Vector6D(1, 2, 3, 4, 5, 6).toString(),
             std::string("Vector6D(1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000)"));

    QString text;
    // The temporary QDebug is destroyed at the end of the statement, so the text is complete on
    // the next line. The vector is written as a string, which QDebug puts in quotes unless
    // noquote() is set.
    QDebug(&text) << Vector2D(1, 2);
    QCOMPARE(text, QStringLiteral("\"Vector2D(1.000000, 2.000000)\""));
    text.clear();
    QDebug(&text).noquote() << Vector2D(1, 2) << Vector2D(3, 4);
    QCOMPARE(text, QStringLiteral("Vector2D(1.000000, 2.000000)Vector2D(3.000000, 4.000000)")); // no-space mode
}

void TestVectors::normalized()
{
    // A zero vector has no direction and comes back as it is, with no division by zero.
    QCOMPARE(Vector6D().normalized(), Vector6D());
    // The length is 5, so the components become 3 / 5 and 4 / 5.
    QCOMPARE(Vector6D(3, 0, 4, 0, 0, 0).normalized(), Vector6D(0.6, 0, 0.8, 0, 0, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3D withNaN(nan, 1, 0);
    const Vector3D n = withNaN.normalized(); // no length to divide by: unchanged
    QVERIFY(std::isnan(n[0]));
    // Dividing by the NaN length would have turned this component into NaN as well.
    QCOMPARE(n[1], 1.0f);
}

void TestVectors::arithmetic()
{
    const Vector3D a(1, 2, 3);
    const Vector3D b(4, 5, 6);
    QCOMPARE(a + b, Vector3D(5, 7, 9));
    QCOMPARE(b - a, Vector3D(3, 3, 3));
    QCOMPARE(a * 2.0f, Vector3D(2, 4, 6));
    // 1 * 4 + 2 * 5 + 3 * 6 = 32.
    QCOMPARE(dot(a, b), 32.0f);
    QCOMPARE(cross(Vector3D(1, 0, 0), Vector3D(0, 1, 0)), Vector3D(0, 0, 1));
    QCOMPARE(Vector3D(3, 4, 0).length(), 5.0f);
}

void TestVectors::registeredMetaTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("size");
    // The sizes allow 4 bytes per component and nothing else, so an added member or a virtual
    // function would fail here. Calling qMetaTypeId() also registers the type, which the lookup by
    // name in the test relies on.
    QTest::newRow("2") << "Vector2D" << qMetaTypeId<Vector2D>() << 8;
    QTest::newRow("3") << "Vector3D" << qMetaTypeId<Vector3D>() << 12;
    QTest::newRow("4") << "Vector4D" << qMetaTypeId<Vector4D>() << 16;
    QTest::newRow("5") << "Vector5D" << qMetaTypeId<Vector5D>() << 20;
    QTest::newRow("6") << "Vector6D" << qMetaTypeId<Vector6D>() << 24;
}

void TestVectors::registeredMetaTypes()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(int, size);
    QCOMPARE(QMetaType::type(name.toLatin1()), id);
    QCOMPARE(QMetaType::sizeOf(id), size);
    QVERIFY(QMetaType::hasRegisteredComparators(id));
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(id);
    // Qt must run the constructor and destructor for these types and may not treat them as raw
    // memory.
    QVERIFY(flags & QMetaType::NeedsConstruction);
    QVERIFY(flags & QMetaType::NeedsDestruction);
    // Default construction through the meta-type system gives zeros.
    QVariant v(id, nullptr);
    QCOMPARE(v.userType(), id);
    if (id == qMetaTypeId<Vector3D>())
        QCOMPARE(v.value<Vector3D>(), Vector3D(0, 0, 0));
}

void TestVectors::variantComparisonIsFuzzy()
{
    const QVariant a = QVariant::fromValue(Vector3D(1, 2, 3));
    const QVariant b = QVariant::fromValue(Vector3D(1, 2, 3.00000005f));
    // QVariant reaches the vector's own comparison through the registered comparators; without
    // them it could not match two separate copies by value.
    QVERIFY(a == b);
    const QVariant c = QVariant::fromValue(Vector3D(1, 2, 3.001f));
    QVERIFY(a != c);
}

void TestVectors::dataStreamRoundTrip_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("bytes");
    // The stream's precision setting, not the component type, decides the width: 6 * 8 = 48 bytes
    // here and 24 in the next row, with no room for a count or header.
    QTest::newRow("double") << int(QDataStream::DoublePrecision) << 6 * 8;
    QTest::newRow("single") << int(QDataStream::SinglePrecision) << 6 * 4;
}

void TestVectors::dataStreamRoundTrip()
{
    QFETCH(int, precision);
    QFETCH(int, bytes);
    // These values are exact in binary, so single precision loses nothing.
    const Vector6D original(1.5, -2, 3.25, 90, 0, -45);
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setFloatingPointPrecision(QDataStream::FloatingPointPrecision(precision));
        out << original;
    }
    QCOMPARE(data.size(), bytes);
    QDataStream in(data);
    // The precision is not recorded in the data, so the reader must be given the writer's setting
    // or it would split the bytes at the wrong places.
    in.setFloatingPointPrecision(QDataStream::FloatingPointPrecision(precision));
    Vector6D read;
    in >> read;
    QCOMPARE(read, original);
}

QCNC_TEST(TestVectors)
#include "TestVectors.moc"
