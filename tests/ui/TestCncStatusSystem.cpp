/*
 * Drives the controller status page against a fake board and compares what its widgets show with
 * what the board reported. Most tests prepare the board's settings and build information, open the
 * link through the Page helper, inject report fields and then read the form. The two binding tests
 * need no link: they build one encoder row on a default configuration and change that
 * configuration under it. Preparation has to come before opening, because the page takes the
 * board's settings and build information during the handshake.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/PanelRig.h"

#include "controller/Axes.h"
#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/DefaultConfig.h"
#include "ui/CncStatusSystem.h"
#include "ui_CncStatusSystem.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

using controller::config::ConfigKeys;
using uitest::PanelRig;

namespace {

// A page on the fake board, the board's settings and build information as
// the test gives them before the link opens.
struct Page
{
    // Settings and build information are changed through the rig before open(), while page is
    // still null.
    PanelRig rig;
    CncStatusSystem *page = nullptr;

    // Valid only after open() has created the page, since it goes through the pointer.
    Ui::CncStatusSystem *form() const { return page->form(); }

    // The page is created before the link opens, so it is already there when the handshake
    // delivers the board's data. The result is returned rather than checked here because a failing
    // QVERIFY leaves only the function it stands in; the test itself has to stop.
    bool open()
    {
        page = rig.create<CncStatusSystem>();
        return rig.open();
    }
};

} // namespace

// The controller status page against the fake board: speeds and feed with
// their units, the tool line by tool mode, the coordinate groups, the
// encoder rows with their bindings and alarm lamps, and what an extension
// board hides.
class TestCncStatusSystem : public QObject
{
    Q_OBJECT
private slots:
    void feedIsTruncatedInTheUnitOfTheAxisThatMoved();
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row, so the two names must stay in step.
    void measuredSpindleSpeed_data();
    void measuredSpindleSpeed();
    void toolLineFollowsTheToolMode_data();
    void toolLineFollowsTheToolMode();
    void extensionBoardHidesTheMachineBlocks();
    void secondCoordinateGroupByShownAxes_data();
    void secondCoordinateGroupByShownAxes();
    void encoderRowsValuesAndAlarms();
    void encoderBinding_data();
    void encoderBinding();
    void encoderBindingFollowsTheAxisType();
    void screenshot();
};

void TestCncStatusSystem::feedIsTruncatedInTheUnitOfTheAxisThatMoved()
{
    Page p;
    QVERIFY(p.open());
    QVERIFY(p.rig.field(QStringLiteral("FS"), QStringLiteral("1234.9,12000")));
    // 1234.9 has to give 1234; rounding would give 1235.
    QCOMPARE(p.form()->sb_feedRate->value(), 1234);
    QCOMPARE(p.form()->sb_spindleSpeed->value(), 12000);
    // X goes to 1.000 here and keeps that value in the next report, so the two reports differ in A
    // alone.
    QVERIFY(p.rig.field(QStringLiteral("MPos"), QStringLiteral("1.000,0.000,0.000,0.000")));
    QCOMPARE(p.form()->lbl_feedRateUnits->text(), QStringLiteral("mm/min"));
    QCOMPARE(p.page->axisRows().at(0)->machine->value(), 1.0);
    // Only A, the board's rotary axis ($376 = 8), moves.
    QVERIFY(p.rig.field(QStringLiteral("MPos"), QStringLiteral("1.000,0.000,0.000,90.000")));
    QVERIFY(p.rig.field(QStringLiteral("FS"), QStringLiteral("360,12000")));
    QCOMPARE(p.form()->lbl_feedRateUnits->text(), QStringLiteral("deg/min"));
    QCOMPARE(p.page->axisRows().at(3)->machine->value(), 90.0);
    QCOMPARE(p.page->axisRows().at(3)->unit->text(), QStringLiteral("deg"));
}

void TestCncStatusSystem::measuredSpindleSpeed_data()
{
    QTest::addColumn<QString>("sync");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("value");
    // The third FS number is the measured speed. It is present here, yet the field stays hidden
    // because the synchronisation setting is 0.
    QTest::newRow("no synchronisation") << "0" << "100,12000,11950.7" << false << 0;
    // The setting is on but FS carries just two numbers, so there is nothing to show.
    QTest::newRow("synchronised, nothing measured") << "1" << "100,12000" << false << 0;
    // Both conditions hold; 11950.7 is cut to 11950, as the feed is.
    QTest::newRow("synchronised and measured") << "1" << "100,12000,11950.7" << true << 11950;
}

void TestCncStatusSystem::measuredSpindleSpeed()
{
    QFETCH(QString, sync);
    QFETCH(QString, fs);
    QFETCH(bool, shown);
    QFETCH(int, value);
    Page p;
    // Set on the board before the link opens, so that the page meets the setting as part of the
    // handshake.
    p.rig.board.fake.setSetting(ConfigKeys::SPINDLE_SYNC, sync);
    QVERIFY(p.open());
    QVERIFY(p.rig.field(QStringLiteral("FS"), fs));
    // isVisibleTo answers whether the field would show if the page did, so the check does not
    // depend on the page being on screen.
    QCOMPARE(p.form()->sb_realSpindleSpeed->isVisibleTo(p.page), shown);
    // The rows that hide the field carry 0 as a filler, which is not compared.
    if (shown)
        QCOMPARE(p.form()->sb_realSpindleSpeed->value(), value);
}

void TestCncStatusSystem::toolLineFollowsTheToolMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("unit");
    QTest::newRow("milling") << 0 << true << "Spindle:" << "rpm";
    // Laser keeps the line but has no unit, so the unit label must be emptied and not left at
    // "rpm".
    QTest::newRow("laser") << 1 << true << "Laser:" << "";
    QTest::newRow("lathe") << 2 << true << "Spindle:" << "rpm";
    // From here on the whole line is hidden; the empty caption and unit are fillers that the test
    // skips.
    QTest::newRow("tangential blade") << 3 << false << "" << "";
    QTest::newRow("plasma") << 4 << false << "" << "";
    QTest::newRow("no tool") << 5 << false << "" << "";
}

void TestCncStatusSystem::toolLineFollowsTheToolMode()
{
    QFETCH(int, mode);
    QFETCH(bool, shown);
    QFETCH(QString, caption);
    QFETCH(QString, unit);
    Page p;
    QVERIFY(p.open());
    // Fixes the starting point: the page opens with the spindle caption, so "Laser:" below can
    // only come from the configuration change.
    QCOMPARE(p.form()->lbl_tool->text(), QStringLiteral("Spindle:"));
    // The configuration changes in the program (as the properties dialog
    // changes it); the page takes the difference.
    controller::config::Config *config = p.rig.board.controller->config();
    QVERIFY(config->setValue(ConfigKeys::TOOL_MODE, mode));
    QCOMPARE(p.form()->w_toolUnits->isVisibleTo(p.page), shown);
    if (shown) {
        QCOMPARE(p.form()->lbl_tool->text(), caption);
        QCOMPARE(p.form()->lbl_units->text(), unit);
    }
    // A difference without the tool mode leaves the line as it is.
    QVERIFY(config->setValue(ConfigKeys::MAX_TRAVEL_VALUE_X, 300.0));
    QCOMPARE(p.form()->w_toolUnits->isVisibleTo(p.page), shown);
}

void TestCncStatusSystem::extensionBoardHidesTheMachineBlocks()
{
    Page p;
    p.rig.board.fake.setModelId(12);
    p.rig.setBuildInfoLine(QStringLiteral("[BOARD NAME:"), QStringLiteral("[BOARD NAME:PAX-16x16]"));
    QVERIFY(p.open());
    // Checked before the widgets, so a board that is not recognised fails here and not as a page
    // that hides too little.
    QVERIFY(p.rig.board.controller->cncInfo()->isExtensionBoard());
    QVERIFY(!p.form()->w_feedRate->isVisibleTo(p.page));
    QVERIFY(!p.form()->w_toolUnits->isVisibleTo(p.page));
    QVERIFY(!p.form()->w_coordinates->isVisibleTo(p.page));
    // Not even a tool mode that would show the tool line brings it back.
    QVERIFY(p.rig.board.controller->config()->setValue(ConfigKeys::TOOL_MODE, 1));
    QVERIFY(!p.form()->w_toolUnits->isVisibleTo(p.page));
}

void TestCncStatusSystem::secondCoordinateGroupByShownAxes_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("shown");
    // Bit 0 is X and bit 5 is C. 0xF sets bits 0 to 3, which leaves out both B (0x10) and C
    // (0x20), so the second group is hidden.
    QTest::newRow("X Y Z A") << 0xF << false;
    // 0xF plus 0x10 adds B, and one axis of the second group is enough to show it.
    QTest::newRow("X Y Z A B") << 0x1F << true;
    QTest::newRow("all six") << 0x3F << true;
}

void TestCncStatusSystem::secondCoordinateGroupByShownAxes()
{
    QFETCH(int, mask);
    QFETCH(bool, shown);
    PanelRig rig;
    auto *page = rig.create<CncStatusSystem>();
    // The shown axes come from the program's settings, not from the board, so this test opens no
    // link. The page takes the new mask when applySettings() is called.
    rig.settings->gantryShowAxis.setValue(mask);
    page->applySettings();
    QCOMPARE(page->form()->w_axis2->isVisibleTo(page), shown);
    // B and C stand in the second group under its own headers.
    QCOMPARE(page->form()->gridLayoutAxis2->indexOf(page->axisRows().at(4)->name) >= 0, true);
    auto *header = qobject_cast<QLabel *>(page->form()->gridLayoutAxis2->itemAtPosition(0, 1)->widget());
    QVERIFY(header);
    QCOMPARE(header->text(), QStringLiteral("Machine"));
}

void TestCncStatusSystem::encoderRowsValuesAndAlarms()
{
    Page p;
    // The first argument picks the build information line by its beginning, the second is the full
    // line that replaces it.
    p.rig.setBuildInfoLine(QStringLiteral("[ENCODERS:"), QStringLiteral("[ENCODERS:3]"));
    QVERIFY(p.open());
    QVERIFY(p.form()->w_encoders->isVisibleTo(p.page));
    // Held by reference, so the isEmpty() check after the second handshake sees the page's current
    // list. Row pointers taken from it should not be kept across that handshake.
    const QList<CncStatusSystem::EncoderRow *> &rows = p.page->encoderRows();
    QCOMPARE(rows.size(), 3);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(rows.at(n - 1)->caption->text(), QStringLiteral("Encoder %1:").arg(n));

    // Bit 1: the second encoder only. The velocity shows no decimals.
    QVERIFY(p.rig.field(QStringLiteral("EncAlm"), QStringLiteral("2")));
    QVERIFY(p.rig.field(QStringLiteral("EncPos"), QStringLiteral("1.5,2.25,3")));
    QVERIFY(p.rig.field(QStringLiteral("EncVel"), QStringLiteral("100.4,200")));
    QCOMPARE(rows.at(0)->alarm->property("alarm").toBool(), false);
    QCOMPARE(rows.at(1)->alarm->property("alarm").toBool(), true);
    QCOMPARE(rows.at(2)->alarm->property("alarm").toBool(), false);
    QVERIFY(!rows.at(1)->alarm->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(rows.at(1)->position->value(), 2.25);
    QCOMPARE(rows.at(2)->position->value(), 3.0);
    // The text is compared, not the value, because the missing decimals are a matter of display:
    // 100.4 reads "100".
    QCOMPARE(rows.at(0)->velocity->text(), QStringLiteral("100"));
    // A list shorter than the rows leaves the third velocity as it was.
    QCOMPARE(rows.at(2)->velocity->value(), 0.0);

    // A second handshake with a board without encoders hides the block and
    // stops following encoder reports.
    p.rig.setBuildInfoLine(QStringLiteral("[ENCODERS:"), QStringLiteral("[ENCODERS:0]"));
    // The spy must exist before reset(), otherwise a session signal sent early would be missed and
    // the wait would run out.
    QSignalSpy session(p.rig.board.controller.get(), &controller::Controller::newSession);
    p.rig.board.controller->reset();
    QVERIFY(session.wait(15000));
    QVERIFY(p.rig.report(QStringLiteral("Idle")));
    QVERIFY(!p.form()->w_encoders->isVisibleTo(p.page));
    QVERIFY(rows.isEmpty());
    // Three positions now arrive for an empty list of rows; the report must neither reach a row
    // nor bring the block back.
    QVERIFY(p.rig.field(QStringLiteral("EncPos"), QStringLiteral("9,9,9")));
    QVERIFY(!p.form()->w_encoders->isVisibleTo(p.page));
}

void TestCncStatusSystem::encoderBinding_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("velocity");
    // The A axis is rotary ($376 = 8).
    QTest::newRow("disabled") << 1 << 0 << 0 << "-" << "" << "";
    QTest::newRow("axis track, linear X") << 1 << 1 << 0 << "X Axis" << "mm" << "mm/min";
    QTest::newRow("axis track, rotary A") << 1 << 1 << 3 << "A Axis" << "deg" << "rpm";
    // Axis 1 is the linear Y, yet the units are deg and rpm: a spindle track ignores the assigned
    // axis.
    QTest::newRow("spindle track, any axis") << 1 << 2 << 1 << "Sp." << "deg" << "rpm";
    QTest::newRow("spindle axis track") << 1 << 3 << 2 << "Sp. (Z)" << "mm" << "mm/min";
    QTest::newRow("MPG on X, second encoder") << 2 << 4 << 0 << "MPG (X)" << "mm" << "mm/min";
    // An unknown function gives the dash of a disabled encoder, but the units still follow the
    // axis, here the linear X.
    QTest::newRow("unknown function") << 1 << 7 << 0 << "-" << "mm" << "mm/min";
    // Index 5 is C, so 6 has no letter and no units. The caption is then the bare suffix with its
    // leading space.
    QTest::newRow("axis beyond C") << 1 << 1 << 6 << " Axis" << "" << "";
    // The keys written for this row are those of the sixth encoder. Function 1 on axis 0 would
    // read "X Axis", so the dash shows that the row did not borrow them.
    QTest::newRow("seventh encoder reads no keys") << 7 << 1 << 0 << "-" << "" << "";
}

void TestCncStatusSystem::encoderBinding()
{
    QFETCH(int, row);
    QFETCH(int, function);
    QFETCH(int, axis);
    QFETCH(QString, caption);
    QFETCH(QString, unit);
    QFETCH(QString, velocity);
    controller::CncInfo info;
    std::unique_ptr<controller::config::Config> config{controller::config::newDefaultConfig(info, nullptr)};
    // 8 is bit 3, the A axis, matching the rotary axis in the rows above.
    QVERIFY(config->setValue(ConfigKeys::ROTARY_AXIS_BITMAP, 8));
    // Rows count from 1 and keys from 0: row 1 gives 0, row 2 gives 1, and row 7 is capped from 6
    // to 5. Adding n to the first key relies on the six encoders' keys being consecutive.
    const int n = qMin(row - 1, 5);
    QVERIFY(config->setValue(ConfigKeys::ENCODER_0_FUNCTION + n, function));
    QVERIFY(config->setValue(ConfigKeys::ENCODER_0_ASSIGNED_AXIS + n, axis));
    controller::CncDataProvider provider;
    // The configuration goes into the provider before Axes is built on it. It is also declared
    // first, so it outlives the provider, the axes and the row that use it.
    provider.set(provider.configSlot, config.get());
    controller::Axes axes(&provider);
    QWidget page;
    auto *grid = new QGridLayout(&page);

    CncStatusSystem::EncoderRow encoder;
    encoder.build(config.get(), &axes, grid, row);
    QCOMPARE(encoder.binding->text(), caption);
    QCOMPARE(encoder.positionUnit->text(), unit);
    QCOMPARE(encoder.errorUnit->text(), unit);
    QCOMPARE(encoder.velocityUnit->text(), velocity);
    QCOMPARE(grid->itemAtPosition(row, 8)->widget(), encoder.alarm);
}

void TestCncStatusSystem::encoderBindingFollowsTheAxisType()
{
    controller::CncInfo info;
    std::unique_ptr<controller::config::Config> config{controller::config::newDefaultConfig(info, nullptr)};
    QVERIFY(config->setValue(ConfigKeys::ROTARY_AXIS_BITMAP, 8));
    controller::CncDataProvider provider;
    provider.set(provider.configSlot, config.get());
    controller::Axes axes(&provider);
    QWidget page;
    auto *grid = new QGridLayout(&page);
    CncStatusSystem::EncoderRow encoder;
    // Built once; everything checked after this reaches the row through configuration changes,
    // without a rebuild.
    encoder.build(config.get(), &axes, grid, 1);
    QCOMPARE(encoder.binding->text(), QStringLiteral("-"));

    // The binding arrives as a configuration difference.
    QVERIFY(config->setValue(ConfigKeys::ENCODER_0_FUNCTION, 1));
    QVERIFY(config->setValue(ConfigKeys::ENCODER_0_ASSIGNED_AXIS, 3));
    QCOMPARE(encoder.binding->text(), QStringLiteral("A Axis"));
    QCOMPARE(encoder.velocityUnit->text(), QStringLiteral("rpm"));
    // A turned linear: the same row in millimetres, nothing else changed.
    QVERIFY(config->setValue(ConfigKeys::ROTARY_AXIS_BITMAP, 0));
    QCOMPARE(encoder.binding->text(), QStringLiteral("A Axis"));
    QCOMPARE(encoder.positionUnit->text(), QStringLiteral("mm"));
    QCOMPARE(encoder.velocityUnit->text(), QStringLiteral("mm/min"));
    // The old axis no longer moves the row once another is bound.
    QVERIFY(config->setValue(ConfigKeys::ENCODER_0_ASSIGNED_AXIS, 0));
    QVERIFY(config->setValue(ConfigKeys::ROTARY_AXIS_BITMAP, 8));
    QCOMPARE(encoder.binding->text(), QStringLiteral("X Axis"));
    QCOMPARE(encoder.positionUnit->text(), QStringLiteral("mm"));
}

void TestCncStatusSystem::screenshot()
{
    Page p;
    p.rig.setBuildInfoLine(QStringLiteral("[ENCODERS:"), QStringLiteral("[ENCODERS:2]"));
    // The first encoder tracks the linear X and the second the spindle, so the picture has both
    // kinds of units, with the second lamp in alarm.
    p.rig.board.fake.setSetting(ConfigKeys::ENCODER_0_FUNCTION, QStringLiteral("1"));
    p.rig.board.fake.setSetting(ConfigKeys::ENCODER_0_ASSIGNED_AXIS, QStringLiteral("0"));
    p.rig.board.fake.setSetting(ConfigKeys::ENCODER_1_FUNCTION, QStringLiteral("2"));
    QVERIFY(p.open());
    QVERIFY(p.rig.report(QStringLiteral("Run")));
    QVERIFY(p.rig.field(QStringLiteral("FS"), QStringLiteral("1500,12000")));
    QVERIFY(p.rig.field(QStringLiteral("EncAlm"), QStringLiteral("2")));
    p.page->applySettings();
    QVERIFY(p.rig.screenshot(QStringLiteral("status-page"), QSize(760, 560)));
    QCOMPARE(p.form()->line_state->text(), QStringLiteral("Run"));
}

QCNC_TEST(TestCncStatusSystem)
#include "TestCncStatusSystem.moc"
