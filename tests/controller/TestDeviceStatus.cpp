/*
 * Checks the translation of machine states in both directions: report text to status, and status
 * to the text shown to the user. The two are not inverses, since the numbered Hold and Door states
 * share one display text each. The last test pins the enum's key names and numbers through Qt's
 * meta-object system.
 */
#include "controller/DeviceStatus.h"
#include "tests/support/TestRegistry.h"

#include <QMetaEnum>
#include <QTest>

using controller::DeviceStatus;

// The machine states: report texts, display texts and key names.
class TestDeviceStatus : public QObject
{
    Q_OBJECT
private slots:
    void fromReportText_data();
    void fromReportText();
    void displayTexts_data();
    void displayTexts();
    void keyNamesAndValues();
};

void TestDeviceStatus::fromReportText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::newRow("Idle") << "Idle" << int(DeviceStatus::IDLE);
    QTest::newRow("Alarm") << "Alarm" << int(DeviceStatus::ALARM);
    QTest::newRow("Run") << "Run" << int(DeviceStatus::RUN);
    QTest::newRow("Home") << "Home" << int(DeviceStatus::HOME);
    QTest::newRow("Hold:0") << "Hold:0" << int(DeviceStatus::HOLD0);
    QTest::newRow("Hold:1") << "Hold:1" << int(DeviceStatus::HOLD1);
    QTest::newRow("Queue") << "Queue" << int(DeviceStatus::QUEUE);
    QTest::newRow("Check") << "Check" << int(DeviceStatus::CHECK);
    QTest::newRow("Jog") << "Jog" << int(DeviceStatus::JOG);
    // JOG has the value 10, between the first door state and the others: Door:0 is 9, and Door:1
    // to Door:4 are 11 to 14.
    QTest::newRow("Door:0") << "Door:0" << 9;
    QTest::newRow("Door:4") << "Door:4" << 14;
    QTest::newRow("Disconected") << "Disconected" << 15;
    QTest::newRow("Unknown") << "Unknown" << 0;
    // The report text needs its number: neither a bare Hold nor a number past the last door state
    // is recognised, and both read as unknown, 0.
    QTest::newRow("Hold alone") << "Hold" << 0;
    QTest::newRow("Door:5") << "Door:5" << 0;
    QTest::newRow("lower case") << "idle" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("correct spelling is not the report text") << "Disconnected" << 0;
    QTest::newRow("whole text only") << "Idle " << 0;
}

void TestDeviceStatus::fromReportText()
{
    QFETCH(QString, text);
    QFETCH(int, status);
    QCOMPARE(int(DeviceStatus::statusFromName(text)), status);
}

void TestDeviceStatus::displayTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("UNKNOWN") << 0 << "Unknown";
    QTest::newRow("IDLE") << 1 << "Idle";
    // The display text drops the number, so both hold states read the same.
    QTest::newRow("HOLD0") << 5 << "Hold";
    QTest::newRow("HOLD1") << 6 << "Hold";
    QTest::newRow("DOOR0") << 9 << "Door";
    QTest::newRow("JOG") << 10 << "Jog";
    QTest::newRow("DOOR4") << 14 << "Door";
    QTest::newRow("DISCONECTED") << 15 << "Disconected";
    // One past the last state, 15. A value outside the enum gives an empty text, not "Unknown".
    QTest::newRow("no state") << 16 << "";
    QTest::newRow("negative") << -1 << "";
}

void TestDeviceStatus::displayTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    // The cast lets the rows pass numbers that no enumerator has.
    QCOMPARE(DeviceStatus::statusText(DeviceStatus::Status(status)), text);
}

void TestDeviceStatus::keyNamesAndValues()
{
    // fromType() finds the enum because it is registered with the meta-object system; the key
    // names below are the identifiers in the code.
    const QMetaEnum meta = QMetaEnum::fromType<DeviceStatus::Status>();
    QCOMPARE(QByteArray(meta.enumName()), QByteArray("Status"));
    const QList<QByteArray> keys{"UNKNOWN", "IDLE",  "ALARM", "RUN", "HOME",  "HOLD0", "HOLD1", "QUEUE",
                                 "CHECK",   "DOOR0", "JOG",   "DOOR1", "DOOR2", "DOOR3", "DOOR4", "DISCONECTED"};
    // Comparing the count first catches an added state, which the loop over the expected keys
    // would miss.
    QCOMPARE(meta.keyCount(), keys.size());
    // The index in the list is the expected value, so the states must stay contiguous from 0 to
    // 15. Inserting one in the middle shifts the others and fails here.
    for (int value = 0; value < keys.size(); ++value)
        QCOMPARE(QByteArray(meta.valueToKey(value)), keys.at(value));
}

QCNC_TEST(TestDeviceStatus)
#include "TestDeviceStatus.moc"
