/*
 * Checks which buttons alarmMessageButtons() gives for an alarm number, one data row per number,
 * including numbers outside the table such as 0 and 99, which get a plain Ok.
 */
#include "machine/AlarmButtons.h"
#include "tests/support/TestRegistry.h"

#include <QMessageBox>
#include <QTest>

// The buttons of the alarm box, as the message box's own flags.
class TestAlarmButtons : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
};

void TestAlarmButtons::buttons_data()
{
    QTest::addColumn<int>("alarm");
    QTest::addColumn<int>("buttons");

    // Apply is the flag that stands for Home in these rows. The flags are compared as one number,
    // so an extra button fails as surely as a missing one.
    const int okHome = QMessageBox::Ok | QMessageBox::Apply;
    for (int alarm = 1; alarm <= 9; ++alarm)
        QTest::addRow("alarm %d: Ok, Home", alarm) << alarm << okHome;
    // The cast matters: the column holds int, and a bare enumerator would be streamed as another
    // type.
    QTest::newRow("emergency stop: Ok") << 10 << int(QMessageBox::Ok);
    QTest::newRow("homing required: Home only") << 11 << int(QMessageBox::Apply);
    QTest::newRow("12: not in the table") << 12 << int(QMessageBox::Ok);
    QTest::newRow("13: not in the table") << 13 << int(QMessageBox::Ok);
    QTest::newRow("spindle alarm: Reset only") << 14 << int(QMessageBox::Reset);
    for (int alarm = 15; alarm <= 18; ++alarm)
        QTest::addRow("alarm %d: Ok", alarm) << alarm << int(QMessageBox::Ok);
    QTest::newRow("0") << 0 << int(QMessageBox::Ok);
    QTest::newRow("unknown") << 99 << int(QMessageBox::Ok);
}

void TestAlarmButtons::buttons()
{
    QFETCH(int, alarm);
    QFETCH(int, buttons);
    QCOMPARE(alarmMessageButtons(alarm), buttons);
}

QCNC_TEST(TestAlarmButtons)
#include "TestAlarmButtons.moc"
