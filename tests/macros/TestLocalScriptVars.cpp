/*
 * Checks that a script reads the configuration live through a LocalScriptVars object bound to the
 * global "$". One case puts a Config into the provider's slot and reads it from C++ and then from
 * a script. The other leaves the slot unset and expects a null params() and a script exception.
 */
#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigProperties.h"
#include "macros/LocalScriptVars.h"
#include "tests/support/TestRegistry.h"

#include <QScriptEngine>
#include <QTest>

using controller::config::Config;

// What a macro sees of the program through "$".
class TestLocalScriptVars : public QObject
{
    Q_OBJECT
private slots:
    void paramsReadTheProvidersConfiguration();
    void withoutConfigurationParamsIsNull();
};

void TestLocalScriptVars::paramsReadTheProvidersConfiguration()
{
    controller::CncInfo info;
    info.setDeviceId(controller::CncInfoState::SERA_4B);
    Config config(info, nullptr);
    config.setValue(controller::config::ConfigKeys::MAX_TRAVEL_VALUE_Z, 95.5);
    controller::CncDataProvider provider;
    provider.set(provider.configSlot, &config);

    QObject executor;
    // The executor is the parent and deletes vars. The engine is declared later, so it is gone
    // before the object it wraps.
    auto *vars = new LocalScriptVars(&executor, &provider);
    QCOMPARE(vars->parent(), &executor);
    QVERIFY(vars->params());
    QCOMPARE(vars->params()->parent(), vars);
    QCOMPARE(vars->params()->configuration(), &config);

    QScriptEngine engine;
    engine.globalObject().setProperty("$", engine.newQObject(vars));
    QCOMPARE(engine.evaluate("$.params.maxTravelValueZ").toNumber(), 95.5);
    // The same binding must show the new value: 40.0 * 2 gives 80, while a copy taken at the first
    // read would give 191.
    config.setValue(controller::config::ConfigKeys::MAX_TRAVEL_VALUE_Z, 40.0);
    QCOMPARE(engine.evaluate("$.params.maxTravelValueZ * 2").toNumber(), 80.0);
}

void TestLocalScriptVars::withoutConfigurationParamsIsNull()
{
    controller::CncDataProvider provider;
    LocalScriptVars vars(nullptr, &provider);
    QVERIFY(!vars.params());
    QScriptEngine engine;
    // With its default ownership newQObject leaves deletion to C++, which an object on the stack
    // needs.
    engine.globalObject().setProperty("$", engine.newQObject(&vars));
    // A script error, not a failing read inside the engine.
    const QScriptValue result = engine.evaluate("$.params.maxTravelValueZ");
    QVERIFY(engine.hasUncaughtException());
    QVERIFY(result.isError());
}

QCNC_TEST(TestLocalScriptVars)
#include "TestLocalScriptVars.moc"
