/*
 * Carries the page's choices to and from the configuration, where five of them share one integer
 * as bits. A load changes only the widgets whose key can be read from the source. A save takes
 * that integer from the target, replaces the five bits and writes it back, so the bits from 5
 * upwards survive.
 */
#include "ui/properties/CncMiscProperties.h"

#include "ui_CncMiscProperties.h"

#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "ui/properties/PropertyValues.h"

#include <QDebug>

#include <cmath>

using controller::config::Config;
using controller::config::ConfigKeys;

namespace {

// A value the list does not offer clears the selection; save then skips the key, so the stored
// value is not replaced by a wrong entry.
void setIndex(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// withBit(5, 1, true) gives 7, and withBit(7, 2, false) gives 3.
int withBit(int value, int bit, bool on)
{
    return on ? value | (1 << bit) : value & ~(1 << bit);
}

} // namespace

CncMiscProperties::CncMiscProperties(QWidget *parent) : CncPropPage(parent), ui(new Ui::CncMiscProperties)
{
    ui->setupUi(this);
}

CncMiscProperties::~CncMiscProperties()
{
    delete ui;
}

void CncMiscProperties::load(const Config *source)
{
    int value = 0;
    if (propvalue::readInt(source, ConfigKeys::TOOL_COMP_MODE, &value))
        setIndex(ui->cutterRadiusCbx, value);
    // A value of 13 (binary 01101) ticks G43, picks the second entry in both delay lists and
    // leaves the inverted direction and the spindle reversal off.
    if (propvalue::readInt(source, ConfigKeys::MISC_SETTINGS, &value)) {
        ui->turnOnG43Chk->setChecked(value & 1);
        ui->g4DelayCbx->setCurrentIndex((value >> 2) & 1);
        ui->g82DelayCbx->setCurrentIndex((value >> 3) & 1);
        ui->chkInvertDir->setChecked((value >> 1) & 1);
        ui->chkReverseSpindleRotation->setChecked((value >> 4) & 1);
    }
    double frequency = 0.0;
    // The fraction is dropped, not rounded: 1000.9 shows as 1000.
    if (propvalue::readDouble(source, ConfigKeys::PWM_FREQUENCY, &frequency))
        ui->sboxPwmFreq->setValue(int(std::trunc(frequency)));
    if (propvalue::readInt(source, ConfigKeys::SPINDLE_AND_LASER_CONTROL, &value))
        setIndex(ui->cbxSpindleAndLaserControl, value);
}

void CncMiscProperties::save(Config *target)
{
    if (ui->cutterRadiusCbx->currentIndex() >= 0)
        propvalue::writeInt(target, ConfigKeys::TOOL_COMP_MODE, ui->cutterRadiusCbx->currentIndex());
    int misc = 0;
    if (propvalue::readInt(target, ConfigKeys::MISC_SETTINGS, &misc)) {
        misc = withBit(misc, 0, ui->turnOnG43Chk->isChecked());
        // A delay list without a current entry has index -1 and clears its bit, like the first
        // entry.
        misc = withBit(misc, 2, ui->g4DelayCbx->currentIndex() > 0);
        misc = withBit(misc, 3, ui->g82DelayCbx->currentIndex() > 0);
        misc = withBit(misc, 4, ui->chkReverseSpindleRotation->isChecked());
        propvalue::writeInt(target, ConfigKeys::MISC_SETTINGS, misc);
        // Read again: it now holds the value just written.
        propvalue::readInt(target, ConfigKeys::MISC_SETTINGS, &misc);
        propvalue::writeInt(target, ConfigKeys::MISC_SETTINGS, withBit(misc, 1, ui->chkInvertDir->isChecked()));
    } else {
        qWarning() << "[config]"
                   << "Setting not written, the configuration lacks it:" << int(ConfigKeys::MISC_SETTINGS);
    }
    propvalue::writeDouble(target, ConfigKeys::PWM_FREQUENCY, ui->sboxPwmFreq->value());
    if (ui->cbxSpindleAndLaserControl->currentIndex() >= 0)
        propvalue::writeInt(target, ConfigKeys::SPINDLE_AND_LASER_CONTROL, ui->cbxSpindleAndLaserControl->currentIndex());
}
