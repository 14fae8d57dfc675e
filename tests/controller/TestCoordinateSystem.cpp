/*
 * Pins how the coordinate system model turns codes such as "G54" into its current type and when it
 * tells others about it. A selection emits changed, and also sendCommand unless it is silent;
 * signal spies count both. The remaining tests cover the static lookups between types, codes and
 * keys, and the remember, restore and forget cycle that brings a system back after the board has
 * dropped it.
 */
#include "controller/CoordinateSystem.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using controller::CoordinateSystem;

class TestCoordinateSystem : public QObject
{
    Q_OBJECT
private slots:
    void selectSendsTheCodeAsGiven();
    void silentSelectSendsNothing();
    void invalidCodesChangeNothing_data();
    void invalidCodesChangeNothing();
    void codesAndKeys();
    void typeOfFallsBackToCurrent();
    void forEachTypeSkipsCurrent();
    void rememberAndRestore();
};


void TestCoordinateSystem::selectSendsTheCodeAsGiven()
{
    CoordinateSystem cs;
    // A silent selection sets the starting point before the spies exist, so their counts cover the
    // later calls alone.
    cs.select("G54", true);
    QSignalSpy changed(&cs, &CoordinateSystem::changed);
    QSignalSpy send(&cs, &CoordinateSystem::sendCommand);
    // Codes match without regard to case. The model reports its own spelling, "G59.1", while the
    // command carries the caller's text, "g59.1".
    QVERIFY(cs.select("g59.1", false));
    QCOMPARE(cs.current(), CoordinateSystem::G59_1);
    QCOMPARE(cs.currentCode(), QString("G59.1"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(send.count(), 1);
    QCOMPARE(send.at(0).at(0).toString(), QString("g59.1"));

    // The result tells whether the selection changed, so a valid code that is already current
    // gives false.
    QVERIFY(!cs.select("G59.1", false)); // already current
    QCOMPARE(changed.count(), 1);
    QCOMPARE(send.count(), 1);
}

void TestCoordinateSystem::silentSelectSendsNothing()
{
    CoordinateSystem cs;
    QSignalSpy changed(&cs, &CoordinateSystem::changed);
    QSignalSpy send(&cs, &CoordinateSystem::sendCommand);
    // Silent holds back the command, not the change: the result is still true and changed is still
    // emitted.
    QVERIFY(cs.select("G56", true));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(send.count(), 0);
}

void TestCoordinateSystem::invalidCodesChangeNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("G60") << "G60";
    QTest::newRow("G59.3") << "G59.3";
    QTest::newRow("empty") << "";
    // The whole text has to match; blanks are not trimmed.
    QTest::newRow("trailing blank") << "G55 ";
}

void TestCoordinateSystem::invalidCodesChangeNothing()
{
    QFETCH(QString, code);
    CoordinateSystem cs;
    cs.select("G55", true);
    QSignalSpy changed(&cs, &CoordinateSystem::changed);
    QSignalSpy send(&cs, &CoordinateSystem::sendCommand);
    QVERIFY(!cs.select(code, false));
    QCOMPARE(cs.current(), CoordinateSystem::G55);
    // Counts cannot be negative, so a sum of 0 means that neither signal was emitted.
    QCOMPARE(changed.count() + send.count(), 0);
}

void TestCoordinateSystem::codesAndKeys()
{
    QCOMPARE(CoordinateSystem::typeCode(CoordinateSystem::G59_2), QString("G59.2"));
    QCOMPARE(CoordinateSystem::typeCode(CoordinateSystem::CURRENT), QString());
    // Starts as G57, a value the failing lookup could not produce, to show that a failed lookup
    // leaves the output untouched.
    CoordinateSystem::Type type = CoordinateSystem::G57;
    QVERIFY(!CoordinateSystem::typeFromKey("g54", &type)); // keys are exact
    QCOMPARE(type, CoordinateSystem::G57);
    QVERIFY(CoordinateSystem::typeFromKey("G59_1", &type));
    QCOMPARE(type, CoordinateSystem::G59_1);
}

void TestCoordinateSystem::typeOfFallsBackToCurrent()
{
    CoordinateSystem cs;
    cs.select("G58", true);
    QCOMPARE(cs.typeOf(""), CoordinateSystem::G58);
    // A code that names no system gives the current one, here G58, where select() would refuse it.
    QCOMPARE(cs.typeOf("G61"), CoordinateSystem::G58);
    QCOMPARE(cs.typeOf("g55"), CoordinateSystem::G55);
    QCOMPARE(cs.typeFromCode("G59.2"), CoordinateSystem::G59_2);
}

void TestCoordinateSystem::forEachTypeSkipsCurrent()
{
    QStringList codes;
    QList<int> positions;
    // Positions count from 0 in the order of the types, so G59.1 comes at 6 and G59.2 at 7.
    CoordinateSystem::forEachType([&](CoordinateSystem::Type type, int position) {
        codes << CoordinateSystem::typeCode(type);
        positions << position;
    });
    QCOMPARE(codes, QStringList({"G54", "G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2"}));
    QCOMPARE(positions, QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
}

void TestCoordinateSystem::rememberAndRestore()
{
    CoordinateSystem cs;
    QSignalSpy send(&cs, &CoordinateSystem::sendCommand);
    cs.remember(); // nothing current yet
    cs.restore();
    QCOMPARE(send.count(), 0);

    cs.select("G55", true);
    cs.remember();
    // Silent, so the spy still stands at 0 when restore() is called.
    cs.select("G54", true); // the controller fell back after M2
    cs.restore();
    // The first restore uses up what was remembered, so the second one sends nothing and the count
    // stays at 1.
    cs.restore();
    QCOMPARE(send.count(), 1);
    QCOMPARE(send.at(0).at(0).toString(), QString("G55"));
    QCOMPARE(cs.current(), CoordinateSystem::G54); // follows the next "$G" answer

    cs.remember();
    // Drops the remembered system, so the restore that follows has nothing to send.
    cs.forget();
    cs.restore();
    QCOMPARE(send.count(), 1);
}

QCNC_TEST(TestCoordinateSystem)
#include "TestCoordinateSystem.moc"
