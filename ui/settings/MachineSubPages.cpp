/*
 * Supplies the gantry and lathe parts of the machine page: each class fills its lists, shows or
 * hides rows to suit the choice, and binds its widgets to MainSettings. Choices are stored as a
 * list index, as the value attached to an item, or, for the lathe axes, as a letter handled by
 * load and save callbacks. Lists have to be filled before the binders load, or there is nothing to
 * select; for the gantry that puts setAdvancedMode, which rebuilds the axis type lists, ahead of
 * loading.
 */
#include "ui/settings/MachineSubPages.h"

#include "core/machine/LatheSpindleType.h"
#include "settings/MainSettings.h"
#include "ui_GantryMachineSettings.h"
#include "ui_LatheMachineSettings.h"

QList<ui_binders::UIBinder *> settings_adapter::GantrySettingsPage::getBinders(Ui::GantryMachineSettings *form,
                                                                               MainSettings *settings)
{
    using namespace ui_binders;
    // The A, B and C types go by the value attached to the item because their positions differ:
    // the tangential blade is item 3 in the A list but item 1 in the B and C lists.
    return {new CurrentIndex<MainSettings::LinearTypeAxisA>(form->cboLinearAAxisType, &settings->linearAAxisType),
            value(form->spbOffsetFromZAxis, &settings->linearDistanceAFromZAxis),
            dataIndex(form->cboAxisAType, &settings->aAxisType),
            dataIndex(form->cboAxisBType, &settings->bAxisType),
            dataIndex(form->cboAxisCType, &settings->cAxisType),
            value(form->spbRotationHeightAxisA, &settings->rotationHeightAxisA),
            value(form->spbRotationLengthAxisA, &settings->rotationLengthAxisA),
            value(form->manualToolChangePositionX, &settings->manualToolChangePositionX),
            value(form->manualToolChangePositionY, &settings->manualToolChangePositionY),
            value(form->manualToolChangePositionZ, &settings->manualToolChangePositionZ)};
}

QList<ui_binders::UIBinder *> settings_adapter::LatheSettingsPage::getBinders(Ui::LatheMachineSettings *form,
                                                                              MainSettings *settings)
{
    using namespace ui_binders;
    // The callbacks below run after this function has returned, so they capture these pointers by
    // value. The widgets and the settings must live as long as the binders.
    QComboBox *tailstock = form->cboTailstockAxis;
    QComboBox *rotary = form->cboRotaryAxis;
    return {new CurrentIndex<machine::LatheSpindleType>(form->cboSpindleMotorType, &settings->latheSpindleType),
            // A letter the list lacks leaves the selection as it is, and the
            // selection is what is stored.
            (new UIBinder)
                ->setAfterLoad([rotary, settings]() {
                    const int index = rotary->findText(settings->latheRotaryAxis.value());
                    if (index >= 0)
                        rotary->setCurrentIndex(index);
                })
                ->setAfterSave([rotary, settings]() {
                    // Nothing is written when no item is selected or when the letter is already
                    // the stored one.
                    if (rotary->currentIndex() >= 0 && rotary->currentText() != settings->latheRotaryAxis.value())
                        settings->latheRotaryAxis.setValue(rotary->currentText());
                }),
            (new UIBinder)
                ->setAfterLoad([tailstock, settings]() {
                    const QString axis = settings->latheTailstockAxis.value();
                    // An empty setting stands for no tailstock axis, which is item 0. That item's
                    // text is translated, so it is selected by position and not looked up. A
                    // stored "A" is found at index 2, after "No" and "Y".
                    if (axis.isEmpty())
                        tailstock->setCurrentIndex(0);
                    else if (tailstock->findText(axis) >= 0)
                        tailstock->setCurrentIndex(tailstock->findText(axis));
                })
                ->setAfterSave([tailstock, settings]() {
                    // Item 0 is turned back into an empty string, which keeps the translated "No"
                    // out of the settings.
                    const QString axis = tailstock->currentIndex() == 0 ? QString() : tailstock->currentText();
                    if (axis != settings->latheTailstockAxis.value())
                        settings->latheTailstockAxis.setValue(axis);
                }),
            checked(form->chkCutterSide, &settings->latheCutterOppositeSide)};
}

GantryMachineSettings::GantryMachineSettings(QWidget *parent)
    : QWidget(parent), settings_adapter::GantrySettingsPage([this]() { return ui; }), ui(new Ui::GantryMachineSettings)
{
    ui->setupUi(this);
}

GantryMachineSettings::~GantryMachineSettings()
{
    delete ui;
}

void GantryMachineSettings::setAdvancedMode(bool advanced)
{
    m_advancedMode = advanced;
    ui->rotaryAAxisSettingsWidget->setVisible(true);
    // The linear group is hidden in both modes, yet its widgets stay bound, so their values are
    // still loaded and stored.
    ui->linearAAxisSettingsWidget->setVisible(false);
    // Clearing drops the selection, and the first item added becomes current, so the stored axis
    // type shows again only after the binders load.
    ui->cboAxisAType->clear();
    ui->cboAxisAType->addItem(tr("Rotary axis parallel to X"), int(MainSettings::RotaryByX));
    ui->cboAxisAType->addItem(tr("Rotary axis parallel to Y"), int(MainSettings::RotaryByY));
    ui->cboAxisAType->addItem(tr("Rotary axis parallel to Z"), int(MainSettings::RotaryByZ));
    // The blade goes in last to get index 3, the one on_cboAxisAType_currentIndexChanged tests. An
    // item inserted before it would break that test.
    if (advanced)
        ui->cboAxisAType->addItem(tr("Tangential blade rotary axis"), int(MainSettings::RotaryTanBlade));
    for (QComboBox *combo : {ui->cboAxisBType, ui->cboAxisCType}) {
        combo->clear();
        // Being first, this item is the one selected after a refill.
        combo->addItem(tr("No function"), int(MainSettings::NoFunction));
        combo->addItem(tr("Tangential blade rotary axis"), int(MainSettings::RotaryTanBlade));
    }
}

void GantryMachineSettings::setAxesVisible(int mask)
{
    // Bit 3 is axis A in the mask built by MachineSettingsPage::shownAxesMask: 11 shows the row
    // and 7 hides it. The rows of B and C stay hidden whatever the mask says.
    ui->wgtAxisA->setVisible((mask & 8) != 0);
    ui->wgtAxisB->setVisible(false);
    ui->wgtAxisC->setVisible(false);
}

void GantryMachineSettings::on_cboAxisAType_currentIndexChanged(int index)
{
    // The fourth item, the tangential blade, has no height and length.
    ui->rotaryVisualSettingsWidget->setVisible(index != 3);
}

LatheMachineSettings::LatheMachineSettings(QWidget *parent)
    : QWidget(parent), settings_adapter::LatheSettingsPage([this]() { return ui; }), ui(new Ui::LatheMachineSettings)
{
    ui->setupUi(this);
    // The index is stored as machine::LatheSpindleType and compared with machine::StepMotor below,
    // so the items must follow that enum.
    ui->cboSpindleMotorType->addItem(tr("Variable frequency driver"));
    ui->cboSpindleMotorType->addItem(tr("Step motor"));
    ui->cboTailstockAxis->addItem(tr("No"));
    // Both lists get the same letters, but "No" comes first in the tailstock list, so "Y" is item
    // 0 for the rotary axis and item 1 for the tailstock.
    for (const QString &axis : {QStringLiteral("Y"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        ui->cboRotaryAxis->addItem(axis);
        ui->cboTailstockAxis->addItem(axis);
    }
    const auto showRotaryAxis = [this]() {
        ui->wgtRotaryAxis->setVisible(ui->cboSpindleMotorType->currentIndex() == machine::StepMotor);
    };
    connect(ui->cboSpindleMotorType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, showRotaryAxis);
    // The spindle list was filled before the connection was made, so the first selection went
    // unseen and the row has to be set once by hand.
    showRotaryAxis();
    for (QComboBox *combo : {ui->cboSpindleMotorType, ui->cboRotaryAxis, ui->cboTailstockAxis})
        combo->adjustSize();
}

LatheMachineSettings::~LatheMachineSettings()
{
    // This frees only the form object; the widgets are children of the page and go with it.
    delete ui;
}
