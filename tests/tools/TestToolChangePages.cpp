/*
 * Drives the tool change page and its automatic and common settings widgets through their forms,
 * against a fake board and the rig's database. The fake is set up before the rig opens, and the
 * widgets are built after that, because their lists and ranges come from the board's configuration
 * at construction. Values pass from a ToolChangeParams through loadParams into the fields and back
 * through saveParams. The page's apply() refuses clashing pins with a dialog, which the rig
 * records; otherwise it stores the row and signals the change.
 */
#include "settings/ToolChangeParamsSettings.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/tools/ToolsRig.h"
#include "tools/AtcParamsProvider.h"
#include "tools/ui/ToolChangeAutoWidget.h"
#include "tools/ui/ToolChangeCommonWidget.h"
#include "tools/ui/ToolChangeWidget.h"
#include "ui_ToolChangeAutoWidget.h"
#include "ui_ToolChangeCommonWidget.h"
#include "ui_ToolChangeWidget.h"

#include <QSignalSpy>
#include <QTest>

using toolstest::Rig;

namespace {

// Keeps the order of the box, so comparing the result also checks the order in which options are
// offered.
QStringList texts(const QComboBox *box)
{
    QStringList t;
    for (int i = 0; i < box->count(); ++i)
        t << box->itemText(i);
    return t;
}

// A text the box lacks gives index -1, which clears the selection without failing here; the
// mistake shows only in later checks.
void select(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
}

// A board whose general-purpose inputs are I7 and I8 (I9 serves probing)
// and outputs O3 and O5 to O8.
void tcBoard(Rig &rig)
{
    // 448 is 64 + 128 + 256, bits 6 to 8 counted from 0, which stand for I7 to I9. The 256 in the
    // next setting takes I9 away again. In setting 375 the 4 is bit 2, which stands for O3.
    rig.board.fake.setSetting(374, "448");
    rig.board.fake.setSetting(19, "256");
    rig.board.fake.setSetting(375, "4");
    QStringList info = rig.board.fake.buildInfo();
    for (QString &line : info) {
        if (line.startsWith("[DOUT:"))
            line = "[DOUT:SRMF,8]";
    }
    // The list above is a copy, so the changed line reaches the fake only through this call. All
    // of this has to happen before the rig opens.
    rig.board.fake.setBuildInfo(info);
}

// Reports a linear changer and records which page was asked for; -1 means that none was.
struct FakeDialog : IAtcDialog
{
    int atcType() override { return 1; }
    controller::Axis *rotaryAxis() override { return nullptr; }
    bool isCarousel() override { return false; }
    void selectPage(int row) override { selected = row; }
    int selected = -1;
};

} // namespace

// The tool change page with its automatic and common settings, built from
// a real configuration and board information.
class TestToolChangePages : public QObject
{
    Q_OBJECT
private slots:
    void rotaryAxesFromTheBitmap_data();
    void rotaryAxesFromTheBitmap();
    void onlyGeneralPurposePinsAreOffered();
    void clashingPinsAreRefused();
    void newSectionShowsTheDefaults();
    void ratesFollowTheConfiguration_data();
    void ratesFollowTheConfiguration();
    void commonSavesItsColumnsOnly();
    void missingKeysKeepTheFormRanges();
    void typesOfferedByTheBoard();
    void applyInsertsThenUpdates();
    void refusedApplyTellsNothing();
};

void TestToolChangePages::rotaryAxesFromTheBitmap_data()
{
    QTest::addColumn<QString>("bitmap");
    QTest::addColumn<QStringList>("axes");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("saved");
    QTest::newRow("A") << "8" << QStringList{"A"} << "A" << "A";
    // 24 is 8 + 16, bits 3 and 4, which stand for A and B.
    QTest::newRow("A and B") << "24" << QStringList{"A", "B"} << "B" << "B";
    // A stored axis that the board does not offer is replaced by the first one offered, and that
    // one is saved.
    QTest::newRow("stored B not offered") << "8" << QStringList{"A"} << "B" << "A";
    QTest::newRow("none") << "0" << QStringList() << "A" << "";
    // The bitmap has to be a plain integer: "8.0" offers no axis at all, where "8" offers A.
    QTest::newRow("written with a point") << "8.0" << QStringList() << "A" << "";
}

void TestToolChangePages::rotaryAxesFromTheBitmap()
{
    QFETCH(QString, bitmap);
    QFETCH(QStringList, axes);
    QFETCH(QString, stored);
    QFETCH(QString, saved);
    Rig rig;
    rig.board.fake.setSetting(376, bitmap);
    QVERIFY(rig.open());
    ToolChangeAutoWidget w;
    QCOMPARE(texts(w.form()->rotaryAxisComboBox), axes);
    ToolChangeParams p;
    p.setRotaryAxis(stored);
    w.loadParams(p);
    // A fresh record, so the axis read from it can only come from the widget and not from the
    // stored value.
    ToolChangeParams out;
    w.saveParams(out);
    QCOMPARE(out.rotaryAxis(), saved);
}

void TestToolChangePages::onlyGeneralPurposePinsAreOffered()
{
    Rig rig;
    tcBoard(rig);
    QVERIFY(rig.open());
    ToolChangeAutoWidget w;
    // Inputs can be left unassigned with "No"; the tool control output has no such entry.
    QCOMPARE(texts(w.form()->toolCatchInputComboBox), (QStringList{"No", "I7", "I8"}));
    QCOMPARE(texts(w.form()->basketOffInputComboBox), (QStringList{"No", "I7", "I8"}));
    QCOMPARE(texts(w.form()->toolCtrlOutputComboBox), (QStringList{"O3", "O5", "O6", "O7", "O8"}));
    // The item carries the pin number and not its position: O4 is missing, so the entry at index 1
    // is output 5.
    QCOMPARE(w.form()->toolCtrlOutputComboBox->itemData(1).toInt(), 5);

    FakeDialog dialog;
    w.setAtcDialog(&dialog);
    w.form()->setToolBasketPushButton->click();
    QCOMPARE(dialog.selected, 4);
}

void TestToolChangePages::clashingPinsAreRefused()
{
    Rig rig;
    tcBoard(rig);
    QVERIFY(rig.open());
    ToolChangeWidget page;
    auto *f = page.autoWidget()->form();
    select(page.form()->toolChangeTypeComboBox, "Automatic");
    f->needCheckToolSensorsCheckBox->setChecked(true);
    f->enableBrushControlCheckBox->setChecked(true);
    // Two clashes are set up: I8 twice among the inputs, and O5 twice among the outputs. The
    // second does not count yet, because blowing the tool is not enabled, so exactly one message
    // is expected.
    select(f->toolCatchInputComboBox, "I8");
    select(f->brushUpInputComboBox, "I8");
    select(f->toolCtrlOutputComboBox, "O5");
    select(f->blowToolOutputComboBox, "O5");
    select(f->brushCtrlOutputComboBox, "O6");

    QSignalSpy typeChanged(&page, &ToolChangeWidget::toolChangeTypeChanged);
    QVERIFY(!page.apply());
    QCOMPARE(rig.ui.texts(),
             QString("Please select different inputs for parameters Catch tool sensor input and Brush up sensor input"));
    QCOMPARE(rig.ui.dialogs.last().title, QString("Invalid configuration"));
    // A refused apply must leave the database untouched; no row existed before it.
    QVERIFY(ToolChangeParamsSettings().loadParams(Rig::controllerId, rig.db.get()).isEmpty());
    QCOMPARE(typeChanged.count(), 0);

    // Equal outputs count only for enabled features.
    f->enableBrushControlCheckBox->setChecked(false);
    // Passes although both outputs are still O5 and both inputs still I8: the brush and the blow
    // feature are off, so their pins are not compared. Enabling the blow feature brings the output
    // clash back.
    QVERIFY(page.apply());
    f->enableBlowToolCheckBox->setChecked(true);
    QVERIFY(!page.apply());
    QCOMPARE(rig.ui.dialogs.last().text,
             QString("Please select different outputs for parameters Tool control output and Blow tool output"));
}

void TestToolChangePages::newSectionShowsTheDefaults()
{
    Rig rig;
    tcBoard(rig);
    QVERIFY(rig.open());
    ToolChangeWidget page;
    // isVisible() is false for every child of a window that is not shown, so the visibility checks
    // below need the page on screen.
    page.show();
    auto *f = page.autoWidget()->form();
    QCOMPARE(f->basketTypeComboBox->currentText(), QString("Linear"));
    QCOMPARE(f->linBasketLocationComboBox->currentText(), QString("On table"));
    QCOMPARE(f->moveWithToolOffsetYDoubleSpinBox->value(), -100.0);
    QCOMPARE(f->moveWithoutToolOffsetZDoubleSpinBox->value(), 50.0);
    for (QComboBox *box : {f->toolReleaseIfRlyOnComboBox, f->blowToolIfRlyOnComboBox, f->brushUpIfRlyOnComboBox,
                           f->basketOpenIfRlyOnComboBox})
        QCOMPARE(box->currentText(), QString("Enable"));
    QCOMPARE(f->toolCatchInputComboBox->currentText(), QString("No"));
    QVERIFY(!f->needCheckToolSensorsCheckBox->isChecked());
    // The record already carries the controller's id although nothing has been stored for it, so a
    // first apply files the row under the right controller.
    QCOMPARE(page.params().controllerId(), Rig::controllerId);
    QCOMPARE(page.commonWidget()->form()->probeFastRateSpinBox->value(), 200);

    // Visibility follows the choices.
    QVERIFY(!page.autoWidget()->isVisible());
    select(page.form()->toolChangeTypeComboBox, "Automatic");
    QVERIFY(page.autoWidget()->isVisible());
    QVERIFY(!f->carouselSettingsWidget->isVisible());
    QVERIFY(!f->linBasketOrientationWidget->isVisible());
    select(f->basketTypeComboBox, "Carousel");
    QVERIFY(f->carouselSettingsWidget->isVisible());
    // The orientation follows the location alone: it appears here while the basket type is still
    // Carousel.
    select(f->linBasketLocationComboBox, "On gantry");
    QVERIFY(f->linBasketOrientationWidget->isVisible());
    QVERIFY(!page.commonWidget()->form()->machinePodsWidget->isVisible());
    select(page.form()->toolChangeTypeComboBox, "Manual");
    QVERIFY(page.commonWidget()->form()->machinePodsWidget->isVisible());
    QVERIFY(!page.autoWidget()->isVisible());
}

void TestToolChangePages::ratesFollowTheConfiguration_data()
{
    QTest::addColumn<QStringList>("settings"); // $110, $111, $112, $132; "-" removes the key
    QTest::addColumn<QList<int>>("maxima");    // fast XY, slow XY, probe fast, slow Z
    QTest::addColumn<double>("safeZ");
    QTest::addColumn<int>("fastXyShown");
    // Rates are cut to whole numbers, not rounded: 8000.9 gives 8000. Fast and slow XY take their
    // limits from $110 and $111 respectively, and both probe fast and slow Z take theirs from
    // $112.
    QTest::newRow("limits") << QStringList{"8000.9", "6000", "1500", "120"} << QList<int>{8000, 6000, 1500, 1500}
                            << 120.0 << 5000;
    // The default fast XY rate is 5000, as the row above shows; a limit of 3000 lowers both the
    // value shown and the value saved.
    QTest::newRow("default above the limit") << QStringList{"3000.000", "6000.000", "1500.000", "200.000"}
                                             << QList<int>{3000, 6000, 1500, 1500} << 200.0 << 3000;
}

void TestToolChangePages::ratesFollowTheConfiguration()
{
    QFETCH(QStringList, settings);
    QFETCH(QList<int>, maxima);
    QFETCH(double, safeZ);
    QFETCH(int, fastXyShown);
    Rig rig;
    const QList<int> keys{110, 111, 112, 132};
    for (int i = 0; i < keys.size(); ++i) {
        if (settings.at(i) == "-")
            rig.board.fake.removeSetting(keys.at(i));
        else
            rig.board.fake.setSetting(keys.at(i), settings.at(i));
    }
    QVERIFY(rig.open());
    ToolChangeCommonWidget w;
    auto *f = w.form();
    QCOMPARE(f->fastRateXySpinBox->maximum(), maxima.at(0));
    QCOMPARE(f->slowRateXySpinBox->maximum(), maxima.at(1));
    QCOMPARE(f->probeFastRateSpinBox->maximum(), maxima.at(2));
    QCOMPARE(f->slowRateZSpinBox->maximum(), maxima.at(3));
    QCOMPARE(f->safeZPosDoubleSpinBox->maximum(), safeZ);
    // The safe Z range is symmetric: a travel of 120 allows -120 to 120.
    QCOMPARE(f->safeZPosDoubleSpinBox->minimum(), -safeZ);
    // A rate of 0 cannot be entered, while a spindle stop timeout of 0 is allowed.
    for (QSpinBox *rate : {f->fastRateXySpinBox, f->slowRateXySpinBox, f->probeFastRateSpinBox,
                           f->probeSlowRateSpinBox, f->fastRateZSpinBox, f->slowRateZSpinBox})
        QCOMPARE(rate->minimum(), 1);
    QCOMPARE(f->spindleStopTimeoutSpinBox->minimum(), 0);

    // The defaults are loaded into fields that already have their limits, which is what clamps
    // them.
    w.loadParams(ToolChangeParams());
    QCOMPARE(f->fastRateXySpinBox->value(), fastXyShown);
    ToolChangeParams out;
    w.saveParams(out);
    QCOMPARE(out.fastRateXy(), fastXyShown);
}

void TestToolChangePages::commonSavesItsColumnsOnly()
{
    Rig rig;
    QVERIFY(rig.open());
    ToolChangeCommonWidget w;
    ToolChangeParams in;
    in.setTcType(2);
    in.setManualtcXMpos(12.5);
    in.setSafeZPos(-3.25);
    in.setSpindleStopTimeout(0);
    in.setManualtcTloFromToolDb(true);
    // The rates have to stay within the board's limits, otherwise the spin boxes would clamp them
    // and the comparison at the end would fail.
    in.setFastRateXy(450); // within the board's 500
    in.setSlowRateXy(400);
    in.setFastRateZ(480);
    in.setSlowRateZ(20);
    w.loadParams(in);
    // isHidden() is used because the widget is never shown, so isVisible() would be false in any
    // case. Type 2 is Manual, which needs the pods.
    QVERIFY(!w.form()->machinePodsWidget->isHidden());

    // The id, controller, basket size, type, rotary axis and tool control output belong to others.
    // They differ from those in the loaded record, so overwriting one of them would show in the
    // comparison.
    ToolChangeParams out(7, 9, 4);
    out.setTcType(1);
    out.setRotaryAxis("C");
    out.setToolCtrlOutputId(5);
    // Built from the loaded record with the foreign columns put back, so the comparison checks
    // both that the common columns arrive and that the rest stay.
    ToolChangeParams expected = in;
    expected.setId(7);
    expected.setControllerId(9);
    expected.setBasketSize(4);
    expected.setTcType(1);
    expected.setRotaryAxis("C");
    expected.setToolCtrlOutputId(5);
    w.saveParams(out);
    QCOMPARE(out, expected);
}

void TestToolChangePages::missingKeysKeepTheFormRanges()
{
    Rig rig;
    QVERIFY(rig.open());
    // Only the X rate is known: the other fields keep the form's ranges.
    rig.useConfig({{110, QStringLiteral("3000.000")}});
    testsupport::MessageCapture log;
    ToolChangeCommonWidget common;
    QCOMPARE(common.form()->fastRateXySpinBox->maximum(), 3000);
    QCOMPARE(common.form()->slowRateXySpinBox->maximum(), 100000);
    QCOMPARE(common.form()->slowRateZSpinBox->maximum(), 100000);
    QCOMPARE(common.form()->safeZPosDoubleSpinBox->maximum(), 100000.0);
    ToolChangeAutoWidget automatic;
    // Without a rotary bitmap in the configuration no axis is offered, and an empty name is saved.
    QCOMPARE(automatic.form()->rotaryAxisComboBox->count(), 0);
    ToolChangeParams out;
    automatic.saveParams(out);
    QCOMPARE(out.rotaryAxis(), QString());
}

void TestToolChangePages::typesOfferedByTheBoard()
{
    Rig rig(6, false);
    QVERIFY(rig.open());
    // Stored before the page is built, because the page reads its row at construction.
    ToolChangeParams stored(0, Rig::controllerId, 0);
    stored.setTcType(1);
    const int id = ToolChangeParamsSettings().saveParams(stored, rig.db.get());

    ToolChangeWidget page;
    QCOMPARE(texts(page.form()->toolChangeTypeComboBox), (QStringList{"Disable", "Manual"}));
    // The stored type 1 is not among the types offered, so the page falls back to 0, Disable.
    QCOMPARE(page.toolChangeType(), 0);
    QSignalSpy typeChanged(&page, &ToolChangeWidget::toolChangeTypeChanged);
    QVERIFY(page.apply());
    // The type differs from the stored one, so apply announces 0 even though nobody touched the
    // box. The same row is updated and keeps its id.
    QCOMPARE(typeChanged.count(), 1);
    QCOMPARE(typeChanged.first().first().toInt(), 0);
    const QList<ToolChangeParams> rows = ToolChangeParamsSettings().loadParams(Rig::controllerId, rig.db.get());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().id(), id);
    QCOMPARE(rows.first().tcType(), 0);
}

void TestToolChangePages::applyInsertsThenUpdates()
{
    Rig rig;
    QVERIFY(rig.open());
    ToolChangeWidget page;
    QSignalSpy updated(&page, &ToolChangeWidget::updateToolChangeSettings);
    QSignalSpy typeChanged(&page, &ToolChangeWidget::toolChangeTypeChanged);

    // Choosing alone stores nothing.
    select(page.form()->toolChangeTypeComboBox, "Manual");
    QVERIFY(ToolChangeParamsSettings().loadParams(Rig::controllerId, rig.db.get()).isEmpty());
    QCOMPARE(updated.count(), 0);

    page.form()->applyButton->click();
    const QList<ToolChangeParams> first = ToolChangeParamsSettings().loadParams(Rig::controllerId, rig.db.get());
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().tcType(), 2);
    // The page takes over the id of the inserted row. Without it the second apply would insert
    // another row instead of updating this one.
    QCOMPARE(page.params().id(), first.first().id());
    page.commonWidget()->form()->safeZPosDoubleSpinBox->setValue(-7);
    QVERIFY(page.apply());
    const QList<ToolChangeParams> second = ToolChangeParamsSettings().loadParams(Rig::controllerId, rig.db.get());
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.first().safeZPos(), -7.0);
    // Each successful apply signals updated settings, but the type signal comes only once, since
    // the second apply leaves the type at Manual.
    QCOMPARE(updated.count(), 2);
    QCOMPARE(typeChanged.count(), 1);
}

void TestToolChangePages::refusedApplyTellsNothing()
{
    // The tools dialog rewrites the controller's tool table on a type
    // change: a refused Apply must not announce one.
    Rig rig;
    tcBoard(rig);
    QVERIFY(rig.open());
    ToolChangeWidget page;
    select(page.form()->toolChangeTypeComboBox, "Automatic");
    auto *f = page.autoWidget()->form();
    f->enableToolBasketControlCheckBox->setChecked(true);
    select(f->toolCtrlOutputComboBox, "O6");
    select(f->basketCtrlOutputComboBox, "O6");
    // The spies start after the choices are made, so they count only what apply() sends.
    QSignalSpy updated(&page, &ToolChangeWidget::updateToolChangeSettings);
    QSignalSpy typeChanged(&page, &ToolChangeWidget::toolChangeTypeChanged);
    QVERIFY(!page.apply());
    QCOMPARE(typeChanged.count(), 0);
    QCOMPARE(updated.count(), 0);
    select(f->basketCtrlOutputComboBox, "O7");
    QVERIFY(page.apply());
    // The refused attempt did not use up the change: the first apply that succeeds still announces
    // the new type.
    QCOMPARE(typeChanged.count(), 1);
}

QCNC_TEST(TestToolChangePages)
#include "TestToolChangePages.moc"
