/*
 * Drives RepeatSettingsWidget both through its setters and getters and through the raw fields that
 * form() exposes, so that a value and its field are checked against each other. Tests that need a
 * machine build a ControllerBoard, then a TestMainProvider pointing at its controller, and only
 * then the widget, which takes its ranges from that controller's configuration. Positions and
 * offsets go from the fake board's reports through the controller into the form, so the test waits
 * for a report to arrive before it compares.
 */
#include "controller/config/ConfigKeys.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "tasks/ui/RepeatSettingsWidget.h"
#include "ui_RepeatSettingsWidget.h"

#include <QTest>

#include <cmath>

using testsupport::ControllerBoard;

// The repeat settings form: the passes each mode means, the fields each
// mode shows, the origin's range from the machine's travel, and the origin
// taken from the fake board's status.
class TestRepeatSettingsWidget : public QObject
{
    Q_OBJECT
private slots:
    void repeatCountByMode_data();
    void repeatCountByMode();
    void modeShowsItsFields();
    void travelLimits();
    void withoutTravelKeepsFormRanges();
    void originFromStatus();
    void scopeCaption();
};

void TestRepeatSettingsWidget::repeatCountByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("Off with 5 in the box") << 0 << 5 << 1;
    QTest::newRow("Cyclic") << 1 << 5 << 5;
    QTest::newRow("Cyclic 0 is endless") << 1 << 0 << 0;
    // 12 is 3 times 4, the grid sizes that repeatCountByMode() sets; the 5 in the box plays no
    // part in this mode.
    QTest::newRow("By grid 3 x 4") << 2 << 5 << 12;
}

void TestRepeatSettingsWidget::repeatCountByMode()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, expected);
    RepeatSettingsWidget widget;
    widget.setGridSizeX(3);
    widget.setGridSizeY(4);
    widget.setRepeatCount(count);
    widget.setRepeatMode(mode);
    QCOMPARE(widget.repeatCount(), expected);
    // The box keeps what was entered, whatever the mode makes of it: in Off repeatCount() is 1
    // while the box still shows 5.
    QCOMPARE(widget.form()->sb_repeatCount->value(), count);
}

void TestRepeatSettingsWidget::modeShowsItsFields()
{
    RepeatSettingsWidget widget;
    // A child widget reports isVisible() as false until its window is shown, so without this the
    // checks for hidden fields would pass for nothing and the others would fail.
    widget.show();
    auto *ui = widget.form();
    QCOMPARE(ui->lbl_repeatMode->text(), QStringLiteral("Repeat task list mode:"));
    QCOMPARE(ui->cb_repeadMode->currentText(), QStringLiteral("Off"));
    QVERIFY(!ui->w_settings->isVisible());
    ui->cb_repeadMode->setCurrentIndex(1);
    QVERIFY(ui->w_settings->isVisible() && ui->w_cyclic->isVisible() && !ui->w_byGrid->isVisible());
    QVERIFY(ui->chb_pause->isVisible());
    ui->cb_repeadMode->setCurrentIndex(2);
    QVERIFY(!ui->w_cyclic->isVisible() && ui->w_byGrid->isVisible() && ui->chb_pause->isVisible());
    QCOMPARE(ui->cb_strategy->itemText(1), QStringLiteral("Horizontal serpantine"));
}

void TestRepeatSettingsWidget::travelLimits()
{
    ControllerBoard board;
    testsupport::TestMainProvider provider;
    // The provider gets a plain pointer while the board keeps ownership; the board is declared
    // first, so it is destroyed last, after the widget and the provider.
    provider.controllerObject = board.controller.get();
    controller::config::Config *config = board.controller->config();
    QVERIFY(config->setValue(130, 300.75));
    QVERIFY(config->setValue(131, 150.0));
    RepeatSettingsWidget widget;
    auto *ui = widget.form();
    QCOMPARE(ui->dsb_originX->minimum(), -300.75);
    QCOMPARE(ui->dsb_originX->maximum(), 300.75);
    QCOMPARE(ui->dsb_cellSizeX->maximum(), 300.75);
    QCOMPARE(ui->dsb_cellSizeX->minimum(), 0.0);
    QCOMPARE(ui->dsb_originY->maximum(), 150.0);
    widget.setGridOriginX(-1000);
    QCOMPARE(widget.gridOriginX(), -300.75);

    // A change of $130 alone: whole millimetres in X, Y as it was.
    {
        controller::config::ConfigChangeScope scope(*config);
        QVERIFY(config->setValue(130, 200.0));
    }
    {
        controller::config::ConfigChangeScope scope(*config);
        // Back to the value the form was built with, by way of 200, so that this is a real change;
        // the same 300.75 that gave 300.75 at the start now gives 300.
        QVERIFY(config->setValue(130, 300.75));
    }
    QCOMPARE(ui->dsb_originX->minimum(), -300.0);
    QCOMPARE(ui->dsb_originX->maximum(), 300.0);
    QCOMPARE(ui->dsb_cellSizeX->maximum(), 300.0);
    QCOMPARE(ui->dsb_originY->maximum(), 150.0);
    {
        controller::config::ConfigChangeScope scope(*config);
        QVERIFY(config->setValue(131, 99.9));
    }
    // 99.9 becomes 99 at both ends: the fraction is dropped, not rounded, so the range stays
    // within the travel.
    QCOMPARE(ui->dsb_originY->minimum(), -99.0);
    QCOMPARE(ui->dsb_cellSizeY->maximum(), 99.0);
    QCOMPARE(ui->dsb_originX->maximum(), 300.0);
}

void TestRepeatSettingsWidget::withoutTravelKeepsFormRanges()
{
    // Before any board: no $130 or $131 in the configuration.
    ControllerBoard board;
    testsupport::TestMainProvider provider;
    provider.controllerObject = board.controller.get();
    // Removed before the widget is built, since it takes its ranges then; the origin keeps the
    // form's own minimum of 0, with no negative half.
    board.controller->config()->remove(130);
    board.controller->config()->remove(131);
    RepeatSettingsWidget widget;
    QCOMPARE(widget.form()->dsb_originX->minimum(), 0.0);
    QCOMPARE(widget.form()->dsb_originX->maximum(), 1000000.0);
    QCOMPARE(widget.form()->dsb_cellSizeY->maximum(), 1000000.0);
    RepeatSettingsWidget alone;
    QCOMPARE(alone.form()->dsb_cellSizeX->maximum(), 1000000.0);
}

void TestRepeatSettingsWidget::originFromStatus()
{
    ControllerBoard board;
    testsupport::TestMainProvider provider;
    provider.controllerObject = board.controller.get();
    QVERIFY(board.openReady());
    controller::config::Config *config = board.controller->config();
    QVERIFY(config->setValue(130, 300.0));
    QVERIFY(config->setValue(131, 300.0));
    board.fake.setMachinePosition({12.5, -40.0, 3.0});
    // G54 at (-7.25, 20.5), and a G92 shift of 5 in X: the report's work
    // offset holds both; the grid's origin is the system's own.
    QStringList offsets = board.fake.offsets();
    for (QString &line : offsets) {
        if (line.startsWith(QLatin1String("[G54:")))
            line = QStringLiteral("[G54:-7.250,20.500,1.000,0.000]");
        else if (line.startsWith(QLatin1String("[G92:")))
            line = QStringLiteral("[G92:5.000,0.000,0.000,0.000]");
    }
    board.fake.setOffsets(offsets);
    // -2.250 is the G54 value of -7.25 plus the G92 shift of 5, so an origin taken from this field
    // would fail the check for -7.25 below.
    board.fake.setStatusField(QStringLiteral("WCO"), QStringLiteral("-2.250,20.500,1.000"));
    QVERIFY(board.waitPolls());
    QVERIFY(ControllerBoard::waitFor([&board]() {
        return board.controller->cncStatus()->machinePosition()[0] == 12.5f
               && board.controller->cncStatus()->workOffset()[1] == 20.5f;
    }));
    RepeatSettingsWidget widget;
    widget.form()->btn_current->click();
    QCOMPARE(widget.gridOriginX(), 12.5);
    QCOMPARE(widget.gridOriginY(), -40.0);
    // The current position is in the form as soon as click() returns, while the work zero needs an
    // answer from the board and has to be waited for.
    widget.form()->btn_workZero->click();
    // Once the board's "$#" has answered.
    QVERIFY(ControllerBoard::waitFor([&widget]() { return widget.gridOriginX() == -7.25; }));
    QCOMPARE(widget.gridOriginY(), 20.5);
    // Beyond the travel: clamped.
    board.fake.setMachinePosition({500.0, 0.0, 0.0});
    QVERIFY(ControllerBoard::waitFor([&board]() { return board.controller->cncStatus()->machinePosition()[0] == 500.0f; }));
    widget.form()->btn_current->click();
    QCOMPARE(widget.gridOriginX(), 300.0);

    // A board that reports in inches ($13=1): the origin is millimetres
    // all the same (the fake board keeps them and reports inches).
    board.fake.setMachinePosition({25.4, -50.8, 0.0});
    // Both sides need the change: the configuration tells the form how to read a position, the
    // fake board's setting changes what it reports. 25.4 mm then arrives as exactly 1.0.
    QVERIFY(config->setValue(controller::config::ConfigKeys::REPORT_INCHES, 1));
    board.fake.setSetting(controller::config::ConfigKeys::REPORT_INCHES, QStringLiteral("1"));
    QVERIFY(ControllerBoard::waitFor([&board]() { return board.controller->cncStatus()->machinePosition()[0] == 1.0f; }));
    widget.form()->btn_current->click();
    QVERIFY(std::fabs(widget.gridOriginX() - 25.4) < 1e-4);
    QVERIFY(std::fabs(widget.gridOriginY() + 50.8) < 1e-4);
    widget.form()->btn_workZero->click();
    // With four decimals of an inch, -7.25 mm is reported as -0.2854, which is -7.2492 mm.
    // Rounding can cost up to 0.00127 mm, so 0.003 leaves room for it.
    QVERIFY(ControllerBoard::waitFor([&widget]() { return std::fabs(widget.gridOriginX() + 7.25) < 0.003; }));
    QVERIFY(std::fabs(widget.gridOriginY() - 20.5) < 0.003);
    // Units not known: the origin stays.
    config->markUnknown({controller::config::ConfigKeys::REPORT_INCHES});
    widget.form()->btn_current->click();
    QVERIFY(std::fabs(widget.gridOriginX() + 7.25) < 0.003);
    board.fake.setSetting(controller::config::ConfigKeys::REPORT_INCHES, QStringLiteral("0"));
}

void TestRepeatSettingsWidget::scopeCaption()
{
    RepeatSettingsWidget widget;
    widget.setScope(1);
    QCOMPARE(widget.form()->lbl_repeatMode->text(), QStringLiteral("Repeat task mode"));
    widget.setScope(2);
    QCOMPARE(widget.form()->lbl_repeatMode->text(), QStringLiteral("Repeat task mode"));
    // Scope 0 has no colon in its caption, unlike the text the form starts with, which
    // modeShowsItsFields() checks.
    widget.setScope(0);
    QCOMPARE(widget.form()->lbl_repeatMode->text(), QStringLiteral("Repeat task list mode"));
}

QCNC_TEST(TestRepeatSettingsWidget)
#include "TestRepeatSettingsWidget.moc"
