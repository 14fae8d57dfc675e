/*
 * Checks the lookups between AxisId values 0 to 5 and the names X to C in both directions, over
 * data rows that include unknown values and names, and that the enum is registered with Qt's
 * meta-object system.
 */
#include "controller/AxisId.h"
#include "tests/support/TestRegistry.h"

#include <QMetaEnum>
#include <QTest>

// The six axis identifiers and their name lookups.
class TestAxisId : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void lookups_data();
    void lookups();
    void registeredUnderItsName();
};

void TestAxisId::names_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    const char *names[] = {"X", "Y", "Z", "A", "B", "C"};
    for (int i = 0; i < 6; ++i)
        QTest::addRow("%s", names[i]) << i << names[i];
    // Values just outside the range give an empty name.
    QTest::newRow("6") << 6 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestAxisId::names()
{
    QFETCH(int, value);
    QFETCH(QString, name);
    QCOMPARE(controller::axisIdName(controller::AxisId(value)), name);
}

void TestAxisId::lookups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("X") << "X" << 0;
    QTest::newRow("A") << "A" << 3;
    QTest::newRow("C") << "C" << 5;
    // Only the bare upper-case letter matches; case, a scope or a blank is not forgiven.
    QTest::newRow("lower case") << "x" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("Q") << "Q" << -1;
    QTest::newRow("scoped name") << "controller::X" << -1;
    QTest::newRow("blank after") << "X " << -1;
}

void TestAxisId::lookups()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QCOMPARE(controller::axisIndexFromName(text), index);
    // Starts at B, which no row looks up, so a write after a failed lookup would show.
    controller::AxisId id = controller::B;
    QCOMPARE(controller::axisIdFromKey(text, &id), index >= 0);
    QCOMPARE(int(id), index >= 0 ? index : int(controller::B)); // untouched when not found
    QCOMPARE(int(controller::axisIdFromName(text, controller::X)), index >= 0 ? index : 0);
    // An unknown name falls back to X, so the mask is 1 << 0 = 1; C gives 1 << 5 = 32.
    QCOMPARE(1 << controller::axisIdFromName(text, controller::X), index >= 0 ? 1 << index : 1);
}

void TestAxisId::registeredUnderItsName()
{
    const QMetaEnum meta = QMetaEnum::fromType<controller::AxisId>();
    QCOMPARE(QByteArray(meta.enumName()), QByteArray("AxisId"));
    QCOMPARE(QByteArray(meta.scope()), QByteArray("controller"));
}

QCNC_TEST(TestAxisId)
#include "TestAxisId.moc"
