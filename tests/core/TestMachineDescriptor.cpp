/*
 * Checks two machine kinds, gantry and lathe, and the descriptor that selects between them. A
 * machine keeps a fixed list of supported tools and a changeable list of available ones, and
 * signals when the latter really changes. The descriptor emits changed directly on a switch, but
 * passes on the current machine's tool changes later, from the event loop. Tests therefore call
 * processEvents before they count forwarded signals, and build their own machines and descriptors
 * as locals so that nothing carries over.
 */
#include "core/machine/MachineDescriptor.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace machine;
using Tools = QList<ToolType>;
// QTest stores table columns by metatype; this lets addColumn and QFETCH carry whole tool lists.
Q_DECLARE_METATYPE(Tools)

class TestMachineDescriptor : public QObject
{
    Q_OBJECT
private slots:
    void kindsStartWithTheirTools();
    void setAvailableTools_data();
    void setAvailableTools();
    void sameAvailableListEmitsNothing();
    void selectingSameKindTwiceEmitsChangedOnce();
    void askedBeforeTheFirstSelection();
    void switchForwardsAvailableToolsOnceFromEventLoop();
    void burstOfToolChangesGivesOneEmission();
    void unknownTypeSelectsGantry();
    void firstDescriptorIsTheInstance();
};

void TestMachineDescriptor::kindsStartWithTheirTools()
{
    GantryMachine gantry;
    QCOMPARE(gantry.type(), Gantry);
    // List comparison is order-sensitive, so this pins the order of the kinds as well as their
    // presence.
    QCOMPARE(gantry.supportedTools(), Tools({tool::Milling, tool::Laser, tool::TangentialBlade, tool::Plasma}));
    // Plasma is supported but withheld until the main window offers it.
    QCOMPARE(gantry.availableTools(), Tools({tool::Milling, tool::Laser, tool::TangentialBlade}));
    QVERIFY(gantry.isToolSupported(tool::Plasma));
    QVERIFY(!gantry.isToolAvailable(tool::Plasma));
    QCOMPARE(gantry.firstSupportedTool(), tool::Milling);

    LatheMachine lathe;
    QCOMPARE(lathe.type(), Lathe);
    QCOMPARE(lathe.supportedTools(), Tools({tool::Lathe}));
    QCOMPARE(lathe.availableTools(), Tools({tool::Lathe}));
    QCOMPARE(lathe.firstAvailableTool(), tool::Lathe);
}

void TestMachineDescriptor::setAvailableTools_data()
{
    QTest::addColumn<bool>("lathe");
    QTest::addColumn<Tools>("requested");
    QTest::addColumn<Tools>("expected");
    // Emissions counts signals from a single call on a fresh machine, so it depends on how the
    // request, once cleaned up, compares with the starting list.
    QTest::addColumn<int>("emissions");
    QTest::addColumn<int>("first");

    QTest::newRow("duplicates collapse, sorted") << false << Tools({tool::Plasma, tool::Milling, tool::Plasma})
                                                 << Tools({tool::Milling, tool::Plasma}) << 1 << int(tool::Milling);
    // Lathe is no gantry tool, so nothing remains; the starting list was not empty, which makes
    // this a change, and the first available tool becomes None.
    QTest::newRow("unsupported dropped to empty") << false << Tools({tool::Lathe}) << Tools() << 1 << int(tool::None);
    QTest::newRow("empty request") << false << Tools() << Tools() << 1 << int(tool::None);
    QTest::newRow("reverse order sorted") << false << Tools({tool::TangentialBlade, tool::Laser})
                                          << Tools({tool::Laser, tool::TangentialBlade}) << 1 << int(tool::Laser);
    // Sorting comes before the comparison: this request turns into the starting list Milling,
    // Laser, TangentialBlade, hence no signal.
    QTest::newRow("same as now") << false << Tools({tool::TangentialBlade, tool::Milling, tool::Laser})
                                 << Tools({tool::Milling, tool::Laser, tool::TangentialBlade}) << 0
                                 << int(tool::Milling);
    QTest::newRow("None is never supported") << false << Tools({tool::None, tool::Laser}) << Tools({tool::Laser}) << 1
                                             << int(tool::Laser);
    // Milling is dropped and leaves just Lathe, which the lathe already offers, so no signal
    // follows.
    QTest::newRow("lathe keeps lathe") << true << Tools({tool::Milling, tool::Lathe}) << Tools({tool::Lathe}) << 0
                                       << int(tool::Lathe);
    QTest::newRow("lathe emptied") << true << Tools({tool::Milling}) << Tools() << 1 << int(tool::None);
}

void TestMachineDescriptor::setAvailableTools()
{
    QFETCH(bool, lathe);
    QFETCH(Tools, requested);
    QFETCH(Tools, expected);
    QFETCH(int, emissions);
    QFETCH(int, first);

    std::unique_ptr<Machine> machine;
    if (lathe)
        machine = std::make_unique<LatheMachine>();
    else
        machine = std::make_unique<GantryMachine>();
    // The spy is attached after construction and before the call, so it counts what this one
    // request emits.
    QSignalSpy spy(machine.get(), &Machine::availableToolsChanged);
    machine->setAvailableTools(requested);
    QCOMPARE(machine->availableTools(), expected);
    QCOMPARE(spy.count(), emissions);
    QCOMPARE(int(machine->firstAvailableTool()), first);
    // The supported kinds never change.
    QCOMPARE(machine->supportedTools().size(), lathe ? 1 : 4);
}

void TestMachineDescriptor::sameAvailableListEmitsNothing()
{
    GantryMachine gantry;
    QSignalSpy spy(&gantry, &Machine::availableToolsChanged);
    gantry.setAvailableTools({tool::Plasma, tool::Milling, tool::Plasma});
    QCOMPARE(spy.count(), 1);
    // The first call had collapsed its duplicate Plasma and stored Milling, Plasma; this request
    // equals the stored list, so the count stays at 1.
    gantry.setAvailableTools({tool::Milling, tool::Plasma});
    QCOMPARE(spy.count(), 1);
}

void TestMachineDescriptor::selectingSameKindTwiceEmitsChangedOnce()
{
    MachineDescriptor descriptor;
    QVERIFY(descriptor.machine() == nullptr);
    QSignalSpy changed(&descriptor, &MachineDescriptor::changed);
    descriptor.setMachineType(Lathe);
    descriptor.setMachineType(Lathe);
    // No event loop runs in between: changed is emitted within setMachineType itself.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(descriptor.machineType(), Lathe);
    // The cast gives both sides the type Machine *, as QCOMPARE wants matching types.
    QCOMPARE(descriptor.machine(), static_cast<Machine *>(descriptor.lathe()));
}

void TestMachineDescriptor::askedBeforeTheFirstSelection()
{
    MachineDescriptor descriptor;
    // The kind the setting starts with, and still no machine.
    QCOMPARE(descriptor.machineType(), Gantry);
    // machineType alone cannot tell whether a selection was made; a null machine can. A
    // setMachineType that compared just the kinds would take the selection below for a repeat and
    // leave the machine null.
    QVERIFY(descriptor.machine() == nullptr);
    // Selecting that kind is still the first selection.
    QSignalSpy changed(&descriptor, &MachineDescriptor::changed);
    QSignalSpy tools(&descriptor, &MachineDescriptor::availableToolsChanged);
    descriptor.setMachineType(Gantry);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(descriptor.machine(), static_cast<Machine *>(descriptor.gantry()));
    QCoreApplication::processEvents();
    QCOMPARE(tools.count(), 1);
}

void TestMachineDescriptor::switchForwardsAvailableToolsOnceFromEventLoop()
{
    MachineDescriptor descriptor;
    descriptor.setMachineType(Gantry);
    // Drains the forward queued by the first selection; otherwise it would mix with the one from
    // the switch to Lathe recorded below.
    QCoreApplication::processEvents();

    testsupport::SignalRecorder order;
    order.watch(&descriptor, &MachineDescriptor::changed, QStringLiteral("changed"));
    order.watch(&descriptor, &MachineDescriptor::availableToolsChanged, QStringLiteral("tools"));
    descriptor.setMachineType(Lathe);
    QCOMPARE(order.events(), QStringList({"changed"})); // the forward waits for the event loop
    QCoreApplication::processEvents();
    QCOMPARE(order.events(), QStringList({"changed", "tools"}));

    // The gantry is no longer current: its changes are not forwarded.
    order.clear();
    // The list differs from the gantry's starting one, so the gantry does signal; the silence
    // below comes from the descriptor, not from an unchanged list.
    descriptor.gantry()->setAvailableTools({tool::Milling, tool::Plasma});
    QCoreApplication::processEvents();
    QVERIFY(order.events().isEmpty());

    // The lathe's are.
    descriptor.lathe()->setAvailableTools({});
    QCoreApplication::processEvents();
    QCOMPARE(order.events(), QStringList({"tools"}));
}

void TestMachineDescriptor::burstOfToolChangesGivesOneEmission()
{
    MachineDescriptor descriptor;
    descriptor.setMachineType(Gantry);
    // The selection above has queued a forward that is still pending, and it has to merge with
    // those of the two tool changes and two switches below.
    QSignalSpy tools(&descriptor, &MachineDescriptor::availableToolsChanged);
    descriptor.gantry()->setAvailableTools({tool::Milling});
    descriptor.gantry()->setAvailableTools({tool::Laser});
    descriptor.setMachineType(Lathe);
    descriptor.setMachineType(Gantry);
    QCOMPARE(tools.count(), 0);
    QCoreApplication::processEvents();
    // A second pass would deliver a forward queued during the first, so the count of 1 also rules
    // out a late duplicate.
    QCoreApplication::processEvents();
    QCOMPARE(tools.count(), 1);
}

void TestMachineDescriptor::unknownTypeSelectsGantry()
{
    MachineDescriptor descriptor;
    // Starting from Lathe makes the fallback visible: machineType reports Gantry even before a
    // selection, so a fresh descriptor would prove less.
    descriptor.setMachineType(Lathe);
    QSignalSpy changed(&descriptor, &MachineDescriptor::changed);
    descriptor.setMachineType(static_cast<MachineType>(7));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(descriptor.machineType(), Gantry);
    QCOMPARE(descriptor.machine(), static_cast<Machine *>(descriptor.gantry()));
}

void TestMachineDescriptor::firstDescriptorIsTheInstance()
{
    // Needs no other descriptor alive at this point, which holds because the tests above keep
    // theirs as locals.
    QVERIFY(MachineDescriptor::instance() == nullptr);
    {
        MachineDescriptor first;
        MachineDescriptor second;
        // A later descriptor does not take over while the first lives. At the end of the block
        // second is destroyed before first, in reverse order of declaration.
        QCOMPARE(MachineDescriptor::instance(), &first);
    }
    // A destroyed descriptor leaves no dangling instance behind.
    QVERIFY(MachineDescriptor::instance() == nullptr);
}

QCNC_TEST(TestMachineDescriptor)
#include "TestMachineDescriptor.moc"
