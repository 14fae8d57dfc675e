/*
 * Exercises the record of what a board says about itself: axes, inputs and outputs, model,
 * firmware version and the state "initialized". The setters clean up their input, by clamping a
 * count, turning letters into a bit mask or replacing an unknown id with 0, and the cases check
 * the stored value and not the given one. The state does not follow the setters by itself:
 * updateState() has to be called after them, and stateChanged is sent just when the state flips.
 * reset() is the way back to the defaults.
 */
#include "controller/CncInfo.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using controller::CncInfo;
namespace CncInfoState = controller::CncInfoState;

class TestCncInfo : public QObject
{
    Q_OBJECT
private slots:
    void freshObjectHasDefaults();
    void axesCountIsClamped_data();
    void axesCountIsClamped();
    void autosquaringLetters_data();
    void autosquaringLetters();
    void outputFeaturesSetAndClearBits();
    void inputsAsCountOrNames();
    void deviceIdAndModelName_data();
    void deviceIdAndModelName();
    void firmwareVersionCheck_data();
    void firmwareVersionCheck();
    void stateChangesOnceWhenComplete();
    void resetRestoresEverything();
};

void TestCncInfo::freshObjectHasDefaults()
{
    CncInfo info;
    QCOMPARE(info.axesCount(), 3);
    QCOMPARE(info.digitalInputsCount(), 1);
    QCOMPARE(info.digitalOutputsCount(), 1);
    QVERIFY(!info.hasAutosquaring());
    for (int axis = 0; axis < 6; ++axis)
        QVERIFY(!info.isAxisAutosquared(axis));
    // Text fields that were not reported hold a readable placeholder and are not empty, so code
    // that tests for emptiness would miss them. The key joins name and serial with an underscore,
    // which gives "Not set_Not set".
    QCOMPARE(info.boardName(), QString("Not set"));
    QCOMPARE(info.boardSerial(), QString("Not set"));
    QCOMPARE(info.boardKey(), QString("Not set_Not set"));
    QCOMPARE(info.version(), QString("Undefined"));
    QVERIFY(!info.isInitialized());
    QCOMPARE(info.modelName(), QString("NOT_INITIALIZED"));
    QCOMPARE(info.extBoardInputsCount(), 16);
}

// Stored counts stay within 1 to 6: 9 is lowered to 6, while 0 and -2 are raised to 1. A value
// within the range passes unchanged.
void TestCncInfo::axesCountIsClamped_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::newRow("9") << 9 << 6;
    QTest::newRow("6") << 6 << 6;
    QTest::newRow("4") << 4 << 4;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-2") << -2 << 1;
}

void TestCncInfo::axesCountIsClamped()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    CncInfo info;
    info.setAxesCount(given);
    QCOMPARE(info.axesCount(), stored);
    // Three axes are the base set, so 4 is the first count with additional ones; the clamped value
    // decides, not the given one.
    QCOMPARE(info.hasAdditionalAxes(), stored > 3);
}

// Each axis has one bit in the order X, Y, Z, A, B, C. "XY" gives 1 + 2 = 3, A alone gives 8, and
// X, Z and C give 1 + 4 + 32 = 37. Blanks are skipped.
void TestCncInfo::autosquaringLetters_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("mask");
    QTest::newRow("X and Y") << "XY" << 3;
    QTest::newRow("A alone") << "A" << 8;
    QTest::newRow("X Z C with blanks") << " X Z C " << (1 | 4 | 32);
    QTest::newRow("lower case matches nothing") << "xy" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestCncInfo::autosquaringLetters()
{
    QFETCH(QString, letters);
    QFETCH(int, mask);
    CncInfo info;
    info.setAutosquaring(letters);
    QCOMPARE(info.autosquaringMask(), mask);
    // Reported even when no letter matched.
    QVERIFY(info.hasAutosquaring());
    for (int axis = 0; axis < 6; ++axis)
        QCOMPARE(info.isAxisAutosquared(axis), bool(mask & (1 << axis)));
}

// The letters S, R, M and F stand for the bits 1, 2, 4 and 8 together. The second call must drop
// the 8 set by F, so a new text replaces the mask and does not add to it. Lower case counts here,
// unlike in the autosquaring letters.
void TestCncInfo::outputFeaturesSetAndClearBits()
{
    CncInfo info;
    info.setOutputFeatures("F");
    QCOMPARE(info.outputFeatures(), 8);
    info.setOutputFeatures("  s r m  ");
    QCOMPARE(info.outputFeatures(), 1 | 2 | 4);
}

void TestCncInfo::inputsAsCountOrNames()
{
    CncInfo info;
    // Names are stored in lower case and without repeats, but the count includes the repeat: three
    // entries give 3 inputs and two names. hasInput() accepts upper case all the same.
    info.setInputs("I1,I2,I1");
    QCOMPARE(info.inputNames(), QStringList({"i1", "i2"}));
    QCOMPARE(info.digitalInputsCount(), 3);
    QVERIFY(info.hasInput("I2"));
    QVERIFY(!info.hasInput("I3"));

    // A plain number changes the count and leaves the names from the earlier call in place, so the
    // count and the names can differ.
    info.setInputs("5");
    QCOMPARE(info.digitalInputsCount(), 5);
    QCOMPARE(info.inputNames(), QStringList({"i1", "i2"}));
}

void TestCncInfo::deviceIdAndModelName_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("extensionBoard");
    QTest::addColumn<bool>("doorInput");
    QTest::newRow("SERA_4B") << 4 << 4 << "SERA-4B" << false << true;
    QTest::newRow("KORA_3A") << 1 << 1 << "KORA-3A" << false << false;
    QTest::newRow("KORA_3B") << 7 << 7 << "KORA-3B" << false << false;
    QTest::newRow("SERA_6E") << 11 << 11 << "SERA-6E" << false << true;
    QTest::newRow("PAX_16x16") << 12 << 12 << "PAX-16x16" << true << true;
    // An id in a gap of the table is stored as 0, as is a negative one, and is then treated as an
    // uninitialized controller that has a door input.
    QTest::newRow("gap 8") << 8 << 0 << "NOT_INITIALIZED" << false << true;
    QTest::newRow("negative") << -1 << 0 << "NOT_INITIALIZED" << false << true;
}

void TestCncInfo::deviceIdAndModelName()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    QFETCH(QString, model);
    QFETCH(bool, extensionBoard);
    QFETCH(bool, doorInput);
    CncInfo info;
    info.setDeviceId(given);
    // The type is derived from the id as stored, so setDeviceId() has to come first; for a given 8
    // this passes 0.
    info.setDeviceType(info.deviceId());
    QCOMPARE(info.deviceId(), stored);
    QCOMPARE(info.modelName(), model);
    QCOMPARE(info.isExtensionBoard(), extensionBoard);
    QCOMPARE(info.deviceType(), int(extensionBoard ? CncInfoState::DeviceType::EXTENSION_BOARD
                                                   : CncInfoState::DeviceType::CONTROLLER));
    QCOMPARE(info.hasDoorInput(), doorInput);
}

void TestCncInfo::firmwareVersionCheck_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("micro");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<QString>("text");
    QTest::newRow("minimum") << 4 << 4 << 40 << true << "4.4.40";
    QTest::newRow("newer minor") << 4 << 5 << 0 << true << "4.5.0";
    QTest::newRow("newer major") << 5 << 0 << 0 << true << "5.0.0";
    QTest::newRow("one micro short") << 4 << 4 << 39 << false << "4.4.39";
    // The parts are compared from left to right, and a later part matters just when the earlier
    // ones are equal. So 4.3.99 fails despite its high micro number, and 5.0.0 passes despite its
    // zeros.
    QTest::newRow("older minor, higher micro") << 4 << 3 << 99 << false << "4.3.99";
    QTest::newRow("older major") << 3 << 9 << 99 << false << "3.9.99";
}

void TestCncInfo::firmwareVersionCheck()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, micro);
    QFETCH(bool, supported);
    QFETCH(QString, text);
    CncInfo info;
    // The return value tells whether the version is supported; the numbers are stored either way,
    // so a refused version can still be shown.
    QCOMPARE(info.setFirmwareVersion(major, minor, micro), supported);
    QCOMPARE(info.firmwareVersion(), text);
    QCOMPARE(info.firmwareMicro(), micro);
}

void TestCncInfo::stateChangesOnceWhenComplete()
{
    CncInfo info;
    QSignalSpy spy(&info, &CncInfo::stateChanged);
    // Five facts make the record complete: version, firmware version, revision, build date and
    // build time. With four of them updateState() returns false and sends nothing.
    info.setVersion("1.1h");
    info.setFirmwareVersion(4, 4, 40);
    info.setRevision("r1");
    info.setBuildDate("2024-01-01");
    QVERIFY(!info.updateState()); // build time still unknown
    QCOMPARE(spy.count(), 0);
    info.setBuildTime("12:00:00");
    QVERIFY(info.updateState());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // Complete stays complete until a reset, whatever is set afterwards.
    info.setVersion("Undefined");
    QVERIFY(info.updateState());
    QCOMPARE(spy.count(), 1);
}

void TestCncInfo::resetRestoresEverything()
{
    CncInfo info;
    QSignalSpy spy(&info, &CncInfo::stateChanged);
    // The signal announces a change, and a record that was never complete has none to announce.
    info.reset(); // incomplete: nothing to announce
    QCOMPARE(spy.count(), 0);

    info.setVersion("v");
    info.setFirmwareVersion(4, 4, 40);
    info.setRevision("r");
    info.setBuildDate("d");
    info.setBuildTime("t");
    // Without this call the record would not count as complete, and the reset below would send no
    // signal.
    info.updateState();
    info.setControllerId(12);
    info.setInputs("I1 I2");
    info.setAxesCount(5);
    info.setAutosquaring("X");
    info.setBoardName("SERA");
    // Drops the signal sent on completion, so the one counted next belongs to the reset.
    spy.clear();

    info.reset();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!info.isInitialized());
    QCOMPARE(info.controllerId(), 0);
    QVERIFY(info.inputNames().isEmpty());
    QCOMPARE(info.axesCount(), 3);
    QVERIFY(!info.hasAutosquaring());
    QCOMPARE(info.boardName(), QString("Not set"));
    QCOMPARE(info.firmwareVersion(), QString("Undefined"));
}

QCNC_TEST(TestCncInfo)
#include "TestCncInfo.moc"
