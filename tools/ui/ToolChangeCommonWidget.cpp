/*
 * Limits the spin boxes to what the controller allows and copies the shared tool change settings
 * between the form and a ToolChangeParams record. The limits are applied once, in the constructor,
 * so they are in force before loadParams can set a value. loadParams also decides from the change
 * type whether the manual-only groups are shown. saveParams reads each control, shown or not.
 */
#include "tools/ui/ToolChangeCommonWidget.h"

#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "settings/ToolChangeParamsSettings.h"
#include "ui_ToolChangeCommonWidget.h"
#include "widgets/UserInteractionBlocker.h"

#include <functional>

ToolChangeCommonWidget::ToolChangeCommonWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ToolChangeCommonWidget)
{
    m_ui->setupUi(this);
    using Keys = controller::config::ConfigKeys::Keys;
    // May be null; each limit below is then left out.
    controller::config::Config *config = appConfig();
    // A limit the configuration cannot give leaves the form's range.
    auto limit = [config](Keys key, const std::function<double(const controller::config::Config &)> &get,
                          const std::function<void(double)> &apply) {
        // The getter runs only once the key is known to be present, so a missing limit never
        // reaches a spin box as a made-up number.
        if (config && config->contains(int(key)))
            apply(get(*config));
    };
    auto rate = [](QSpinBox *box) {
        // The fraction is cut off, so a maximum of 1500.7 allows 1 to 1500. A maximum below 1
        // becomes 0, and setRange then leaves 1 as the only value.
        return [box](double max) { box->setRange(1, int(max)); };
    };
    limit(Keys::AXIS_MAX_RATE_X, &controller::config::Config::maxRateX, rate(m_ui->fastRateXySpinBox));
    limit(Keys::AXIS_MAX_RATE_Y, &controller::config::Config::maxRateY, rate(m_ui->slowRateXySpinBox));
    // Probing moves along Z, so its two rates share the Z limit with the Z travel rates.
    for (QSpinBox *box : {m_ui->probeFastRateSpinBox, m_ui->probeSlowRateSpinBox, m_ui->fastRateZSpinBox,
                          m_ui->slowRateZSpinBox})
        limit(Keys::AXIS_MAX_RATE_Z, &controller::config::Config::maxRateZ, rate(box));
    // The range is symmetric around zero: a travel of 120 allows -120 to 120.
    limit(Keys::MAX_TRAVEL_VALUE_Z, &controller::config::Config::maxTravelZ,
          [this](double travel) { m_ui->safeZPosDoubleSpinBox->setRange(-travel, travel); });
    blockWheelOnInputs(this);
}

ToolChangeCommonWidget::~ToolChangeCommonWidget()
{
    // Deletes only the form object; its widgets are children of this widget. The destructor has to
    // be here, where the form's type is complete.
    delete m_ui;
}

void ToolChangeCommonWidget::loadParams(const ToolChangeParams &p)
{
    // The manual fields below are filled for both change types, so they hold the stored values
    // even while hidden.
    setManualToolChangeVisible(p.tcType() == 2);
    m_ui->machinePosXDoubleSpinBox->setValue(p.manualtcXMpos());
    m_ui->machinePosYDoubleSpinBox->setValue(p.manualtcYMpos());
    m_ui->machinePosZDoubleSpinBox->setValue(p.manualtcZMpos());
    m_ui->probeXMposDoubleSpinBox->setValue(p.probeXMpos());
    m_ui->probeYMposDoubleSpinBox->setValue(p.probeYMpos());
    m_ui->probeZMposDoubleSpinBox->setValue(p.probeZMpos());
    // setValue clamps silently. With a Z maximum of 1000 a stored rate of 1500 shows as 1000, and
    // a later save writes 1000.
    m_ui->probeFastRateSpinBox->setValue(p.probeFastRate());
    m_ui->probeSlowRateSpinBox->setValue(p.probeSlowRate());
    m_ui->safeZPosDoubleSpinBox->setValue(p.safeZPos());
    m_ui->fastRateXySpinBox->setValue(p.fastRateXy());
    m_ui->slowRateXySpinBox->setValue(p.slowRateXy());
    m_ui->fastRateZSpinBox->setValue(p.fastRateZ());
    m_ui->slowRateZSpinBox->setValue(p.slowRateZ());
    m_ui->spindleStopTimeoutSpinBox->setValue(p.spindleStopTimeout());
    m_ui->chb_tlo->setChecked(p.manualtcTloFromToolDb());
}

// The change type is only read by this widget, so whoever edits it has to write it and call
// setManualToolChangeVisible.
void ToolChangeCommonWidget::saveParams(ToolChangeParams &p) const
{
    p.setManualtcXMpos(m_ui->machinePosXDoubleSpinBox->value());
    p.setManualtcYMpos(m_ui->machinePosYDoubleSpinBox->value());
    p.setManualtcZMpos(m_ui->machinePosZDoubleSpinBox->value());
    p.setProbeXMpos(m_ui->probeXMposDoubleSpinBox->value());
    p.setProbeYMpos(m_ui->probeYMposDoubleSpinBox->value());
    p.setProbeZMpos(m_ui->probeZMposDoubleSpinBox->value());
    p.setProbeFastRate(m_ui->probeFastRateSpinBox->value());
    p.setProbeSlowRate(m_ui->probeSlowRateSpinBox->value());
    p.setSafeZPos(m_ui->safeZPosDoubleSpinBox->value());
    p.setFastRateXy(m_ui->fastRateXySpinBox->value());
    p.setSlowRateXy(m_ui->slowRateXySpinBox->value());
    p.setFastRateZ(m_ui->fastRateZSpinBox->value());
    p.setSlowRateZ(m_ui->slowRateZSpinBox->value());
    p.setSpindleStopTimeout(m_ui->spindleStopTimeoutSpinBox->value());
    p.setManualtcTloFromToolDb(m_ui->chb_tlo->isChecked());
}

// Changes visibility only; the hidden values stay in the form and are still saved.
void ToolChangeCommonWidget::setManualToolChangeVisible(bool visible)
{
    m_ui->machinePodsWidget->setVisible(visible);
    m_ui->w_tlo->setVisible(visible);
}
