/*
 * Checks which settings the factory defaults hold for a given board, and with what text. A CncInfo
 * describes the board (axes, encoders, options), and the builder fills a map from setting number
 * to text with the keys that this board has. The full defaults add a zero fill for the other keys,
 * while the reset set leaves out the control channel and the network. Most tests compare whole key
 * lists, so a key too many fails as well as a missing one.
 */
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/DefaultConfig.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace controller::config;
using controller::CncInfo;

namespace {

// The keys of the base table, written for every board.
const QList<int> baseKeys = {0,  1,  2,  3,  4,  5,  6,  10, 11, 12, 13, 14, 15,  16,  17,  18,  19,  20,
                             21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,  34,  35,  36,  37,  39,
                             40, 41, 42, 43, 44, 45, 46, 47, 48, 56, 57, 58, 59,  60,  61,  62,  63,  64,
                             65, 341, 342, 343, 344, 370, 372, 374, 375, 376, 450, 453, 454, 455};
// First key of each per-axis family; the axis index is added to it. The rate of Z, index 2, is 110
// + 2 = 112.
const QList<int> axisFamilies = {100, 110, 120, 130, 160, 170, 180, 190, 210, 230};

// Lists the keys expected for a board without options. Three axes give 68 base keys and 10
// families x 3 = 98 keys, or 99 with the control channel setting 452.
QList<int> expectedPlainKeys(int axes, bool withChannel)
{
    QList<int> keys = baseKeys;
    for (int family : axisFamilies) {
        for (int axis = 0; axis < axes; ++axis)
            keys << family + axis;
    }
    if (withChannel)
        keys << 452;
    // QMap::keys() returns ascending keys, so the expected list needs the same order: the axis
    // keys belong between 65 and 341, and 452 before 453.
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

class TestDefaultConfig : public QObject
{
    Q_OBJECT
private slots:
    void boardWithoutOptionsWritesBaseAndItsAxes_data();
    void boardWithoutOptionsWritesBaseAndItsAxes();
    void axisValues_data();
    void axisValues();
    void autosquaringWritesSecondPullOffOfSquaredAxesOnly();
    void encodersOfTheBoardOnly();
    void ethernetAndPlasmaAndAnalogOptions();
    void fullDefaultsHoldEveryKeyWithZeroFill();
    void resetConfigLeavesControlChannelAndNetwork();
    void proposedMotionValuesAreTheFactoryOnesForSixAxes();
};

void TestDefaultConfig::boardWithoutOptionsWritesBaseAndItsAxes_data()
{
    QTest::addColumn<int>("axes");
    QTest::addColumn<bool>("keepChannel");
    // Keeping the channel means that 452 is not written, so the board's own value stays; the flag
    // is therefore negated for the expected keys.
    QTest::newRow("3 axes, reset") << 3 << true;
    QTest::newRow("3 axes, defaults") << 3 << false;
    QTest::newRow("1 axis") << 1 << false;
    QTest::newRow("6 axes") << 6 << true;
}

void TestDefaultConfig::boardWithoutOptionsWritesBaseAndItsAxes()
{
    QFETCH(int, axes);
    QFETCH(bool, keepChannel);
    CncInfo info;
    info.setAxesCount(axes);
    QMap<int, QString> values;
    // The builder writes straight into the map it was given, which starts empty here, so the map
    // holds nothing but its output.
    DefaultConfigBuilder(&info, &values).build(keepChannel);
    QCOMPARE(values.keys(), expectedPlainKeys(axes, !keepChannel));
    if (!keepChannel)
        QCOMPARE(values.value(452), QString("0"));
}

void TestDefaultConfig::axisValues_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // Axis indexes run X, Y, Z, A, B, C from 0, so key 105 is family 100 for C. Float settings are
    // written with six decimals, integer settings with none.
    QTest::newRow("resolution X") << 100 << "71.100000";
    QTest::newRow("resolution Z") << 102 << "800.000000";
    QTest::newRow("resolution C") << 105 << "71.100000";
    QTest::newRow("rate Y") << 111 << "12000.000000";
    QTest::newRow("rate Z") << 112 << "2500.000000";
    QTest::newRow("rate B") << 114 << "5760.000000";
    QTest::newRow("acceleration Z") << 122 << "300.000000";
    QTest::newRow("acceleration A") << 123 << "400.000000";
    QTest::newRow("travel Y") << 131 << "1220.000000";
    QTest::newRow("travel A") << 133 << "360.000000";
    QTest::newRow("pull-off Z") << 192 << "2.000000";
    QTest::newRow("pull-off A") << 193 << "3.000000";
    QTest::newRow("search type C (integer)") << 235 << "0";
    QTest::newRow("arc tolerance") << 12 << "0.002000";
    QTest::newRow("junction deviation") << 11 << "0.010000";
    QTest::newRow("spindle maximum (integer)") << 30 << "24000";
    QTest::newRow("rotary bitmap") << 376 << "8";
    QTest::newRow("control signals without ethernet") << 14 << "15";
}

void TestDefaultConfig::axisValues()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    CncInfo info;
    // Six axes, so that the rows for A, B and C see factory values and not the zero fill.
    info.setAxesCount(6);
    QCOMPARE(defaultValues(info).value(key), text);
}

void TestDefaultConfig::autosquaringWritesSecondPullOffOfSquaredAxesOnly()
{
    CncInfo info;
    info.setAxesCount(4);
    info.setAutosquaring("XYBC"); // B and C lie beyond the board's axes
    // Takes the values without the zero fill; with it, contains() could not tell a written key
    // from a filled one.
    const QMap<int, QString> values = defaultValuesOnly(info);
    QCOMPARE(values.value(451), QString("0"));
    // The second pull-off of an axis is 200 plus its index, so X and Y give 200 and 201. B and C
    // would be 204 and 205, which the loop below rules out.
    QCOMPARE(values.value(200), QString("2.000000"));
    QCOMPARE(values.value(201), QString("2.000000"));
    for (int key : {202, 203, 204, 205})
        QVERIFY2(!values.contains(key), qPrintable(QString::number(key)));

    CncInfo none; // mask -1: autosquaring not reported
    none.setAxesCount(6);
    const QMap<int, QString> plain = defaultValuesOnly(none);
    QVERIFY(!plain.contains(451));
    for (int key = 200; key <= 205; ++key)
        QVERIFY(!plain.contains(key));
}

void TestDefaultConfig::encodersOfTheBoardOnly()
{
    CncInfo info;
    info.setEncodersCount(2);
    const QMap<int, QString> values = defaultValuesOnly(info);
    // Encoder families lie 10 apart, and the encoder index is added. With two encoders family 500
    // must hold 500 and 501, but none of 502 to 505.
    for (int family = 500; family <= 660; family += 10) {
        if (family >= 540 && family <= 550)
            continue; // no encoder keys there
        QVERIFY2(values.contains(family) && values.contains(family + 1), qPrintable(QString::number(family)));
        for (int encoder = 2; encoder < 6; ++encoder)
            QVERIFY2(!values.contains(family + encoder), qPrintable(QString::number(family + encoder)));
    }
    QCOMPARE(values.value(530), QString("0.005000"));
    // Family 640 for the second encoder, index 1.
    QCOMPARE(values.value(641), QString("100"));
    QCOMPARE(values.value(661), QString("500"));
}

void TestDefaultConfig::ethernetAndPlasmaAndAnalogOptions()
{
    CncInfo info;
    info.setEthernet(true);
    info.setPlasma(true);
    info.setAdcChannelsCount(1);
    const QMap<int, QString> values = defaultValuesOnly(info);
    // 15 + 16 + 32768 = 32799: the four low bits that a board without ethernet gets, and two more.
    QCOMPARE(values.value(14), QString("32799"));
    QCOMPARE(values.value(456), QString("1"));
    QCOMPARE(values.value(362), QString("-1"));
    QCOMPARE(values.value(364), QString("-10"));
    QCOMPARE(values.value(363), QString("0.100000"));
    QCOMPARE(values.value(472), QString("0.200000"));
    QCOMPARE(values.value(477), QString("10"));
    QVERIFY(!values.contains(300)); // network settings are never written
    QVERIFY(!values.contains(317));
}

void TestDefaultConfig::fullDefaultsHoldEveryKeyWithZeroFill()
{
    CncInfo info; // the board before identification
    // No parent is passed, so the unique_ptr is the owner that deletes the config.
    std::unique_ptr<Config> config(newDefaultConfig(info, nullptr));
    QCOMPARE(config->count(), 280);
    QVERIFY(!config->isFromController());
    QCOMPARE(config->value(452), QString("0"));
    QCOMPARE(config->value(103), QString("0.0")); // A not on the board: zero fill
    // A network setting: the full defaults list it, although defaultValuesOnly() leaves it out.
    QCOMPARE(config->value(300), QString("0"));
    QCOMPARE(config->value(102), QString("800.000000"));
    QCOMPARE(config->rotaryAxisBitmap(), 8);
    // Every default is writable as it is.
    QString error;
    // One command for each of the 280 keys, zero-filled ones included, so no value was refused on
    // the way.
    QCOMPARE(config->toCommands(&error).size(), 280);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDefaultConfig::resetConfigLeavesControlChannelAndNetwork()
{
    CncInfo info;
    std::unique_ptr<Config> reset(newResetConfig(info, nullptr));
    QVERIFY(!reset->contains(452));
    QVERIFY(!reset->contains(301));
    QVERIFY(!reset->contains(457));
    // The board before identification counts as three axes, which makes 98 keys.
    QCOMPARE(reset->values().keys(), expectedPlainKeys(3, false));
    QVERIFY(!reset->toCommands().isEmpty());
}

void TestDefaultConfig::proposedMotionValuesAreTheFactoryOnesForSixAxes()
{
    CncInfo info;
    info.setAxesCount(6);
    const QMap<int, QString> factory = defaultValuesOnly(info);
    // Takes no board description, so the result cannot depend on the connected machine.
    const QMap<int, QString> proposed = proposedMotionValues();
    // Every axis, whatever the board has, and no option the board may lack.
    QCOMPARE(proposed.keys(), expectedPlainKeys(6, false));
    // The machine they are proposed for: A, B and C rotary.
    const QMap<int, QString> own{{130, "1010.000000"}, {131, "1200.000000"}, {376, "56"},
                                 {123, "300.000000"},  {124, "300.000000"},  {125, "300.000000"}};
    // A key listed in own must have that value, any other key the factory one. The rotary bitmap
    // 56 is 8 + 16 + 32, the bits of A, B and C.
    for (auto it = proposed.constBegin(); it != proposed.constEnd(); ++it)
        QCOMPARE(it.value(), own.value(it.key(), factory.value(it.key())));
}

QCNC_TEST(TestDefaultConfig)
#include "TestDefaultConfig.moc"
