/*
 * Checks what a script gets when it reads a Config through ConfigProperties as the global object
 * "params": the type, the converted value and whether it is current. ScriptedConfig holds the
 * configuration and the engine together. A test prepares the values, calls expose() once and then
 * evaluates expressions. Values are converted at the read, so what is set or merged after expose()
 * shows in the next evaluate().
 */
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigProperties.h"
#include "tests/support/TestRegistry.h"

#include <QScriptEngine>
#include <QTest>

using namespace controller::config;

namespace {

// The full configuration of a board, as the controller's main configuration
// is, read by a script as "params".
struct ScriptedConfig
{
    // Parent of the configuration and of the properties object. It is declared before the engine
    // and so destroyed after it, which means the engine is gone before the objects its script
    // values refer to.
    QObject owner;
    Config *config;
    QScriptEngine engine;

    ScriptedConfig()
    {
        controller::CncInfo info;
        info.setDeviceId(controller::CncInfoState::SERA_6E);
        // Six axes go with the rows that read keys of A, B and C, such as 163, 134 and 125.
        info.setAxesCount(6);
        config = new Config(info, &owner);
    }
    // Made after the test has set its values, as a macro run would.
    void expose()
    {
        // newQObject() leaves ownership with Qt by default, so the properties object is deleted by
        // its parent and not by the script engine.
        engine.globalObject().setProperty("params", engine.newQObject(new ConfigProperties(config, &owner)));
    }
    QScriptValue evaluate(const QString &script) { return engine.evaluate(script); }
};

} // namespace

// Configuration values as a script reads them: typed, and read afresh on
// every access.
class TestConfigProperties : public QObject
{
    Q_OBJECT
private slots:
    void scriptReadsTypedValues_data();
    void scriptReadsTypedValues();
    void changesAreSeenOnTheNextRead();
    void propertiesAreReadOnly();
    void unknownTravelIsNotANumber();
};

void TestConfigProperties::scriptReadsTypedValues_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    // Rates are cut, not rounded: 5000.9 reads as 5000.
    QTest::newRow("max rate cut") << 110 << "5000.900000" << "axisMaxRateX" << "number" << "5000";
    // Cutting goes toward zero, so -12.7 gives -12, where rounding down would give -13.
    QTest::newRow("negative max rate cut toward zero") << 110 << "-12.7" << "axisMaxRateX" << "number" << "-12";
    QTest::newRow("acceleration C") << 125 << "250.500000" << "axisAccelerationC" << "number" << "250";
    QTest::newRow("rate not a number") << 111 << "fast" << "axisMaxRateY" << "number" << "0";
    QTest::newRow("travel B") << 134 << "123.250000" << "maxTravelValueB" << "number" << "123.25";
    QTest::newRow("resolution Z") << 102 << "400.000000" << "axisTravelResolutionZ" << "number" << "400";
    QTest::newRow("backlash A") << 163 << "0.050000" << "axisBacklashCompensationA" << "number" << "0.05";
    QTest::newRow("rotary bitmap") << 376 << "8" << "rotaryAxisBitmap" << "number" << "8";
    // The homing rows fit a test of single bits: 3 has bits 0 and 1 set and makes both properties
    // true, while 2 has only bit 1 and leaves homingEnabled false.
    QTest::newRow("homing 3: enabled") << 22 << "3" << "homingEnabled" << "boolean" << "true";
    QTest::newRow("homing 3: per axis") << 22 << "3" << "homingEnabledPerAxis" << "boolean" << "true";
    QTest::newRow("homing 2: not enabled") << 22 << "2" << "homingEnabled" << "boolean" << "false";
    QTest::newRow("homing 2: per axis") << 22 << "2" << "homingEnabledPerAxis" << "boolean" << "true";
    QTest::newRow("homing directions") << 23 << "5" << "homingDirectionInvert" << "number" << "5";
    QTest::newRow("junction deviation") << 11 << "0.010000" << "junctionDeviation" << "number" << "0.01";
    QTest::newRow("tool mode as its number") << 32 << "2" << "toolMode" << "number" << "2";
    // A number outside the known modes does not pass through: 9 reads as 5.
    QTest::newRow("tool mode out of range") << 32 << "9" << "toolMode" << "number" << "5";
    QTest::newRow("parking 5") << 41 << "5" << "parkingEnable" << "boolean" << "true";
    QTest::newRow("parking 0") << 41 << "0" << "parkingEnable" << "boolean" << "false";
    QTest::newRow("parking axis") << 42 << "2" << "parkingAxis" << "number" << "2";
    QTest::newRow("plasma mode") << 350 << "1" << "plasmaMode" << "number" << "1";
    QTest::newRow("pullout increment") << 56 << "5.000000" << "pulloutIncrement" << "number" << "5";
    QTest::newRow("pullout rate") << 57 << "100.500000" << "pulloutRate" << "number" << "100.5";
    QTest::newRow("parking target") << 58 << "-5.000000" << "parkingTarget" << "number" << "-5";
    QTest::newRow("parking fast rate") << 59 << "500.000000" << "parkingFastRate" << "number" << "500";
    QTest::newRow("hold actions") << 63 << "3" << "holdActionsBitmap" << "number" << "3";
    QTest::newRow("main channel") << 452 << "2" << "mainControlChannel" << "number" << "2";
    QTest::newRow("backup channel") << 456 << "1" << "backupControlChannel" << "number" << "1";
}

void TestConfigProperties::scriptReadsTypedValues()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, property);
    QFETCH(QString, type);
    QFETCH(QString, value);
    ScriptedConfig script;
    // A row whose key the board's configuration lacks fails here, before its value is compared.
    QVERIFY(script.config->contains(key));
    // The text is merged from a configuration of one key, because setValue() with a number writes
    // its own form, such as "200.000000", and could not carry a text like "fast".
    script.config->merge(Config(false, nullptr, {{key, text}}), true);
    script.expose();
    // typeof binds tighter than +, so the row for homing 3 gives "boolean true". A property that
    // does not exist raises no exception but reads as "undefined undefined", which the comparison
    // then rejects.
    const QScriptValue result = script.evaluate(QStringLiteral("typeof params.%1 + ' ' + params.%1").arg(property));
    QVERIFY2(!script.engine.hasUncaughtException(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), type + ' ' + value);
}

void TestConfigProperties::changesAreSeenOnTheNextRead()
{
    ScriptedConfig script;
    script.config->setValue(ConfigKeys::MAX_TRAVEL_VALUE_X, 300.0);
    script.expose();
    QCOMPARE(script.evaluate("params.maxTravelValueX").toNumber(), 300.0);
    script.config->setValue(ConfigKeys::MAX_TRAVEL_VALUE_X, 1250.5);
    script.config->setToolMode(controller::Tool::Laser);
    // "params" is still the object made before the change, so the new number shows that it keeps
    // no copy.
    QCOMPARE(script.evaluate("params.maxTravelValueX").toNumber(), 1250.5);
    QCOMPARE(script.evaluate("params.toolMode").toInt32(), 1);
}

void TestConfigProperties::propertiesAreReadOnly()
{
    ScriptedConfig script;
    script.config->setValue(ConfigKeys::MAX_TRAVEL_VALUE_Y, 200.0);
    script.expose();
    // The outcome of the assignment itself is not looked at. What counts is that neither the
    // script's view nor the stored text has moved.
    script.evaluate("params.maxTravelValueY = 5");
    QCOMPARE(script.evaluate("params.maxTravelValueY").toNumber(), 200.0);
    QCOMPARE(script.config->value(ConfigKeys::MAX_TRAVEL_VALUE_Y), QString("200.000000"));
}

// A travel the configuration does not know is no number a probe may go by
// (a macro's "G38.2Z-" + params.maxTravelValueZ); the next read brings it.
void TestConfigProperties::unknownTravelIsNotANumber()
{
    ScriptedConfig script;
    script.config->setValue(ConfigKeys::MAX_TRAVEL_VALUE_Z, 150.0);
    // Both keys exist in the configuration and the travel has just been set to 150, so the NaN
    // below comes from the mark and not from a missing value.
    script.config->markUnknown({ConfigKeys::MAX_TRAVEL_VALUE_Z, ConfigKeys::AXIS_MAX_RATE_Z});
    script.expose();
    // Compared as text because NaN is not equal even to itself.
    QCOMPARE(script.evaluate("String(params.maxTravelValueZ)").toString(), QStringLiteral("NaN"));
    QCOMPARE(script.evaluate("params.axisMaxRateZ").toInt32(), 0);
    // Merging a value for the key makes it known again, and the same "params" object then returns
    // 150.
    script.config->merge(Config(true, nullptr, {{ConfigKeys::MAX_TRAVEL_VALUE_Z, "150.000000"}}), true);
    QCOMPARE(script.evaluate("params.maxTravelValueZ").toNumber(), 150.0);
}

QCNC_TEST(TestConfigProperties)
#include "TestConfigProperties.moc"
