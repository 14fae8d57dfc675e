/*
 * Keeps the spindle widgets in step with both the configuration and the identified board.
 * Attaching fills the sensor and encoder lists and subscribes to board state changes and
 * configuration differences. A state change refills all three lists, while a load sets the widgets
 * and rebuilds the input list last. The lists carry the setting's value as item data, so selecting
 * and saving go by value and not by row.
 */
#include "ui/properties/CncPwmProperties.h"

#include "ui_CncPwmProperties.h"

#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/IOSignal.h"
#include "controller/IOSignalList.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "ui/properties/PropertyFields.h"
#include "ui/properties/PropertyValues.h"

#include <QDebug>

using controller::config::Config;
using controller::config::ConfigKeys;

namespace {

// findData gives -1 for a value that is not offered, which leaves the combo without a current
// item.
void selectData(QComboBox *combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

// Writes the item's data, not its row: "Encoder 2" sits in row 1 and is stored as 2.
void saveData(QComboBox *combo, Config *target, int key)
{
    if (combo->currentIndex() >= 0)
        propvalue::writeInt(target, key, combo->currentData().toInt());
}

} // namespace

CncPwmProperties::CncPwmProperties(QWidget *parent) : QWidget(parent), ui(new Ui::CncPwmProperties)
{
    ui->setupUi(this);
}

CncPwmProperties::~CncPwmProperties()
{
    delete ui;
}

Config *CncPwmProperties::controllerConfig() const
{
    return m_provider ? m_provider->config() : nullptr;
}

void CncPwmProperties::attach(controller::CncDataProvider *provider)
{
    m_provider = provider;
    controller::CncInfo *info = provider ? provider->cncInfo() : nullptr;
    // Without board information the signal list is created for device type 0. Its combo stays
    // unfilled until the first load or state change.
    m_inputList = createInputSignalList(info ? info->deviceType() : 0, this);
    for (QComboBox *combo : {ui->cb_sensorType, ui->cb_sensorInput, ui->cb_encoder})
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The hiding has to come before the fills: a fill can change the sensor type's index, and the
    // slot then shows the matching panel, which hiding afterwards would undo.
    ui->w_spindleSync->hide();
    ui->w_abEncoder->hide();
    ui->w_hallSensor->hide();
    ui->btn_configureEncoder->setEnabled(false);
    fillSensorTypes();
    fillEncoders();
    if (info)
        connect(info, &controller::CncInfo::stateChanged, this, &CncPwmProperties::onBoardStateChanged);
    if (Config *config = controllerConfig()) {
        propfield::followChanges(config, this, [this](const Config *difference) { load(difference); });
        load(config);
    }
}

void CncPwmProperties::refill(QComboBox *combo, const QList<QPair<QString, int>> &items, int fallbackKey)
{
    // Taken before clear(), which drops the items together with their data.
    const QVariant remembered = combo->currentData();
    combo->clear();
    for (const auto &item : items)
        combo->addItem(item.first, item.second);
    // Qt makes the first item added to an empty combo the current one, so the selection has to be
    // set in every case, or a save could store an entry nobody chose. If encoder 2 was chosen and
    // only encoder 1 is left, the configuration's value is tried; if that is 2 as well, nothing is
    // selected.
    int fallback = 0;
    if (remembered.isValid() && combo->findData(remembered.toInt()) >= 0)
        selectData(combo, remembered.toInt());
    else if (propvalue::readInt(controllerConfig(), fallbackKey, &fallback))
        selectData(combo, fallback);
    else
        combo->setCurrentIndex(-1);
    combo->adjustSize();
}

void CncPwmProperties::fillSensorTypes()
{
    controller::CncInfo *info = m_provider ? m_provider->cncInfo() : nullptr;
    // The rows must stay equal to the values, 0 and 1, because the index slot picks the panel by
    // row.
    QList<QPair<QString, int>> items{{tr("Hall sensor"), 0}};
    if (info && info->encodersCount() > 0)
        items << qMakePair(tr("AB Encoder"), 1);
    refill(ui->cb_sensorType, items, ConfigKeys::SPINDLE_SYNC_SENSOR_TYPE);
}

void CncPwmProperties::fillEncoders()
{
    controller::CncInfo *info = m_provider ? m_provider->cncInfo() : nullptr;
    QList<QPair<QString, int>> items;
    // Encoders count from 1. Without board information the loop ends at once and the list is
    // empty.
    for (int i = 1; info && i <= info->encodersCount(); ++i)
        items << qMakePair(tr("Encoder %1").arg(i), i);
    refill(ui->cb_encoder, items, ConfigKeys::SPINDLE_SYNC_ENCODER);
}

void CncPwmProperties::fillSensorInputs()
{
    QList<QPair<QString, int>> items;
    if (m_inputList) {
        for (IOSignal *signal : m_inputList->flaggedSignals())
            items << qMakePair(QStringLiteral("I%1").arg(signal->indexText()), signal->index());
    }
    refill(ui->cb_sensorInput, items, ConfigKeys::SPINDLE_SYNC_SENSOR_INPUT);
}

// The masks are loaded after the available signals and before the combo is filled, since the combo
// offers only signals the list reports as flagged.
void CncPwmProperties::rebuildInputList()
{
    controller::CncInfo *info = m_provider ? m_provider->cncInfo() : nullptr;
    // The old list lives on until control returns to the event loop, but the member points to the
    // new one from the next line on.
    if (m_inputList)
        m_inputList->deleteLater();
    m_inputList = createInputSignalList(info ? info->deviceType() : 0, this);
    m_inputList->availableSignals(info);
    if (Config *config = controllerConfig())
        m_inputList->loadMasks(*config);
    fillSensorInputs();
}

void CncPwmProperties::onBoardStateChanged()
{
    fillSensorTypes();
    fillEncoders();
    rebuildInputList();
}

void CncPwmProperties::load(const Config *source)
{
    int value = 0;
    // 8 is bit 3, the bit that save writes: 13 ticks the box, 5 does not.
    if (propvalue::readInt(source, ConfigKeys::HOLD_ACTIONS_BITMAP, &value))
        ui->chb_spindleOff->setChecked(value & 8);
    double delay = 0.0;
    if (propvalue::readDouble(source, ConfigKeys::SPINDLE_DELAY, &delay))
        ui->spinBoxDoubleSpinupDelay->setValue(delay);
    if (propvalue::readInt(source, ConfigKeys::SPINDLE_SYNC, &value))
        ui->chb_spindleSync->setChecked(value != 0);
    if (propvalue::readInt(source, ConfigKeys::SPINDLE_SYNC_SENSOR_TYPE, &value))
        selectData(ui->cb_sensorType, value);
    // An input the present list does not offer clears the selection here. The rebuild at the end
    // then falls back to the controller's configuration, so an input that has just become
    // available can still be selected.
    if (propvalue::readInt(source, ConfigKeys::SPINDLE_SYNC_SENSOR_INPUT, &value))
        selectData(ui->cb_sensorInput, value);
    if (propvalue::readInt(source, ConfigKeys::SPINDLE_SYNC_ENCODER, &value))
        selectData(ui->cb_encoder, value);
    // A new $374 changes the inputs offered; the refill keeps the input just
    // selected when it is still offered.
    rebuildInputList();
}

void CncPwmProperties::save(Config *target)
{
    propvalue::writeDouble(target, ConfigKeys::SPINDLE_DELAY, ui->spinBoxDoubleSpinupDelay->value());
    propvalue::writeBool(target, ConfigKeys::SPINDLE_SYNC, ui->chb_spindleSync->isChecked());
    saveData(ui->cb_sensorType, target, ConfigKeys::SPINDLE_SYNC_SENSOR_TYPE);
    saveData(ui->cb_sensorInput, target, ConfigKeys::SPINDLE_SYNC_SENSOR_INPUT);
    saveData(ui->cb_encoder, target, ConfigKeys::SPINDLE_SYNC_ENCODER);
    propvalue::writeBit(target, ConfigKeys::HOLD_ACTIONS_BITMAP, 3, ui->chb_spindleOff->isChecked());
}

void CncPwmProperties::on_chb_spindleSync_stateChanged(int state)
{
    // Only the visibility changes: the sensor choices are saved also while synchronisation is off.
    ui->w_spindleSync->setVisible(state == Qt::Checked);
}

void CncPwmProperties::on_cb_sensorType_currentIndexChanged(int index)
{
    // With no sensor type selected the index is -1 and both panels are hidden.
    ui->w_hallSensor->setVisible(index == 0);
    ui->w_abEncoder->setVisible(index == 1);
}

void CncPwmProperties::on_cb_encoder_currentIndexChanged(int index)
{
    ui->btn_configureEncoder->setEnabled(index >= 0);
}

void CncPwmProperties::on_btn_configureEncoder_clicked()
{
    const QVariant encoder = ui->cb_encoder->currentData();
    if (encoder.isValid())
        emit gotoEncoder(encoder.toInt());
}
