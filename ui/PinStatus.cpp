/*
 * Builds and refreshes two grids of pin rows, with the name in column 0 and the lamp, voltage or
 * switch in column 2. Rows come from the signal lists when loadConfig() or a rebuild runs; state
 * reports then walk the rows in use and match widgets by id, not by position. Row 0 is left alone,
 * and m_inputRows and m_outputRows tell how far the walks go. A click on a switch travels the
 * other way, through onOutputClicked() to the command list.
 */
#include "ui/PinStatus.h"

#include "ui_PinStatus.h"

#include "controller/CncInfo.h"
#include "controller/IOSignal.h"
#include "controller/IOSignalList.h"
#include "controller/IOState.h"
#include "controller/RealTimeCommand.h"
#include "controller/config/Config.h"
#include "widgets/LabelIndicator.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/WidgetUtils.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// addAnalogRows() stores these properties on a voltage label and updateAdcValues() finds it again
// by them, so both have to use the same names.
const char *const dataProperty = "data";
const char *const numberProperty = "number";

QLabel *createPinLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(160, 30);
    label->setScaledContents(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *stateWidget(QGridLayout *grid, int row)
{
    QLayoutItem *item = grid->itemAtPosition(row, 2);
    return item ? item->widget() : nullptr;
}

} // namespace

PinStatus::PinStatus(QWidget *parent) : QWidget(parent), ui(new Ui::PinStatus)
{
    ui->setupUi(this);
}

PinStatus::~PinStatus()
{
    delete ui;
}

void PinStatus::setInputList(IOSignalList *list)
{
    // Setting the list already held must not delete it. A null list is accepted too: the former
    // one goes and the next rebuild yields no pin rows.
    if (m_inputs && m_inputs != list)
        m_inputs->deleteLater();
    m_inputs = list;
}

void PinStatus::setOutputList(IOSignalList *list)
{
    if (m_outputs && m_outputs != list)
        m_outputs->deleteLater();
    m_outputs = list;
}

void PinStatus::setColors(const QColor &indicator, const QColor &switchColor)
{
    // The colours are read as rows are built, so rows already shown keep theirs until the next
    // rebuild.
    m_indicatorColor = indicator;
    m_switchColor = switchColor;
}

void PinStatus::loadConfig(const controller::config::Config &config)
{
    // The masks are loaded before the rows are rebuilt from the same lists.
    if (m_inputs)
        m_inputs->loadMasks(config);
    if (m_outputs)
        m_outputs->loadMasks(config);
    rebuildInputs();
    rebuildOutputs();
}

void PinStatus::clearRows(QGridLayout *grid, int &usedRows)
{
    for (int row = usedRows; row >= 1; --row)
        clearGridRow(grid, row);
    usedRows = 0;
}

void PinStatus::rebuildInputs()
{
    // The count includes the analog rows, so they go as well and addAnalogRows() has to be called
    // again after each rebuild of the inputs.
    clearRows(ui->gl_inputGrid, m_inputRows);
    const QList<IOSignal *> signalList = m_inputs ? m_inputs->signalList() : QList<IOSignal *>();
    for (IOSignal *signal : signalList)
        addPinRow(ui->gl_inputGrid, ++m_inputRows, signal, false);
}

void PinStatus::rebuildOutputs()
{
    clearRows(ui->gl_outputGrid, m_outputRows);
    const QList<IOSignal *> signalList = m_outputs ? m_outputs->signalList() : QList<IOSignal *>();
    for (IOSignal *signal : signalList)
        addPinRow(ui->gl_outputGrid, ++m_outputRows, signal, true);
}

void PinStatus::addPinRow(QGridLayout *grid, int row, IOSignal *signal, bool output)
{
    // Title "Probe" with pin name "P5" reads "Probe (P5)"; without a pin name the title stands
    // alone.
    const QString pin = signal->pinName().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(signal->pinName());
    grid->addWidget(createPinLabel(QStringLiteral("%1%2").arg(signal->title(), pin), this), row, 0, Qt::AlignCenter);
    if (output) {
        auto *toggle = new ToggleSwitch(this);
        toggle->setId(signal->index());
        toggle->setCheckedColor(m_switchColor);
        toggle->setEnabled(!m_boardLocked && !m_stateLocked);
        // The click keeps the number and not the signal, so it is looked up in the list held at
        // that moment even if the lists were replaced since the row was built.
        const int index = signal->index();
        connect(toggle, &ToggleSwitch::clicked, this, [this, index]() { onOutputClicked(index); });
        grid->addWidget(toggle, row, 2, Qt::AlignCenter);
    } else {
        auto *lamp = new LabelIndicator(this, 0, 30, 15, QString());
        lamp->setId(signal->index());
        lamp->setColor(m_indicatorColor, LabelIndicator::Active);
        grid->addWidget(lamp, row, 2, Qt::AlignCenter);
    }
}

void PinStatus::addAnalogRows(int count)
{
    for (int i = 1; i <= count; ++i) {
        // Analog rows continue the input count: after 5 pins, AIN1 takes row 6 and AIN2 row 7. The
        // stored number starts at 0, as it indexes the list given to updateAdcValues().
        const int row = ++m_inputRows;
        auto *name = new QLabel(tr("AIN%1").arg(i), this);
        auto *value = new QLabel(QStringLiteral("0.0"), this);
        value->setProperty(dataProperty, QStringLiteral("adc"));
        value->setProperty(numberProperty, i - 1);
        ui->gl_inputGrid->addWidget(name, row, 0, Qt::AlignCenter);
        ui->gl_inputGrid->addWidget(value, row, 2, Qt::AlignCenter);
    }
}

namespace {

// Offers each state widget of the grid (a lamp or a switch, by its id) the
// name under which the state reports its pin; pins the state does not know
// keep what they show.
template<typename Widget>
void applyStates(QGridLayout *grid, int rows, const controller::IOState &state)
{
    const QMap<int, QString> active = state.activeSignals();
    for (int row = 1; row <= rows; ++row) {
        // The cast skips widgets of another kind, such as the plain labels of the analog rows
        // among the lamps.
        auto *widget = qobject_cast<Widget *>(stateWidget(grid, row));
        if (!widget)
            continue;
        const auto it = active.constFind(widget->id());
        if (it != active.constEnd())
            widget->setState(it.key(), it.value(), false);
    }
}

} // namespace

void PinStatus::updateInputs(const controller::IOState &state)
{
    applyStates<LabelIndicator>(ui->gl_inputGrid, m_inputRows, state);
}

void PinStatus::updateOutputs(const controller::IOState &state)
{
    applyStates<ToggleSwitch>(ui->gl_outputGrid, m_outputRows, state);
}

void PinStatus::updateAdcValues(const QList<double> &values)
{
    for (int row = 1; row <= m_inputRows; ++row) {
        auto *label = qobject_cast<QLabel *>(stateWidget(ui->gl_inputGrid, row));
        // Being a QLabel does not make a widget an analog value; the property does.
        if (!label || label->property(dataProperty).toString() != QLatin1String("adc"))
            continue;
        const int n = label->property(numberProperty).toInt();
        // With a single value, AIN1 is updated and AIN2, number 1, keeps its text. Six significant
        // digits are shown: 1.23456789 becomes "1.23457 V".
        if (n >= 0 && n < values.size())
            label->setText(tr("%1 V").arg(values.at(n), 0, 'g', 6));
    }
}

void PinStatus::updateAvailability(const controller::CncInfo *info)
{
    if (m_inputs)
        m_inputs->availableSignals(info);
    if (m_outputs) {
        m_outputs->availableSignals(info);
        m_outputs->addExtraSignals(info);
    }
    // A null info counts as no extension board and lifts this lock; the one set by
    // setOutputsLocked() is not touched.
    m_boardLocked = info && info->isExtensionBoard();
    applyOutputLocks();
}

void PinStatus::setOutputsLocked(bool locked)
{
    m_stateLocked = locked;
    applyOutputLocks();
}

void PinStatus::applyOutputLocks()
{
    const bool enabled = !m_boardLocked && !m_stateLocked;
    for (int row = 1; row <= m_outputRows; ++row) {
        if (QWidget *w = stateWidget(ui->gl_outputGrid, row))
            w->setEnabled(enabled);
    }
}

void PinStatus::onOutputClicked(int index)
{
    if (!m_outputs || !m_commands)
        return;
    // The signal of the row clicked, by its number: positions in a list the
    // board filtered do not match the output numbers.
    IOSignal *signal = nullptr;
    for (IOSignal *candidate : m_outputs->signalList()) {
        if (candidate->index() == index) {
            signal = candidate;
            break;
        }
    }
    if (!signal)
        return;
    // A port override sends true whatever the page's default is; the other outputs send
    // m_defaultAlternative.
    m_commands->send(index, signal->isPortOverride() ? true : m_defaultAlternative);
}
