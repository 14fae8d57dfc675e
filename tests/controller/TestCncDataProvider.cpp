/*
 * Checks that an object set in one provider can be read through proxies linked to it, also over
 * two links. The first case fixes the slot order, because a provider and a proxy must number their
 * slots alike. The others then set objects after linking, leave a proxy unlinked or link it to a
 * storage of another shape, and finally use a controller as the source. Objects on the stack stay
 * owned by the test; the slots just refer to them.
 */
#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using controller::CncDataProvider;
using controller::CncDataProxyProvider;

namespace {
// A storage of another shape.
class SmallStorage : public GenericWrapperStorage
{
public:
    GenericWrapper<QObject> only{this};
};

// The position in this list is the index the slot must have, so a slot that is added or moved has
// to be entered here at the same place. A proxy can be passed too, as it converts to the provider
// type.
QList<const GenericWrapperBase *> slotsOf(const CncDataProvider &p)
{
    return {&p.cncInfoSlot,    &p.configSlot,           &p.cncStatusSlot, &p.sendQueueSlot,
            &p.connectionSlot, &p.cncGrblParamsSlot,    &p.coordinateSystemSlot, &p.axesSlot,
            &p.workPositionSlot, &p.cncParserStateSlot};
}
} // namespace

// The ten slots through which the program reaches the controller's objects.
class TestCncDataProvider : public QObject
{
    Q_OBJECT
private slots:
    void slotIndexesFollowTheTable();
    void proxyReadsThroughToTheRealProvider();
    void unlinkedOrMismatchedProxyReadsNull();
    void controllerOffersItsConnection();
};

void TestCncDataProvider::slotIndexesFollowTheTable()
{
    CncDataProvider real;
    CncDataProxyProvider proxy;
    QCOMPARE(real.slotCount(), 10);
    const auto realSlots = slotsOf(real);
    const auto proxySlots = slotsOf(proxy);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(realSlots.at(i)->index(), i);
        QCOMPARE(proxySlots.at(i)->index(), i);
    }
}

void TestCncDataProvider::proxyReadsThroughToTheRealProvider()
{
    CncDataProvider real;
    CncDataProxyProvider controllerProxy(&real);
    CncDataProxyProvider windowProxy(&controllerProxy); // two links, as the main window has
    QVERIFY(!windowProxy.cncStatus());
    // Set after the links were made: the links point at slots, not objects.
    controller::CncStatus status;
    controller::connection::Connection link;
    QVERIFY(real.set(real.cncStatusSlot, &status));
    QVERIFY(real.set(real.connectionSlot, &link));
    QCOMPARE(controllerProxy.cncStatus(), &status);
    QCOMPARE(windowProxy.cncStatus(), &status);
    QCOMPARE(windowProxy.connection(), &link);
    QVERIFY(!windowProxy.cncInfo());

    GenericWrapperBase outside(nullptr);
    QCOMPARE(outside.index(), -1);
    // A wrapper made without a storage has no place in the list, and set() refuses it by returning
    // false.
    QVERIFY(!real.set(outside, &status)); // an index outside the list
}

void TestCncDataProvider::unlinkedOrMismatchedProxyReadsNull()
{
    CncDataProvider real;
    controller::CncStatus status;
    real.set(real.cncStatusSlot, &status);
    CncDataProxyProvider unlinked;
    QVERIFY(!unlinked.cncStatus());
    // This storage has one slot, while the status slot has index 2, so the read finds no
    // counterpart and gives null.
    SmallStorage small;
    unlinked.linkTo(&small);
    QVERIFY(!unlinked.cncStatus());
    // Linking again replaces the earlier target, so the same proxy object recovers.
    unlinked.linkTo(&real);
    QCOMPARE(unlinked.cncStatus(), &status);
}

void TestCncDataProvider::controllerOffersItsConnection()
{
    controller::Controller controller;
    QVERIFY(controller.connection());
    QCOMPARE(controller.connection()->parent(), &controller);
    CncDataProxyProvider window(&controller);
    QCOMPARE(window.connection(), controller.connection());
    QVERIFY(!window.connection()->isConnected());
}

QCNC_TEST(TestCncDataProvider)
#include "TestCncDataProvider.moc"
