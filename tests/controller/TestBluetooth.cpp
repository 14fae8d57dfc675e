/*
 * Checks how lines of a Bluetooth answer become fields, and how a state object follows that
 * answer, the configuration and the status report. The parsing tests build a BluetoothInfo
 * straight from text lines. The state tests point a provider's slots at local objects, change
 * those objects and count the `changed` signals that follow. Those objects and the provider are
 * declared before the state that reads them, so they outlive it.
 */
#include "controller/BluetoothInfo.h"
#include "controller/BluetoothState.h"
#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace controller;

class TestBluetooth : public QObject
{
    Q_OBJECT
private slots:
    void answerFields();
    void answerEdgeCases_data();
    void answerEdgeCases();
    void pinNeverReachesTheLog();
    void assignmentEmitsOnlyForADifferentAnswer();
    void configuredFlagFollowsUartDeviceType();
    void activeFlagFollowsSysBit8();
};

void TestBluetooth::answerFields()
{
    // The padding inside the brackets must not reach the values, and the closing "ok" belongs to
    // no field.
    BluetoothInfo info({"[BLUETOOTH: on]", "[NAME: Shop ]", "[PIN: 4711 ]", "[ERR CODE:0]", "ok"});
    QVERIFY(info.isOn());
    QCOMPARE(info.name(), QString("Shop"));
    QCOMPARE(info.pin(), QString("4711"));
    QCOMPARE(info.errorCode(), 0);
}

void TestBluetooth::answerEdgeCases_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("key in lower case") << QStringList{"[bluetooth:ON]"} << true << "" << 0;
    QTest::newRow("off") << QStringList{"[BLUETOOTH:OFF]"} << false << "" << 0;
    // Only the word "on", in either case, switches the flag; a number does not.
    QTest::newRow("1 is not on") << QStringList{"[BLUETOOTH:1]"} << false << "" << 0;
    QTest::newRow("error code") << QStringList{"[ERR CODE:7]"} << false << "" << 7;
    // A code that does not parse reads as 0, the same as an answer that reports no error.
    QTest::newRow("error code no number") << QStringList{"[ERR CODE:x]"} << false << "" << 0;
    // Splitting at the last colon gives the key "NAME:MY", which is not "NAME", so the name stays
    // empty.
    QTest::newRow("last colon splits") << QStringList{"[NAME:MY:BOARD]"} << false << "" << 0;
    QTest::newRow("last line wins") << QStringList{"[NAME:a]", "[NAME:b]"} << false << "b" << 0;
    QTest::newRow("not bracketed") << QStringList{"NAME:a"} << false << "" << 0;
}

void TestBluetooth::answerEdgeCases()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, on);
    QFETCH(QString, name);
    QFETCH(int, error);
    BluetoothInfo info(lines);
    QCOMPARE(info.isOn(), on);
    QCOMPARE(info.name(), name);
    QCOMPARE(info.errorCode(), error);
}

void TestBluetooth::pinNeverReachesTheLog()
{
    // The key is in lower case and padded, so masking has to recognise the same loose spelling as
    // the parser.
    BluetoothInfo info({"[BLUETOOTH:ON]", "[NAME:Shop]", "[ pin : 4711]", "ok"});
    QCOMPARE(info.pin(), QString("4711"));
    testsupport::MessageCapture log;
    qDebug() << info;
    qDebug() << info.maskedLines();
    QVERIFY(!log.contains("4711"));
    // Shows that the output was captured at all; with an empty log the check above would pass for
    // nothing.
    QVERIFY(log.contains("Shop"));
    QCOMPARE(BluetoothInfo::maskPinLine("[NAME:Shop]"), QString("[NAME:Shop]"));
    QVERIFY(!BluetoothInfo::maskPinLine("[PIN:1234]").contains("1234"));
}

void TestBluetooth::assignmentEmitsOnlyForADifferentAnswer()
{
    BluetoothState state(nullptr);
    QSignalSpy spy(&state, &BluetoothState::changed);
    BluetoothInfo answer({"[BLUETOOTH:ON]", "[NAME:Shop]"});
    state.setInfo(answer);
    // The second, equal answer must stay silent, which keeps the count at 1.
    state.setInfo(answer);
    QCOMPARE(spy.count(), 1);
    QVERIFY(state.info()->isOn());
    QCOMPARE(state.info()->name(), QString("Shop"));
    BluetoothInfo other({"[BLUETOOTH:OFF]"});
    *state.info() = other;
    // Assigning through the pointer from info() signals just as setInfo() does.
    QCOMPARE(spy.count(), 2);
    QVERIFY(!state.info()->isOn());
}

void TestBluetooth::configuredFlagFollowsUartDeviceType()
{
    config::Config config(false, nullptr, {{453, "2"}, {20, "0"}});
    CncDataProvider provider;
    provider.set(provider.configSlot, &config);
    BluetoothState state(&provider);
    QVERIFY(state.isModuleConfigured());

    QSignalSpy spy(&state, &BluetoothState::changed);
    config.setValue(20, 1); // no $453 in the difference
    QVERIFY(state.isModuleConfigured());
    config.setValue(453, 1);
    QVERIFY(!state.isModuleConfigured());
    // One signal for two writes: the change of $20 left the flag alone, the change of $453 from 2
    // to 1 cleared it.
    QCOMPARE(spy.count(), 1);
    // Both 2 and 3 count as configured, so going from 1 to 3 signals and going on to 2 does not.
    config.setValue(453, 3);
    QVERIFY(state.isModuleConfigured());
    config.setValue(453, 2); // still configured: no signal
    QCOMPARE(spy.count(), 2);

    config::Config partial(false, nullptr, {{20, "0"}});
    CncDataProvider partialProvider;
    partialProvider.set(partialProvider.configSlot, &partial);
    BluetoothState notYetRead(&partialProvider); // a configuration without $453 is no error
    QVERIFY(!notYetRead.isModuleConfigured());
}

void TestBluetooth::activeFlagFollowsSysBit8()
{
    CncStatus status;
    // 256 is 1 << 8, so bit 8 alone is set. Below, 255 sets bits 0 to 7 and clears it, and 257
    // sets bit 8 together with bit 0.
    status.handleResponseLine("<Idle|Sys:256>");
    CncDataProvider provider;
    provider.set(provider.cncStatusSlot, &status);
    BluetoothState state(&provider);
    QVERIFY(state.isActive()); // read from the status at construction

    QSignalSpy spy(&state, &BluetoothState::changed);
    status.handleResponseLine("<Idle|Sys:255>");
    QVERIFY(!state.isActive());
    status.handleResponseLine("<Idle|Sys:257>");
    QVERIFY(state.isActive());
    status.handleResponseLine("<Idle|Sys:256>"); // other bits only: no signal
    QCOMPARE(spy.count(), 2);
    // Clearing the status must drop the flag and signal it, the third change after 255 and 257.
    status.reset(); // the link was lost
    QVERIFY(!state.isActive());
    QCOMPARE(spy.count(), 3);
}

QCNC_TEST(TestBluetooth)
#include "TestBluetooth.moc"
