/*
 * Checks that a controller hands out its models through the provider interface, and that a parser
 * state report moves the coordinate system without a command going back to the board. Both tests
 * build a bare controller and open no connection, so they rest on its defaults.
 */
#include "controller/Axes.h"
#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace controller;

class TestControllerModels : public QObject
{
    Q_OBJECT
private slots:
    void controllerOffersItsModels();
    void parserStateMovesTheCoordinateSystemSilently();
};

void TestControllerModels::controllerOffersItsModels()
{
    Controller controller;
    // The getters run through the base interface, which is also what the proxy below wraps.
    CncDataProvider *provider = &controller;
    QVERIFY(provider->cncInfo());
    QVERIFY(provider->config());
    QCOMPARE(provider->config()->count(), 280);
    QVERIFY(provider->cncGrblParams());
    QVERIFY(provider->coordinateSystem());
    QVERIFY(provider->axes());
    QVERIFY(provider->workPosition());
    QVERIFY(provider->cncParserState());
    // The bitmap has one bit per axis index: A is index 3, and 1 << 3 = 8.
    QVERIFY(provider->axes()->a()->isRotary()); // default $376 = 8

    // A proxy of the controller reads the same objects.
    CncDataProxyProvider proxy(provider);
    QCOMPARE(proxy.config(), provider->config());
}

void TestControllerModels::parserStateMovesTheCoordinateSystemSilently()
{
    Controller controller;
    CoordinateSystem *cs = controller.coordinateSystem();
    // Attached before the report is parsed, so a command sent during parsing would be counted.
    QSignalSpy send(cs, &CoordinateSystem::sendCommand);
    controller.cncParserState()->parseParserState("[GC:G0 G56 G17 G21 G90 G94 M5 M9 T0 F0 S0]; ok");
    QCOMPARE(cs->current(), CoordinateSystem::G56);
    QCOMPARE(send.count(), 0);
}

QCNC_TEST(TestControllerModels)
#include "TestControllerModels.moc"
