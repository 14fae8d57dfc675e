/*
 * Checks the tool change position editors through the delegate's cell text and model round trip,
 * the pop-up dialog, and the panel that copies the machine position. Board settings go into the
 * fake before the rig opens, and the editors take their limits from the resulting configuration. A
 * position travels as two vectors, the X, Y, Z, A values and a mask of the components that count.
 * Whether A counts depends on the carousel flag in Params, which the tests share with the editor
 * by pointer.
 */
#include "controller/Axes.h"
#include "controller/config/Config.h"
#include "tests/support/TestRegistry.h"
#include "tests/tools/ToolsRig.h"
#include "tools/AtcParamsProvider.h"
#include "tools/ToolHolderModel.h"
#include "tools/ui/ToolChangePositionEditors.h"
#include "ui_DialogToolChangePosition.h"
#include "ui_WidgetToolChangePosition.h"

#include <QDoubleSpinBox>
#include <QTest>

#include <cmath>

using toolstest::Rig;

namespace {

// Starts as a linear holder without a rotary axis. Declare it before the editor that is given its
// address, so that it outlives the editor; a test may change the fields while the editor exists.
struct Params : AtcParamsProvider
{
    int atcType() override { return 1; }
    controller::Axis *rotaryAxis() override { return axis; }
    bool isCarousel() override { return carousel; }
    controller::Axis *axis = nullptr;
    bool carousel = false;
};

} // namespace

// The holder position editors: the cell text, the limits from the
// configuration, Cancel and the current machine position.
class TestPositionEditors : public QObject
{
    Q_OBJECT
private slots:
    void positionText_data();
    void positionText();
    void dialogKeepsRangesAndCancels();
    void panelTakesTheMachinePosition();
    void hiddenComponentsKeepTheModelsValues();
};

void TestPositionEditors::positionText_data()
{
    QTest::addColumn<bool>("carousel");
    QTest::addColumn<QString>("text");
    // The same vector (10, 20.5, -3, 90) serves both rows: a linear holder shows X, Y and Z, a
    // carousel its A angle alone.
    QTest::newRow("linear") << false << "10; 20.5; -3";
    QTest::newRow("carousel") << true << "90";
}

void TestPositionEditors::positionText()
{
    QFETCH(bool, carousel);
    QFETCH(QString, text);
    Params params;
    params.carousel = carousel;
    ToolChangePositionDialogDelegate delegate(nullptr, nullptr, &params);
    QCOMPARE(delegate.positionText(Vector4D(10, 20.5, -3, 90)), text);
}

void TestPositionEditors::dialogKeepsRangesAndCancels()
{
    Rig rig;
    // Each travel gives a range symmetric about zero: 200 on Y allows -200 to 200.
    rig.board.fake.setSetting(130, "300.000");
    rig.board.fake.setSetting(131, "200.000");
    rig.board.fake.setSetting(132, "100.000");
    QVERIFY(rig.open());
    Params params;
    DialogToolChangePosition dialog(rig.board.controller.get(), &params);
    dialog.updateRanges();
    auto *ui = dialog.form();
    QCOMPARE(ui->doubleSpinBoxToolChangeX->maximum(), 300.0);
    QCOMPARE(ui->doubleSpinBoxToolChangeY->minimum(), -200.0);
    QCOMPARE(ui->doubleSpinBoxToolChangeZ->maximum(), 100.0);
    // No rotary axis: its field keeps the form's range.
    QCOMPARE(ui->doubleSpinBoxToolChangeA->maximum(), 1000.0);
    {
        // Travels the configuration lacks keep the ranges as they are.
        Rig bare;
        QVERIFY(bare.open());
        bare.useConfig({});
        DialogToolChangePosition other(bare.board.controller.get(), &params);
        other.updateRanges();
        QCOMPARE(other.form()->doubleSpinBoxToolChangeX->maximum(), 1000.0);
    }

    // X 350 lies beyond the 300 travel, so the spin box clamps it. The ranges therefore have to be
    // set before the position.
    dialog.setPosition(Vector4D(350, 10, 5, 7), Vector4D(1, 1, 1, 1));
    QCOMPARE(ui->doubleSpinBoxToolChangeX->value(), 300.0);
    QCOMPARE(ui->doubleSpinBoxToolChangeA->value(), 0.0); // not a carousel
    dialog.show();
    ui->doubleSpinBoxToolChangeY->setValue(-50);
    // Cancel returns to the position last set, so Y reads 10 again and not the typed -50.
    dialog.reject();
    // The 8 shows that A is left alone without a carousel: it survives getPosition, and A's mask
    // is 0 although setPosition was given 1.
    Vector4D value(0, 0, 0, 8);
    Vector4D mask;
    dialog.getPosition(&value, &mask);
    QCOMPARE(value, Vector4D(300, 10, 5, 8));
    QCOMPARE(mask, Vector4D(1, 1, 1, 0));
}

void TestPositionEditors::panelTakesTheMachinePosition()
{
    Rig rig;
    rig.board.fake.setSetting(376, "8");
    rig.board.fake.setStatusField("MPos", "1.500,2.500,-3.500,45.000");
    QVERIFY(rig.open());
    // The position comes with a status report some time after opening, so wait for it before
    // copying it.
    QVERIFY(rig.board.waitFor([&]() { return rig.board.status()->machinePosition()[3] == 45.0f; }));
    Params params;
    WidgetToolChangePosition panel(rig.board.controller.get(), &params);
    auto *ui = panel.form();
    ui->doubleSpinBoxToolChangeX->setValue(9);
    panel.takeCurrentPosition(); // nothing checked
    QCOMPARE(ui->doubleSpinBoxToolChangeX->value(), 9.0);
    ui->checkBoxToolChangeZ->setChecked(true);
    panel.takeCurrentPosition();
    QCOMPARE(ui->doubleSpinBoxToolChangeX->value(), 9.0);
    QCOMPARE(ui->doubleSpinBoxToolChangeZ->value(), -3.5);
    QCOMPARE(ui->doubleSpinBoxToolChangeA->value(), 0.0);

    // A carousel on A takes A's component.
    params.carousel = true;
    params.axis = rig.board.controller->axes()->axis(QStringLiteral("A"));
    QVERIFY(params.axis);
    panel.takeCurrentPosition();
    QCOMPARE(ui->doubleSpinBoxToolChangeA->value(), 45.0);
    panel.updateAxisVisible();
    QCOMPARE(ui->labelToolChangeA->text(), QString("A: "));

    // The mask does not follow the check boxes: only Z was ticked, yet X and Y count too, and A
    // counts because of the carousel.
    Vector4D value, mask;
    panel.getPosition(&value, &mask);
    QCOMPARE(value, Vector4D(9, 0, -3.5, 45));
    QCOMPARE(mask, Vector4D(1, 1, 1, 1));

    // Reported in inches ($13=1): the fields are millimetres, degrees stay.
    rig.board.fake.setSetting(13, "1");
    QVERIFY(rig.board.controller->config()->setValue(13, 1));
    // The status keeps the reported inches, about -0.1378 for -3.5 mm. The tolerance of 0.0001
    // inch is 0.00254 mm, which stays within the 0.003 mm allowed below.
    QVERIFY(rig.board.waitFor([&]() { return std::fabs(rig.board.status()->machinePosition()[2] + 3.5f / 25.4f) < 1e-4f; }));
    panel.takeCurrentPosition();
    QVERIFY(std::fabs(ui->doubleSpinBoxToolChangeZ->value() + 3.5) < 0.003);
    QCOMPARE(ui->doubleSpinBoxToolChangeA->value(), 45.0);
    rig.board.fake.setSetting(13, "0");
    panel.setInputsEnabled(false);
    QVERIFY(panel.isEnabled());
    QVERIFY(!ui->checkBoxToolChangeX->isEnabled());
}

void TestPositionEditors::hiddenComponentsKeepTheModelsValues()
{
    Params params;
    params.carousel = true;
    ToolHolderModel model;
    model.setHolders({ToolHolderRecord(1, 1, 1, 0, 10, 20, 30, 40, 0, 0, 0, 0, QString(), 0)});
    ToolChangePositionDialogDelegate delegate(nullptr, nullptr, &params);
    QWidget parent;
    QStyleOptionViewItem option;
    const QModelIndex cell = model.index(0, ToolHolderModel::PositionColumn);
    // Owned here and declared after parent, so it is destroyed first and leaves the parent's child
    // list; otherwise it would be deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, cell));
    auto *dialog = qobject_cast<DialogToolChangePosition *>(editor.get());
    QVERIFY(dialog);
    delegate.setEditorData(dialog, cell);
    QCOMPARE(dialog->form()->doubleSpinBoxToolChangeA->value(), 40.0);
    // Only the angle is edited; X, Y and Z must come back from the model as 10, 20 and 30.
    dialog->form()->doubleSpinBoxToolChangeA->setValue(90);
    delegate.setModelData(dialog, &model, cell);
    QCOMPARE(cell.data(Qt::EditRole).value<Vector4D>(), Vector4D(10, 20, 30, 90));
}

QCNC_TEST(TestPositionEditors)
#include "TestPositionEditors.moc"
