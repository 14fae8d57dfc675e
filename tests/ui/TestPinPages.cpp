#include "tests/support/TestRegistry.h"
#include "tests/ui/PanelRig.h"

#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "ui/ExtentionBoardStatus.h"
#include "ui/IOStatus.h"
#include "ui/PinStatus.h"
#include "ui_ExtentionBoardStatus.h"
#include "ui_PinStatus.h"
#include "widgets/LabelIndicator.h"
#include "widgets/ToggleSwitch.h"

#include <QGridLayout>
#include <QLabel>

using controller::config::ConfigKeys;
using uitest::PanelRig;

namespace {

QWidget *cell(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// The rows below the title row, as "caption|state" where the state is the
// lamp's or switch's id, or the analog label's text.
QStringList rowsOf(QGridLayout *grid)
{
    QStringList rows;
    for (int row = 1; row < grid->rowCount(); ++row) {
        auto *caption = qobject_cast<QLabel *>(cell(grid, row, 0));
        QWidget *state = cell(grid, row, 2);
        if (!caption || !state)
            continue;
        QString value;
        if (auto *lamp = qobject_cast<LabelIndicator *>(state))
            value = QString::number(lamp->id());
        else if (auto *toggle = qobject_cast<ToggleSwitch *>(state))
            value = QString::number(toggle->id());
        else if (auto *label = qobject_cast<QLabel *>(state))
            value = label->text();
        rows << caption->text() + QLatin1Char('|') + value;
    }
    return rows;
}

template<typename Widget>
Widget *stateWidget(PinStatus *pins, int id)
{
    for (Widget *w : pins->findChildren<Widget *>()) {
        if (w->id() == id && !w->isHidden())
            return w;
    }
    return nullptr;
}

QList<ToggleSwitch *> switches(PinStatus *pins)
{
    QList<ToggleSwitch *> list;
    for (int row = 1; row < pins->form()->gl_outputGrid->rowCount(); ++row) {
        if (auto *toggle = qobject_cast<ToggleSwitch *>(cell(pins->form()->gl_outputGrid, row, 2)))
            list << toggle;
    }
    return list;
}

bool allEnabled(const QList<ToggleSwitch *> &list, bool enabled)
{
    for (ToggleSwitch *toggle : list) {
        if (toggle->isEnabled() != enabled)
            return false;
    }
    return !list.isEmpty();
}

} // namespace

// The I/O page and the extension board page against the fake board: lamps
// and switches follow the reported pins, analog inputs show their
// voltages, a switch writes the exact real-time byte of its output, and the
// switches are locked while homing and on an extension board as the main
// device.
class TestPinPages : public QObject
{
    Q_OBJECT
private slots:
    void sheetWithoutPinsShowsTitlesOnly();
    void inputLampFollowsTheReports();
    void analogRowsFollowThePins();
    void outputSwitchFollowsTheReports();
    void outputSwitchWritesItsByte_data();
    void outputSwitchWritesItsByte();
    void homingLocksTheSwitches();
    void extensionBoardPage();
    void extensionBoardAsMainDeviceKeepsSwitchesLocked();
    void screenshots();
};

void TestPinPages::sheetWithoutPinsShowsTitlesOnly()
{
    PinStatus pins;
    QCOMPARE(rowsOf(pins.form()->gl_inputGrid), QStringList());
    QCOMPARE(rowsOf(pins.form()->gl_outputGrid), QStringList());
    QCOMPARE(qobject_cast<QLabel *>(cell(pins.form()->gl_inputGrid, 0, 0))->text(), QStringLiteral("PORT"));
    QCOMPARE(qobject_cast<QLabel *>(cell(pins.form()->gl_outputGrid, 0, 2))->text(), QStringLiteral("ACTIVE"));
}

void TestPinPages::inputLampFollowsTheReports()
{
    PanelRig rig;
    auto *page = rig.create<IOStatus>();
    QVERIFY(rig.open());
    PinStatus *pins = page->pinStatus();
    LabelIndicator *limitX = stateWidget<LabelIndicator>(pins, 1);
    QVERIFY(limitX);
    QCOMPARE(limitX->fillColor(), QColor(Qt::gray));

    // Reported under one of the names of its index: lit blue with that name.
    QVERIFY(rig.field(QStringLiteral("Pn"), QStringLiteral("X1P")));
    QCOMPARE(limitX->fillColor(), QColor(Qt::blue));
    QCOMPARE(limitX->text(), QStringLiteral("X1"));
    LabelIndicator *probe = stateWidget<LabelIndicator>(pins, 11);
    QVERIFY(probe);
    QCOMPARE(probe->fillColor(), QColor(Qt::blue));

    // No longer listed: grey and empty.
    QVERIFY(rig.field(QStringLiteral("Pn"), QStringLiteral("P")));
    QCOMPARE(limitX->fillColor(), QColor(Qt::gray));
    QCOMPARE(limitX->text(), QString());
    QCOMPARE(probe->fillColor(), QColor(Qt::blue));
}

void TestPinPages::analogRowsFollowThePins()
{
    PanelRig rig;
    auto *page = rig.create<IOStatus>();
    QVERIFY(rig.open());
    PinStatus *pins = page->pinStatus();
    QStringList rows = rowsOf(pins->form()->gl_inputGrid);
    QVERIFY(rows.size() > 2);
    // The board's two analog channels come after the pins.
    QCOMPARE(rows.mid(rows.size() - 2), QStringList({"AIN1|0.0", "AIN2|0.0"}));
    QVERIFY(rig.field(QStringLiteral("Adc"), QStringLiteral("3.3,0")));
    rows = rowsOf(pins->form()->gl_inputGrid);
    QCOMPARE(rows.mid(rows.size() - 2), QStringList({"AIN1|3.3 V", "AIN2|0 V"}));

    // A configuration change rebuilds the rows in their places and shows
    // the values at once, though they do not change.
    const int inputRows = pins->form()->gl_inputGrid->rowCount();
    QVERIFY(rig.board.controller->config()->setValue(ConfigKeys::IOPORT_OUTPUTS_OVERRIDE, 1));
    rig.drain();
    QCOMPARE(rowsOf(pins->form()->gl_inputGrid), rows);
    QCOMPARE(pins->form()->gl_inputGrid->rowCount(), inputRows);
}

void TestPinPages::outputSwitchFollowsTheReports()
{
    PanelRig rig;
    auto *page = rig.create<IOStatus>();
    QVERIFY(rig.open());
    PinStatus *pins = page->pinStatus();
    QCOMPARE(rowsOf(pins->form()->gl_outputGrid),
             QStringList({"Output1 (SPEN)|1", "Output2 (SPD)|2", "Output3 (MIST)|3", "Output4 (FLD)|4"}));
    ToggleSwitch *flood = stateWidget<ToggleSwitch>(pins, 4);
    QVERIFY(flood && !flood->isChecked());
    QVERIFY(rig.field(QStringLiteral("Op"), QStringLiteral("F")));
    QVERIFY(flood->isChecked());
    QCOMPARE(flood->checkedText(), QStringLiteral("F"));
    QVERIFY(rig.field(QStringLiteral("Op"), QString()));
    QVERIFY(!flood->isChecked());
}

void TestPinPages::outputSwitchWritesItsByte_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<int>("plainPorts");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("byte");
    QTest::newRow("spindle for its function") << "SRMF,4" << 0 << 1 << 0x9E;
    QTest::newRow("spindle as a plain port") << "SRMF,4" << 1 << 1 << 0xAB;
    QTest::newRow("spindle direction, one byte") << "SRMF,4" << 2 << 2 << 0xAC;
    QTest::newRow("mist for its function") << "SRMF,4" << 0 << 3 << 0xA1;
    QTest::newRow("flood as a plain port") << "SRMF,4" << 8 << 4 << 0xAE;
    QTest::newRow("extra output") << "SRMF,6" << 0 << 6 << 0xB0;
    // Without the direction pin the list holds Spindle, Mist, Flood: the
    // switch of Mist is the third row but output 3, and must not take the
    // plain-port flag of the Flood at position 3 of the list.
    QTest::newRow("board without direction pin") << "SMF,4" << 8 << 3 << 0xA1;
    QTest::newRow("board without direction pin, flood") << "SMF,4" << 8 << 4 << 0xAE;
}

void TestPinPages::outputSwitchWritesItsByte()
{
    QFETCH(QString, outputs);
    QFETCH(int, plainPorts);
    QFETCH(int, output);
    QFETCH(int, byte);
    PanelRig rig;
    rig.setBuildInfoLine(QStringLiteral("[DOUT:"), QStringLiteral("[DOUT:%1]").arg(outputs));
    rig.board.fake.setSetting(ConfigKeys::IOPORT_OUTPUTS_OVERRIDE, QString::number(plainPorts));
    auto *page = rig.create<IOStatus>();
    QVERIFY(rig.open());
    rig.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.host.get()));
    ToggleSwitch *toggle = stateWidget<ToggleSwitch>(page->pinStatus(), output);
    QVERIFY(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(rig.waitFor([&rig]() { return !rig.realTimeBytes().isEmpty(); }));
    QCOMPARE(rig.realTimeBytes(), QByteArray(1, char(byte)));
    // The click itself moves nothing: the board's next report does.
    QVERIFY(!toggle->isChecked());
}

void TestPinPages::homingLocksTheSwitches()
{
    PanelRig rig;
    auto *page = rig.create<IOStatus>();
    QVERIFY(rig.open());
    const QList<ToggleSwitch *> list = switches(page->pinStatus());
    QVERIFY(allEnabled(list, true));
    QVERIFY(rig.report(QStringLiteral("Home")));
    QVERIFY(allEnabled(list, false));
    QVERIFY(rig.report(QStringLiteral("Idle")));
    QVERIFY(allEnabled(list, true));
}

void TestPinPages::extensionBoardPage()
{
    PanelRig rig;
    auto *page = rig.create<ExtentionBoardStatus>();
    // Before the controller has reported its extension board: lost, white on red.
    QCOMPARE(page->form()->line_state->text(), QStringLiteral("Disconected"));
    QCOMPARE(page->form()->line_state->styleSheet(), QStringLiteral("background-color: red; color: white;"));
    QVERIFY(rig.open());
    QVERIFY(rig.field(QStringLiteral("Xs"), QStringLiteral("Run")));
    QCOMPARE(page->form()->line_state->text(), QStringLiteral("Run"));
    QCOMPARE(page->form()->line_state->styleSheet(), QStringLiteral("background-color: lime; color: black;"));
    QVERIFY(rig.field(QStringLiteral("Xs"), QStringLiteral("Jog")));
    QCOMPARE(page->form()->line_state->styleSheet(), QStringLiteral("background-color: lime; color: black;"));

    // Sixteen inputs and outputs, no analog rows, whatever board is connected.
    PinStatus *pins = page->pinStatus();
    QCOMPARE(rowsOf(pins->form()->gl_inputGrid).size(), 16);
    QCOMPARE(rowsOf(pins->form()->gl_outputGrid).size(), 16);
    QVERIFY(rig.field(QStringLiteral("Xi"), QStringLiteral("I3")));
    LabelIndicator *third = stateWidget<LabelIndicator>(pins, 3);
    QVERIFY(third);
    QCOMPARE(third->text(), QStringLiteral("I3"));

    // Output k writes the extension board's byte of k, plain port or not.
    rig.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.host.get()));
    QTest::mouseClick(stateWidget<ToggleSwitch>(pins, 3), Qt::LeftButton);
    QTest::mouseClick(stateWidget<ToggleSwitch>(pins, 16), Qt::LeftButton);
    QVERIFY(rig.waitFor([&rig]() { return rig.realTimeBytes().size() == 2; }));
    QCOMPARE(rig.realTimeBytes(), QByteArray("\xC3\xD0"));
}

void TestPinPages::extensionBoardAsMainDeviceKeepsSwitchesLocked()
{
    PanelRig rig;
    rig.board.fake.setModelId(12);
    rig.setBuildInfoLine(QStringLiteral("[BOARD NAME:"), QStringLiteral("[BOARD NAME:PAX-16x16]"));
    auto *page = rig.create<ExtentionBoardStatus>();
    QVERIFY(rig.open());
    QVERIFY(rig.board.controller->cncInfo()->isExtensionBoard());
    const QList<ToggleSwitch *> list = switches(page->pinStatus());
    QVERIFY(allEnabled(list, false));
    // A state report, and a rebuild by a configuration change, leave them locked.
    QVERIFY(rig.report(QStringLiteral("Jog")));
    QVERIFY(rig.report(QStringLiteral("Idle")));
    QVERIFY(allEnabled(switches(page->pinStatus()), false));
    QVERIFY(rig.board.controller->config()->setValue(ConfigKeys::IOPORT_INVERT_OUT, 1));
    rig.drain();
    QVERIFY(allEnabled(switches(page->pinStatus()), false));
}

void TestPinPages::screenshots()
{
    {
        PanelRig rig;
        auto *page = rig.create<IOStatus>();
        QVERIFY(rig.open());
        QVERIFY(rig.field(QStringLiteral("Pn"), QStringLiteral("XZP")));
        QVERIFY(rig.field(QStringLiteral("Op"), QStringLiteral("SF")));
        QVERIFY(rig.field(QStringLiteral("Adc"), QStringLiteral("3.3,1.25")));
        QVERIFY(rig.screenshot(QStringLiteral("io-page"), QSize(640, 760)));
        QVERIFY(page->isVisible());
    }
    {
        PanelRig rig;
        auto *page = rig.create<ExtentionBoardStatus>();
        QVERIFY(rig.open());
        QVERIFY(rig.field(QStringLiteral("Xs"), QStringLiteral("Idle")));
        QVERIFY(rig.field(QStringLiteral("Xi"), QStringLiteral("I1I4")));
        QVERIFY(rig.field(QStringLiteral("Xo"), QStringLiteral("O2")));
        QVERIFY(rig.screenshot(QStringLiteral("extension-board-page"), QSize(640, 760)));
        QVERIFY(page->isVisible());
    }
}

QCNC_TEST(TestPinPages)
#include "TestPinPages.moc"
