/*
 * Fills the form's combo boxes from the controller's configuration and board information, then
 * copies settings between the form and a ToolChangeParams record. The constructor fills the boxes
 * first, because loadParams can only select items that already exist. selectData and intData are
 * the two directions of that copy: one finds an item by its stored value, the other reads the
 * value back. The check boxes and the magazine choice only decide which groups are visible, and
 * hidden controls keep their values. saveParams does not look for clashes, so a caller that wants
 * them refused asks hasDuplicateInputs and hasDuplicateOutputs itself.
 */
#include "tools/ui/ToolChangeAutoWidget.h"

#include "controller/AxisId.h"
#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "controller/IOSignalList.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/UserInterface.h"
#include "settings/ToolChangeParamsSettings.h"
#include "tools/AtcParamsProvider.h"
#include "ui_ToolChangeAutoWidget.h"
#include "widgets/UserInteractionBlocker.h"

#include <QMap>

namespace {

// Takes the first item whose data equals the value and leaves the box alone when there is none.
// The value's type picks the comparison: a string is compared as text, everything else as an
// integer.
void selectData(QComboBox *box, const QVariant &value)
{
    for (int i = 0; i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        const bool match = value.type() == QVariant::String ? data.toString() == value.toString()
                                                           : data.toInt() == value.toInt();
        // An item without data converts to 0 and would match a stored 0, so invalid data is ruled
        // out as well.
        if (match && data.isValid()) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

int intData(const QComboBox *box)
{
    // A box with no current item reads as 0, which callers cannot tell from an item that stores 0.
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// The label text without its trailing ": ".
QString labelName(const QLabel *label)
{
    const QString text = label->text();
    // The last two characters are cut whatever they are, so "Brush up: " gives "Brush up". The
    // empty text is returned first because chopped must not be asked for more characters than
    // there are; a label used here needs none or at least two.
    return text.isEmpty() ? text : text.chopped(2);
}

} // namespace

ToolChangeAutoWidget::ToolChangeAutoWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ToolChangeAutoWidget)
{
    m_ui->setupUi(this);
    // The number beside each text is what gets stored, so the texts can be translated or reordered
    // without changing saved settings. The visibility code tests these numbers too: 0 is linear, 1
    // is carousel.
    m_ui->basketTypeComboBox->addItem(tr("Linear"), 0);
    m_ui->basketTypeComboBox->addItem(tr("Carousel"), 1);
    fillRotaryAxes();
    m_ui->linBasketLocationComboBox->addItem(tr("On table"), 0);
    m_ui->linBasketLocationComboBox->addItem(tr("On gantry"), 1);
    m_ui->linBasketOrientationComboBox->addItem(tr("Along X axis"), 0);
    m_ui->linBasketOrientationComboBox->addItem(tr("Along Y axis"), 1);
    for (QComboBox *box : {m_ui->toolReleaseIfRlyOnComboBox, m_ui->blowToolIfRlyOnComboBox,
                           m_ui->brushUpIfRlyOnComboBox, m_ui->basketOpenIfRlyOnComboBox}) {
        // The first item added to an empty box becomes its current one, so until parameters are
        // loaded these boxes read as 1.
        box->addItem(tr("Enable"), 1);
        box->addItem(tr("Disable"), 0);
    }
    fillSignals();

    // Connected after the boxes are filled: adding the first item changes the current index, and
    // the slots would otherwise run during the filling.
    connect(m_ui->setToolBasketPushButton, &QPushButton::clicked, this, &ToolChangeAutoWidget::onSetToolBasketClicked);
    connect(m_ui->basketTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolChangeAutoWidget::onBasketTypeChanged);
    connect(m_ui->linBasketLocationComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolChangeAutoWidget::onBasketLocationChanged);
    connect(m_ui->needCheckToolSensorsCheckBox, &QCheckBox::stateChanged, this,
            &ToolChangeAutoWidget::onToolSensorsStateChanged);
    connect(m_ui->enableBlowToolCheckBox, &QCheckBox::stateChanged, this, &ToolChangeAutoWidget::onBlowToolStateChanged);
    connect(m_ui->enableBrushControlCheckBox, &QCheckBox::stateChanged, this,
            &ToolChangeAutoWidget::onBrushControlStateChanged);
    connect(m_ui->enableToolBasketControlCheckBox, &QCheckBox::stateChanged, this,
            &ToolChangeAutoWidget::onBasketControlStateChanged);
    blockWheelOnInputs(this);
    // No slot has run for the initial state of the controls, so the groups are shown or hidden
    // here once.
    updateVisibility();
}

ToolChangeAutoWidget::~ToolChangeAutoWidget()
{
    // The form object is not a QObject and has no parent to delete it. The widgets it points to
    // are children of this widget and go with it.
    delete m_ui;
}

// Leaves the box empty when the configuration or its axis key is missing; saveParams then writes
// an empty axis name.
void ToolChangeAutoWidget::fillRotaryAxes()
{
    controller::config::Config *config = appConfig();
    const int key = int(controller::config::ConfigKeys::ROTARY_AXIS_BITMAP);
    if (!config || !config->contains(key))
        return;
    const int bitmap = config->rotaryAxisBitmap();
    for (int i = 0; i < 8; ++i) {
        // Bit i stands for the axis with id i. A bitmap of 24 (binary 11000) has bits 3 and 4 set,
        // so the axes with ids 3 and 4 are offered, in that order.
        if (bitmap & (1 << i)) {
            // The name serves as both text and data, so the stored setting is the axis name and
            // not its bit number.
            const QString name = controller::axisIdName(controller::AxisId(i));
            m_ui->rotaryAxisComboBox->addItem(name, name);
        }
    }
}

void ToolChangeAutoWidget::fillSignals()
{
    controller::CncInfo *info = appCncInfo();
    controller::config::Config *config = appConfig();
    const int deviceType = info ? info->deviceType() : 0;

    // The number of a pin named "I8" or "O5"; none for a function name.
    auto numbered = [](const IOSignal *signal, int *number) {
        // The first character is dropped and the rest must be a whole decimal number: "I8" gives
        // 8, while a name such as "Probe" leaves "robe", fails, and the caller skips the signal.
        bool ok = false;
        *number = signal->functionName().mid(1).toInt(&ok, 10);
        return ok;
    };

    const QList<QComboBox *> inputs{m_ui->toolCatchInputComboBox, m_ui->toolReleaseInputComboBox,
                                    m_ui->brushUpInputComboBox,    m_ui->brushDownInputComboBox,
                                    m_ui->basketOnInputComboBox,   m_ui->basketOffInputComboBox};
    IOSignalList *inputList = createInputSignalList(deviceType, this);
    // The signals are gathered before the masks are loaded, and only then is the list read below.
    // Without a configuration the masks are not applied.
    inputList->availableSignals(info);
    if (config)
        inputList->loadMasks(*config);
    // Added before the pins, so "No" is the first item and a new input box reads as -1.
    // hasDuplicateInputs and the tool change panel both treat -1 as no sensor.
    for (QComboBox *box : inputs)
        box->addItem(tr("No"), -1);
    for (const IOSignal *signal : inputList->flaggedSignals()) {
        int n = 0;
        if (!numbered(signal, &n))
            continue;
        for (QComboBox *box : inputs)
            box->addItem(signal->functionName(), n);
    }

    const QList<QComboBox *> outputs{m_ui->toolCtrlOutputComboBox, m_ui->blowToolOutputComboBox,
                                     m_ui->brushCtrlOutputComboBox, m_ui->basketCtrlOutputComboBox};
    IOSignalList *outputList = createOutputSignalList(deviceType, this);
    outputList->availableSignals(info);
    outputList->addExtraSignals(info);
    if (config)
        outputList->loadMasks(*config);
    // The outputs come from the whole signal list, extra signals included, and not from the
    // flagged ones as the inputs do. There is no "No" item here: a function that is switched on
    // needs a real output.
    for (const IOSignal *signal : outputList->signalList()) {
        int n = 0;
        if (!numbered(signal, &n))
            continue;
        for (QComboBox *box : outputs)
            box->addItem(signal->functionName(), n);
    }
}

// Spin boxes clamp what they are given to their range, and boxes without a matching item stay as
// they were, so saving straight after loading can write other values than were read.
void ToolChangeAutoWidget::loadParams(const ToolChangeParams &p)
{
    selectData(m_ui->basketTypeComboBox, p.basketType());
    // The only setting here that selectData compares as text.
    selectData(m_ui->rotaryAxisComboBox, p.rotaryAxis());
    m_ui->carouselXMposDoubleSpinBox->setValue(p.carouselXMpos());
    m_ui->carouselYMposDoubleSpinBox->setValue(p.carouselYMpos());
    m_ui->carouselZMposDoubleSpinBox->setValue(p.carouselZMpos());
    selectData(m_ui->linBasketLocationComboBox, p.linBasketLocation());
    selectData(m_ui->linBasketOrientationComboBox, p.linBasketOrientation());
    m_ui->moveWithToolOffsetXDoubleSpinBox->setValue(p.moveWithToolOffsetX());
    m_ui->moveWithToolOffsetYDoubleSpinBox->setValue(p.moveWithToolOffsetY());
    m_ui->moveWithToolOffsetZDoubleSpinBox->setValue(p.moveWithToolOffsetZ());
    m_ui->moveWithoutToolOffsetXDoubleSpinBox->setValue(p.moveWithoutToolOffsetX());
    m_ui->moveWithoutToolOffsetYDoubleSpinBox->setValue(p.moveWithoutToolOffsetY());
    m_ui->moveWithoutToolOffsetZDoubleSpinBox->setValue(p.moveWithoutToolOffsetZ());
    selectData(m_ui->toolCtrlOutputComboBox, p.toolCtrlOutputId());
    selectData(m_ui->toolReleaseIfRlyOnComboBox, p.toolReleaseIfRlyOn());
    m_ui->needCheckToolSensorsCheckBox->setChecked(p.needCheckToolSensors() != 0);
    selectData(m_ui->toolCatchInputComboBox, p.toolCatchInputId());
    selectData(m_ui->toolReleaseInputComboBox, p.toolReleaseInputId());
    m_ui->enableBlowToolCheckBox->setChecked(p.enableBlowTool() != 0);
    selectData(m_ui->blowToolOutputComboBox, p.blowToolOutputId());
    selectData(m_ui->blowToolIfRlyOnComboBox, p.blowToolIfRlyOn());
    m_ui->enableBrushControlCheckBox->setChecked(p.enableBrushControl() != 0);
    selectData(m_ui->brushCtrlOutputComboBox, p.brushCtrlOutputId());
    selectData(m_ui->brushUpIfRlyOnComboBox, p.brushUpIfRlyOn());
    selectData(m_ui->brushUpInputComboBox, p.brushUpInputId());
    selectData(m_ui->brushDownInputComboBox, p.brushDownInputId());
    m_ui->enableToolBasketControlCheckBox->setChecked(p.enableToolBasketControl() != 0);
    selectData(m_ui->basketCtrlOutputComboBox, p.basketCtrlOutputId());
    selectData(m_ui->basketOpenIfRlyOnComboBox, p.basketOpenIfRlyOn());
    selectData(m_ui->basketOnInputComboBox, p.basketOnInputId());
    selectData(m_ui->basketOffInputComboBox, p.basketOffInputId());
    // The slots run only for controls whose value really changed. This call brings the groups in
    // line with the loaded values whichever controls that were.
    updateVisibility();
}

// The reverse of loadParams; a setting added to one has to be added to the other. Settings of
// switched-off functions are written as well, so they are still there when the function is
// switched on again.
void ToolChangeAutoWidget::saveParams(ToolChangeParams &p) const
{
    p.setBasketType(intData(m_ui->basketTypeComboBox));
    // The axis is text, so intData and its fallback of 0 do not fit; no selection is written as an
    // empty string.
    p.setRotaryAxis(m_ui->rotaryAxisComboBox->currentIndex() < 0 ? QString()
                                                                 : m_ui->rotaryAxisComboBox->currentData().toString());
    p.setCarouselXMpos(m_ui->carouselXMposDoubleSpinBox->value());
    p.setCarouselYMpos(m_ui->carouselYMposDoubleSpinBox->value());
    p.setCarouselZMpos(m_ui->carouselZMposDoubleSpinBox->value());
    p.setLinBasketLocation(intData(m_ui->linBasketLocationComboBox));
    p.setLinBasketOrientation(intData(m_ui->linBasketOrientationComboBox));
    p.setMoveWithToolOffsetX(m_ui->moveWithToolOffsetXDoubleSpinBox->value());
    p.setMoveWithToolOffsetY(m_ui->moveWithToolOffsetYDoubleSpinBox->value());
    p.setMoveWithToolOffsetZ(m_ui->moveWithToolOffsetZDoubleSpinBox->value());
    p.setMoveWithoutToolOffsetX(m_ui->moveWithoutToolOffsetXDoubleSpinBox->value());
    p.setMoveWithoutToolOffsetY(m_ui->moveWithoutToolOffsetYDoubleSpinBox->value());
    p.setMoveWithoutToolOffsetZ(m_ui->moveWithoutToolOffsetZDoubleSpinBox->value());
    p.setToolCtrlOutputId(intData(m_ui->toolCtrlOutputComboBox));
    p.setToolReleaseIfRlyOn(intData(m_ui->toolReleaseIfRlyOnComboBox));
    // Stored as 1 or 0. Any non-zero value loads as checked, so a stored 2 would come back as 1.
    p.setNeedCheckToolSensors(m_ui->needCheckToolSensorsCheckBox->isChecked() ? 1 : 0);
    p.setToolCatchInputId(intData(m_ui->toolCatchInputComboBox));
    p.setToolReleaseInputId(intData(m_ui->toolReleaseInputComboBox));
    p.setEnableBlowTool(m_ui->enableBlowToolCheckBox->isChecked() ? 1 : 0);
    p.setBlowToolOutputId(intData(m_ui->blowToolOutputComboBox));
    p.setBlowToolIfRlyOn(intData(m_ui->blowToolIfRlyOnComboBox));
    p.setEnableBrushControl(m_ui->enableBrushControlCheckBox->isChecked() ? 1 : 0);
    p.setBrushCtrlOutputId(intData(m_ui->brushCtrlOutputComboBox));
    p.setBrushUpIfRlyOn(intData(m_ui->brushUpIfRlyOnComboBox));
    p.setBrushUpInputId(intData(m_ui->brushUpInputComboBox));
    p.setBrushDownInputId(intData(m_ui->brushDownInputComboBox));
    p.setEnableToolBasketControl(m_ui->enableToolBasketControlCheckBox->isChecked() ? 1 : 0);
    p.setBasketCtrlOutputId(intData(m_ui->basketCtrlOutputComboBox));
    p.setBasketOpenIfRlyOn(intData(m_ui->basketOpenIfRlyOnComboBox));
    p.setBasketOnInputId(intData(m_ui->basketOnInputComboBox));
    p.setBasketOffInputId(intData(m_ui->basketOffInputComboBox));
}

// Walks the pairs in order, remembers the first user of each number and stops at the first repeat,
// so one call shows at most one message. With inputs 3, -1, 3 the 3 is remembered, the -1 skipped,
// and the second 3 reported with the labels of the first and third pair.
bool ToolChangeAutoWidget::hasDuplicates(const QList<Pair> &pairs, bool skipNegative, const QString &message)
{
    // Holds pointers into the caller's list, which stays unchanged for the whole loop.
    QMap<int, const Pair *> used;
    for (const Pair &pair : pairs) {
        const int n = intData(pair.first);
        if (skipNegative && n < 0)
            continue;
        const auto it = used.constFind(n);
        if (it == used.constEnd()) {
            used.insert(n, &pair);
            continue;
        }
        // The dialog is optional: without a user interface the clash is still reported through the
        // return value. Both labels go into one arg call, so a percent sign in the first cannot be
        // taken for the second placeholder.
        if (AUserInterface *ui = AUserInterface::instance())
            ui->createDialog(this, ADialog::Warning, tr("Invalid configuration"),
                             message.arg(labelName(it.value()->second), labelName(pair.second)), {ADialog::Ok});
        return true;
    }
    return false;
}

bool ToolChangeAutoWidget::hasDuplicateInputs()
{
    QList<Pair> pairs;
    // Only groups that are switched on take part. The boxes of the others still hold numbers, and
    // a clash with one of them would point the user to a hidden control.
    if (m_ui->needCheckToolSensorsCheckBox->isChecked())
        pairs << Pair(m_ui->toolCatchInputComboBox, m_ui->toolCatchInputLabel)
              << Pair(m_ui->toolReleaseInputComboBox, m_ui->toolReleaseInputLabel);
    if (m_ui->enableBrushControlCheckBox->isChecked())
        pairs << Pair(m_ui->brushUpInputComboBox, m_ui->brushUpInputLabel)
              << Pair(m_ui->brushDownInputComboBox, m_ui->brushDownInputLabel);
    if (m_ui->enableToolBasketControlCheckBox->isChecked())
        pairs << Pair(m_ui->basketOnInputComboBox, m_ui->basketOnInputLabel)
              << Pair(m_ui->basketOffInputComboBox, m_ui->basketOffInputLabel);
    // Negative numbers are skipped because several sensors may be set to "No" at the same time.
    return hasDuplicates(pairs, true, tr("Please select different inputs for parameters %1 and %2"));
}

bool ToolChangeAutoWidget::hasDuplicateOutputs()
{
    // The tool output has no check box of its own, so it takes part in every check.
    QList<Pair> pairs{Pair(m_ui->toolCtrlOutputComboBox, m_ui->toolCtrlOutputLabel)};
    if (m_ui->enableBlowToolCheckBox->isChecked())
        pairs << Pair(m_ui->blowToolOutputComboBox, m_ui->blowToolOutputLabel);
    if (m_ui->enableBrushControlCheckBox->isChecked())
        pairs << Pair(m_ui->brushCtrlOutputComboBox, m_ui->brushCtrlOutputLabel);
    if (m_ui->enableToolBasketControlCheckBox->isChecked())
        pairs << Pair(m_ui->basketCtrlOutputComboBox, m_ui->basketCtrlOutputLabel);
    // Nothing is skipped, because the output boxes offer no "none" choice.
    return hasDuplicates(pairs, false, tr("Please select different outputs for parameters %1 and %2"));
}

void ToolChangeAutoWidget::updateOrientationVisibility()
{
    // The orientation is asked for only when the magazine is on the gantry, which is location 1.
    m_ui->linBasketOrientationWidget->setVisible(intData(m_ui->linBasketLocationComboBox) == 1);
}

void ToolChangeAutoWidget::updateVisibility()
{
    m_ui->carouselSettingsWidget->setVisible(intData(m_ui->basketTypeComboBox) != 0);
    m_ui->toolSensorsWidget->setVisible(m_ui->needCheckToolSensorsCheckBox->isChecked());
    m_ui->blowToolWidget->setVisible(m_ui->enableBlowToolCheckBox->isChecked());
    m_ui->brushControlWidget->setVisible(m_ui->enableBrushControlCheckBox->isChecked());
    m_ui->basketControlWidget->setVisible(m_ui->enableToolBasketControlCheckBox->isChecked());
    updateOrientationVisibility();
}

void ToolChangeAutoWidget::onBasketTypeChanged(int index)
{
    // Read from the index the signal carries. With index -1 the item data is invalid and converts
    // to 0, which counts as linear.
    const int type = m_ui->basketTypeComboBox->itemData(index).toInt();
    m_ui->carouselSettingsWidget->setVisible(type != 0);
    if (type == 0)
        updateOrientationVisibility();
}

void ToolChangeAutoWidget::onBasketLocationChanged(int)
{
    updateOrientationVisibility();
}

void ToolChangeAutoWidget::onToolSensorsStateChanged(int state)
{
    // A two-state check box sends 0 or 2, and Qt::Checked is 2. The three slots below work the
    // same way, each for its own group.
    m_ui->toolSensorsWidget->setVisible(state == Qt::Checked);
}

void ToolChangeAutoWidget::onBlowToolStateChanged(int state)
{
    m_ui->blowToolWidget->setVisible(state == Qt::Checked);
}

void ToolChangeAutoWidget::onBrushControlStateChanged(int state)
{
    m_ui->brushControlWidget->setVisible(state == Qt::Checked);
}

void ToolChangeAutoWidget::onBasketControlStateChanged(int state)
{
    m_ui->basketControlWidget->setVisible(state == Qt::Checked);
}

void ToolChangeAutoWidget::onSetToolBasketClicked()
{
    // The dialog is not owned and may never have been set, in which case the button does nothing.
    // The page is chosen by number, so a change in the dialog's page numbering has to be followed
    // here.
    if (m_atcDialog)
        m_atcDialog->selectPage(4);
}
