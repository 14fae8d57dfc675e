/*
 * Checks which received lines controller::isFirmwareBanner() takes for a firmware's banner. Each
 * row of banners_data() holds one line and the expected answer, and Qt Test runs banners() once
 * per row, so a new case needs only a row.
 */
#include "controller/FirmwareBanner.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

class TestFirmwareBanner : public QObject
{
    Q_OBJECT
private slots:
    void banners_data();
    void banners();
};

void TestFirmwareBanner::banners_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("banner");
    QTest::newRow("Grbl 1.1h") << "Grbl 1.1h ['$' for help]" << true;
    QTest::newRow("Grbl 0.9j") << "Grbl 0.9j ['$' for help]" << true;
    QTest::newRow("grblHAL") << "GrblHAL 1.1f ['$' or '$HELP' for help]" << true;
    QTest::newRow("this firmware") << "Dravlin 4.4.40 ['$' for help]" << true;
    // This name may follow other text, whereas Grbl counts only at the very start: the alarm,
    // message and leading blank rows below are refused for that.
    QTest::newRow("this firmware after other text") << "[MSG:Boot] DRAVLIN 4.4x" << true;
    QTest::newRow("this firmware, tab") << "DRAVLIN\t4.5.1" << true;
    QTest::newRow("lower case") << "grbl 1.1h" << true;
    QTest::newRow("this firmware in lower case") << "[msg:boot] dravlin 4.4x" << true;
    QTest::newRow("version too short") << "DRAVLIN 4" << false;
    // One more character must follow "4.4": the "4.4x" and "4.4.40" rows above pass, this one ends
    // too early.
    QTest::newRow("version without a character after") << "DRAVLIN 4.4" << false;
    QTest::newRow("two blanks") << "DRAVLIN  4.4.40" << false;
    QTest::newRow("alarm mentioning grbl") << "ALARM:1 Grbl 1.1h" << false;
    QTest::newRow("message mentioning grbl") << "[MSG:Reset to continue] Grbl 1.1h" << false;
    QTest::newRow("ok") << "ok" << false;
    QTest::newRow("status report") << "<Idle|MPos:0.000,0.000,0.000|FS:0,0>" << false;
    QTest::newRow("leading blank") << " Grbl 1.1h" << false;
}

void TestFirmwareBanner::banners()
{
    QFETCH(QString, line);
    QFETCH(bool, banner);
    QCOMPARE(controller::isFirmwareBanner(line), banner);
}

QCNC_TEST(TestFirmwareBanner)
#include "TestFirmwareBanner.moc"
