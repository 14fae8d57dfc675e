/*
 * Checks how executive nodes are loaded from, saved to and deleted from their database table,
 * together with the macro and binding rows of pneumatic heads. Every test gets a new rig and an
 * emptied node table from init, so row counts and positions can be compared directly. Most tests
 * write a row in plain SQL and read it with ExecutorsSettings; others save a node and read the raw
 * row, so loading and saving are checked apart from each other. Loaded owns the nodes of one load
 * and ends inside the test, before cleanup destroys the rig they refer to.
 */
#include "nodes/ExecutiveNode.h"
#include "nodes/ExecutorsSettings.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using executivenode::ExecutiveNode;

namespace {

// The nodes of a load, owned.
struct Loaded
{
    // The caller of load has to delete the nodes, which the destructor does. Do not copy a Loaded:
    // both copies would delete the same nodes.
    QList<ExecutiveNode *> nodes;
    explicit Loaded(int controllerId) : nodes(ExecutorsSettings().load(controllerId)) {}
    ~Loaded() { qDeleteAll(nodes); }
    // Gives null for an index outside the list, which a test can check, instead of reading past
    // the end.
    ExecutiveNode *at(int i) const { return nodes.value(i); }
};

} // namespace

// Executive nodes in the table "executive_node" of a real configuration
// database, with the macros and bindings of pneumatic heads.
class TestExecutorsSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void limitsOfNullOrZeroColumns_data();
    void limitsOfNullOrZeroColumns();
    void driverOfARow_data();
    void driverOfARow();
    void pneumaticRowFindsItsBindingsAndMacros();
    void typesOutsideTheBasicModeNeedTheAdvancedMode_data();
    void typesOutsideTheBasicModeNeedTheAdvancedMode();
    void saveInsertsThenUpdatesInIdOrder();
    void stepperSaveDeletesTheDriversMacros();
    void deleteRemovesTheRowAndTheMacros();

private:
    // Columns and values are lists in the same order. The controller and the name are added by the
    // function.
    int insertRow(const QString &columns, const QString &values);
    // A pneumatic head's macro and binding rows; returns the binding's row id.
    int storeBinding(const QString &command, const QString &script);

    // Replaced for every test, so no row, macro or binding is carried from one test to the next.
    std::unique_ptr<testsupport::NodeRig> m_rig;
    // The row id of the test controller, which the node rows refer to.
    int m_controller = 0;
};

void TestExecutorsSettings::init()
{
    // The rig has to exist before controllerId is asked, as the settings class works on the rig's
    // database.
    m_rig = std::make_unique<testsupport::NodeRig>();
    bool isNew = false;
    // A failed lookup becomes 0, which the next check turns into a failed test. isNew is only an
    // output and is not looked at.
    m_controller = CncBaseSettings().controllerId(QStringLiteral("SERA_TEST1"), isNew).value_or(0);
    QVERIFY(m_controller > 0);
    m_rig->info()->setControllerId(m_controller);
    // Removes whatever nodes a new database brings along, so that the tests count just their own
    // rows.
    m_rig->database->execute(QStringLiteral("DELETE FROM executive_node"));
}

void TestExecutorsSettings::cleanup()
{
    // Runs after a failed test too. Without it the assignment in init would build the next rig
    // while the old one still exists.
    m_rig.reset();
}

// Returns the id of the new row, or 0 if the insert failed. The values are put in as SQL text, so
// strings bring their own quotes, as in 'O2'.
int TestExecutorsSettings::insertRow(const QString &columns, const QString &values)
{
    // Each arg call replaces the lowest marker left: first the columns, then the controller, then
    // the values. The texts put in must therefore not contain markers of their own.
    return m_rig->database
        ->executeInsert(QStringLiteral("INSERT INTO executive_node (controller_id, name, %1) VALUES (%2, 'row', %3)")
                            .arg(columns)
                            .arg(m_controller)
                            .arg(values))
        .value_or(0);
}

int TestExecutorsSettings::storeBinding(const QString &command, const QString &script)
{
    // baseId is the number of the database row, which the node's columns refer to. The id() used
    // in a later test is a QUuid and is something else.
    return m_rig->storeBinding(command, script)->baseId();
}

// The values follow the order of the columns in the test: tool type, lowest and highest spindle
// speed, lowest and highest laser power.
void TestExecutorsSettings::limitsOfNullOrZeroColumns_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QList<int>>("limits");
    QTest::newRow("nulls") << "0, NULL, NULL, NULL, NULL" << QList<int>{0, 24000, 0, 1000};
    // A stored 0 counts as not set, just like NULL, so a maximum of 0 loads as 24000 or 1000.
    QTest::newRow("zeros") << "0, 0, 0, 0, 0" << QList<int>{0, 24000, 0, 1000};
    QTest::newRow("stored") << "0, 1000, 18000, 5, 255" << QList<int>{1000, 18000, 5, 255};
}

void TestExecutorsSettings::limitsOfNullOrZeroColumns()
{
    QFETCH(QString, values);
    QFETCH(QList<int>, limits);
    QVERIFY(insertRow(QStringLiteral("tool_type, min_spindle_rpm, max_spindle_rpm, min_laser_pwr, max_laser_pwr"),
                      values)
            > 0);
    Loaded loaded(m_controller);
    QCOMPARE(loaded.nodes.size(), 1);
    const ExecutiveNode *node = loaded.at(0);
    QCOMPARE((QList<int>{node->minSpindleRpm(), node->maxSpindleRpm(), node->minLaserPower(), node->maxLaserPower()}),
             limits);
}

// Only the number 1 loads as pneumatic; 0 and the unknown 7 become 2, the stepper.
void TestExecutorsSettings::driverOfARow_data()
{
    QTest::addColumn<int>("driverType");
    QTest::addColumn<int>("loaded");
    QTest::newRow("not set loads a stepper") << 0 << 2;
    QTest::newRow("unknown loads a stepper") << 7 << 2;
    QTest::newRow("stepper") << 2 << 2;
    QTest::newRow("pneumatic") << 1 << 1;
}

// Loads a row with every pneumatic column filled, whatever its driver type, to see which of them
// are used.
void TestExecutorsSettings::driverOfARow()
{
    QFETCH(int, driverType);
    QFETCH(int, loaded);
    // The binding exists in every case, so a stepper without one shows that the column was ignored
    // and not that the row was missing.
    const int binding = storeBinding(QStringLiteral("M100"), QStringLiteral("M64 P1"));
    const int id = insertRow(QStringLiteral("tool_type, driver_type, pin, activation_action, activation_delay_before, "
                                            "activation_macro_bindings_id, x_axis, vertical_axis, zero_offset"),
                             QStringLiteral("1, %1, 'O2', 1, 0.25, %2, 'Y', 'Q', '1,2,3,0,0,0'")
                                 .arg(driverType)
                                 .arg(binding));
    {
        Loaded nodes(m_controller);
        ExecutiveNode *node = nodes.at(0);
        QVERIFY(node);
        QCOMPARE(node->id(), id);
        QCOMPARE(node->toolType(), controller::Tool::Laser);
        QCOMPARE(node->toolDriver()->type(), loaded);
        // Axes by name; a name the controller lacks gives the default.
        QCOMPARE(node->xAxis(), m_rig->board.controller->axes()->y());
        // The row has 'Q' here, which is no axis, so the vertical axis falls back to Z.
        QCOMPARE(node->verticalAxis(), m_rig->board.controller->axes()->z());
        QCOMPARE(node->zeroOffset().toString(), QStringLiteral("1,2,3,0,0,0"));
        const executivenode::ToolDriver *driver = node->toolDriver();
        const bool pneumatic = loaded == 1;
        // A stepper row's pin, actions and binding are not read.
        QCOMPARE(driver->pin(), pneumatic ? QStringLiteral("O2") : QString());
        QCOMPARE(driver->activationAction().action, pneumatic ? 1 : 0);
        QCOMPARE(driver->activationAction().delayBefore, pneumatic ? 0.25 : 0.0);
        QCOMPARE(driver->activationBinding() != nullptr, pneumatic);
        // Saved back with its own driver type.
        if (!pneumatic)
            ExecutorsSettings().save(node, m_controller);
    }
    // Read after the block, when the loaded nodes are deleted. Rows with 0 or 7 have been saved
    // back as 2, and the pneumatic row was not saved and still has 1.
    const QList<QVariantMap> rows = m_rig->rows(QStringLiteral("executive_node"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("driver_type").toInt(), loaded == 1 ? 1 : 2);
}

void TestExecutorsSettings::pneumaticRowFindsItsBindingsAndMacros()
{
    const int on = storeBinding(QStringLiteral("M100"), QStringLiteral("G4 P0.5\nM64 P1\nG4 P0.5"));
    const int off = storeBinding(QStringLiteral("M101"), QStringLiteral("G4 P0.5\nM65 P1\nG4 P0.5"));
    // The four delays 0.5, 0.75, 0.25 and 1.5 all differ, so a mix-up of before and after, or of
    // on and off, would show.
    insertRow(QStringLiteral("tool_type, driver_type, pin, activation_action, activation_delay_before, "
                             "activation_delay_after, activation_macro_bindings_id, deactivation_action, "
                             "deactivation_delay_before, deactivation_delay_after, deactivation_macro_bindings_id"),
              QStringLiteral("0, 1, 'O1', 0, 0.5, 0.75, %1, 1, 0.25, 1.5, %2").arg(on).arg(off));
    // Loaded as a session loads: macros and bindings first.
    m_rig->macros.loadMacros();
    m_rig->bindings.loadBindings();
    Loaded loaded(m_controller);
    // The driver belongs to its node and so lives as long as loaded does.
    const executivenode::ToolDriver *driver = loaded.at(0)->toolDriver();
    QVERIFY(driver->isPneumatic());
    QCOMPARE(driver->pin(), QStringLiteral("O1"));
    QCOMPARE(driver->activationBinding()->command(), QStringLiteral("M100"));
    QCOMPARE(driver->activationMacro()->script(), QStringLiteral("G4 P0.5\nM64 P1\nG4 P0.5"));
    QCOMPARE(driver->deactivationBinding()->command(), QStringLiteral("M101"));
    QCOMPARE(driver->deactivationMacro()->script(), QStringLiteral("G4 P0.5\nM65 P1\nG4 P0.5"));
    QCOMPARE(driver->activationAction().delayAfter, 0.75);
    QCOMPARE(driver->deactivationAction().action, 1);
    QCOMPARE(driver->deactivationAction().delayBefore, 0.25);
    QCOMPARE(driver->deactivationAction().delayAfter, 1.5);
}

// The types 3 and 5 are the ones missing from the basic list.
void TestExecutorsSettings::typesOutsideTheBasicModeNeedTheAdvancedMode_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QList<int>>("types");
    QTest::newRow("basic") << false << QList<int>{0, 1, 2, 4};
    QTest::newRow("advanced") << true << QList<int>{0, 1, 2, 3, 4, 5};
}

void TestExecutorsSettings::typesOutsideTheBasicModeNeedTheAdvancedMode()
{
    QFETCH(bool, advanced);
    QFETCH(QList<int>, types);
    if (advanced) {
        // Both the model and the setting are put in place, and the check below confirms that the
        // mode is really on before the rows are loaded.
        m_rig->info()->setDeviceId(controller::CncInfoState::SERA_4E);
        m_rig->settings->advancedMode.setValue(true);
    }
    QCOMPARE(m_rig->advancedMode->isEnabled(), advanced);
    // Inserted in rising order, so the loaded types can be compared as a list and not only as a
    // set.
    for (int type = 0; type <= 5; ++type)
        insertRow(QStringLiteral("tool_type"), QString::number(type));
    Loaded loaded(m_controller);
    QList<int> listed;
    for (const ExecutiveNode *node : loaded.nodes)
        listed << int(node->toolType());
    // In the basic mode six rows give four nodes, as those of type 3 and 5 are left out by the
    // load.
    QCOMPARE(listed, types);
    // The rows stay.
    QCOMPARE(m_rig->rows(QStringLiteral("executive_node")).size(), 6);
}

void TestExecutorsSettings::saveInsertsThenUpdatesInIdOrder()
{
    // A local object that the test owns; save takes its address but must not take it over.
    ExecutiveNode laser(QStringLiteral("Laser"), controller::Tool::Laser);
    laser.setMaxLaserPower(255);
    laser.setRotaryAxis(m_rig->board.controller->axes()->a());
    // The first save inserts a row, returns its id and also puts it into the node. The second save
    // finds that id and updates the same row, which is why both return the same number.
    const int id = ExecutorsSettings().save(&laser, m_controller);
    QVERIFY(id > 0);
    QCOMPARE(laser.id(), id);
    laser.setName(QStringLiteral("Laser 2"));
    QCOMPARE(ExecutorsSettings().save(&laser, m_controller), id);
    ExecutiveNode spindle(QStringLiteral("Spindle"), controller::Tool::Milling);
    ExecutorsSettings().save(&spindle, m_controller);

    const QList<QVariantMap> rows = m_rig->rows(QStringLiteral("executive_node"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().value("name").toString(), QStringLiteral("Laser 2"));
    QCOMPARE(rows.first().value("rotary_axis").toString(), QStringLiteral("A"));
    // The x axis was never set, so this is the default of a new node, stored by its name.
    QCOMPARE(rows.first().value("x_axis").toString(), QStringLiteral("X"));
    QCOMPARE(rows.first().value("max_laser_pwr").toInt(), 255);
    QCOMPARE(rows.first().value("controller_id").toInt(), m_controller);

    Loaded loaded(m_controller);
    QCOMPARE(loaded.nodes.size(), 2);
    // The order is by id: the laser was inserted first and stays first after its update.
    QCOMPARE(loaded.at(0)->id(), id);
    QCOMPARE(loaded.at(0)->name(), QStringLiteral("Laser 2"));
    QCOMPARE(loaded.at(0)->rotaryAxis(), m_rig->board.controller->axes()->a());
    // The serial is not stored by this test. It is the one that init used to get the controller's
    // id.
    QCOMPARE(loaded.at(0)->boardSerial(), QStringLiteral("SERA_TEST1"));
    QCOMPARE(loaded.at(1)->id(), spindle.id());
    // Another controller's nodes are not this one's.
    QCOMPARE(Loaded(m_controller + 1).nodes.size(), 0);
}

// Shows that saving a head whose driver is now a stepper clears away the macros and bindings it
// had as a pneumatic one, in the database and in memory.
void TestExecutorsSettings::stepperSaveDeletesTheDriversMacros()
{
    const int on = storeBinding(QStringLiteral("M100"), QStringLiteral("M64 P1"));
    const int off = storeBinding(QStringLiteral("M101"), QStringLiteral("M65 P1"));
    insertRow(QStringLiteral("tool_type, driver_type, activation_macro_bindings_id, deactivation_macro_bindings_id"),
              QStringLiteral("0, 1, %1, %2").arg(on).arg(off));
    // Makes sure there is something to delete, as the count of 0 below would otherwise prove
    // nothing.
    QCOMPARE(m_rig->rows(QStringLiteral("macrocalls")).size(), 2);
    Loaded loaded(m_controller);
    ExecutiveNode *node = loaded.at(0);
    // Switched to a stepper: the driver's macros and bindings go with the save.
    auto *stepper = new executivenode::ToolDriverStepper;
    // The new driver takes over the old one's bindings and macros, because the save finds what it
    // has to delete through the node's current driver. This has to happen before setToolDriver
    // replaces the old one.
    stepper->setActivationBinding(node->toolDriver()->activationBinding());
    stepper->setActivationMacro(node->toolDriver()->activationMacro());
    stepper->setDeactivationBinding(node->toolDriver()->deactivationBinding());
    stepper->setDeactivationMacro(node->toolDriver()->deactivationMacro());
    // The ids are copied by value beforehand, since the save removes the bindings and their
    // pointers must not be used after it.
    const QUuid onId = node->toolDriver()->activationBinding()->id();
    const QUuid offId = node->toolDriver()->deactivationBinding()->id();
    node->setToolDriver(stepper);
    ExecutorsSettings().save(node, m_controller);
    QCOMPARE(m_rig->rows(QStringLiteral("macrocalls")).size(), 0);
    QCOMPARE(m_rig->rows(QStringLiteral("macros"), QStringLiteral("name IN ('M100', 'M101')")).size(), 0);
    // The lists in memory must lose the entries as well as the tables, or the words would still
    // appear to be in use.
    QVERIFY(!m_rig->bindings.contains(onId));
    QVERIFY(!m_rig->bindings.contains(offId));
    QCOMPARE(m_rig->macros.userMacros().size(), 0);
    QCOMPARE(m_rig->rows(QStringLiteral("executive_node")).first().value("driver_type").toInt(), 2);
}

void TestExecutorsSettings::deleteRemovesTheRowAndTheMacros()
{
    const int on = storeBinding(QStringLiteral("M100"), QStringLiteral("M64 P1"));
    insertRow(QStringLiteral("tool_type, driver_type, activation_macro_bindings_id"), QStringLiteral("0, 1, %1").arg(on));
    // A second node that must survive, so that the test notices a deletion of more than the one
    // row.
    insertRow(QStringLiteral("tool_type"), QStringLiteral("1"));
    Loaded loaded(m_controller);
    ExecutiveNode *node = loaded.at(0);
    // Started before the first deletion, so the check at the end covers both calls.
    testsupport::MessageCapture messages;
    // Removes the rows but not the object: node still belongs to loaded and is passed in again
    // below.
    ExecutorsSettings().deleteNode(node);
    QCOMPARE(m_rig->rows(QStringLiteral("executive_node")).size(), 1);
    QCOMPARE(m_rig->rows(QStringLiteral("macrocalls")).size(), 0);
    QCOMPARE(m_rig->rows(QStringLiteral("macros"), QStringLiteral("name = 'M100'")).size(), 0);
    // A row already gone is no error: nothing is logged.
    ExecutorsSettings().deleteNode(node);
    QCOMPARE(messages.messages(), QStringList());
}

// Registers the class with the test program. The moc file follows because the Q_OBJECT class is
// defined in this source file.
QCNC_TEST(TestExecutorsSettings)
#include "TestExecutorsSettings.moc"
