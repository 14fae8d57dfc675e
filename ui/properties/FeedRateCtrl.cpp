/*
 * Shows and writes the feed rate control settings, bound to the board through attach.
 * Configuration differences go to load and board information to updatePorts, which rebuilds the
 * list of inputs. An input is stored and found by its entry's data, not by its position in the
 * combo. The mode steers the rest: it shows the settings, decides whether the page reports its
 * port as used, and sets how much a save writes.
 */
#include "ui/properties/FeedRateCtrl.h"

#include "ui_FeedRateCtrl.h"

#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "ui/properties/PropertyFields.h"
#include "ui/properties/PropertyValues.h"

using controller::config::Config;
using controller::config::ConfigKeys;

FeedRateCtrl::FeedRateCtrl(QWidget *parent)
    : QWidget(parent)
    , PropertyBasePage(tr("Feed rate"))
    , ui(new Ui::FeedRateCtrl)
{
    ui->setupUi(this);
    // The mode slot runs only when the index changes, so the hidden state that belongs to Off is
    // set here.
    ui->w_settings->hide();
    setHumanName(ui->cb_feedbackVoltagePort, tr("Feedback voltage port"));
}

FeedRateCtrl::~FeedRateCtrl()
{
    delete ui;
}

void FeedRateCtrl::on_cb_controlMode_currentIndexChanged(int index)
{
    ui->w_settings->setVisible(index == 1);
}

void FeedRateCtrl::attach(controller::CncDataProvider *provider)
{
    Config *config = provider ? provider->config() : nullptr;
    propfield::followChanges(config, this, [this](const Config *difference) { load(difference); });
    propfield::followBoard(provider, this, [this](const controller::CncInfo *info) { updatePorts(info); });
    load(config);
}

void FeedRateCtrl::updatePorts(const controller::CncInfo *info)
{
    QComboBox *combo = ui->cb_feedbackVoltagePort;
    // The choice is noted by its data before the list is cleared. AIN2 stays chosen while the
    // board has two channels; if its entry is gone, or nothing was chosen, the first entry, AIN1,
    // is taken.
    const QVariant noted = combo->currentData();
    combo->clear();
    setHumanName(combo, tr("Feedback voltage port"));
    combo->addItem(tr("AIN1"), 1);
    if (info && info->adcChannelsCount() == 2)
        combo->addItem(tr("AIN2"), 2);
    const int index = noted.isValid() ? combo->findData(noted) : -1;
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

void FeedRateCtrl::load(const Config *source)
{
    int value = 0;
    propfield::loadIndex(ui->cb_controlMode, source, ConfigKeys::FEED_RATE_MODE);
    // A stored input without an entry, such as 2 while only AIN1 is listed, makes findData return
    // -1, which leaves no current item. Save then skips that key.
    if (propvalue::readInt(source, ConfigKeys::FEED_RATE_FEEDBACK_VOLTAGE_PORT, &value))
        ui->cb_feedbackVoltagePort->setCurrentIndex(ui->cb_feedbackVoltagePort->findData(value));
    const QPair<int, QDoubleSpinBox *> first[] = {{ConfigKeys::FEED_RATE_DELAY, ui->dsb_delay},
                                                  {ConfigKeys::FEED_RATE_THRESHOLD, ui->dsb_threshold},
                                                  {ConfigKeys::FEED_RATE_GAIN_P, ui->dsb_gainP},
                                                  {ConfigKeys::FEED_RATE_GAIN_I, ui->dsb_gainI},
                                                  {ConfigKeys::FEED_RATE_GAIN_D, ui->dsb_gainD}};
    for (const auto &field : first)
        propfield::loadSpin(field.second, source, field.first);
    if (propvalue::readInt(source, ConfigKeys::FEED_RATE_PERCENT_PER_VOLT, &value))
        ui->sb_percentPerVolt->setValue(value);
    const QPair<int, QDoubleSpinBox *> second[] = {{ConfigKeys::FEED_RATE_IDLE_VOLTAGE, ui->dsb_idleVoltage},
                                                   {ConfigKeys::FEED_RATE_STOP_VOLTAGE, ui->dsb_stopVoltage},
                                                   {ConfigKeys::FEED_RATE_POLL_PERIOD, ui->dsb_pollPeriod}};
    for (const auto &field : second)
        propfield::loadSpin(field.second, source, field.first);
}

QString FeedRateCtrl::usedPortName(const QString &port) const
{
    // Only the On mode uses the chosen input; otherwise the empty answer says that this page
    // occupies no port.
    if (ui->cb_controlMode->currentIndex() != 1)
        return QString();
    return answerOf({ui->cb_feedbackVoltagePort}, port);
}

bool FeedRateCtrl::checkPorts()
{
    return checkAcrossPages({ui->cb_feedbackVoltagePort}, this);
}

bool FeedRateCtrl::save(Config *target)
{
    const int mode = ui->cb_controlMode->currentIndex();
    // A mode the page does not offer: the board keeps its settings.
    if (mode < 0)
        return true;
    // The check comes before the first write, so a refusal leaves the target untouched. Off uses
    // no input and needs no check, and quiet mode skips it as well.
    if (mode != 0 && !propvalue::isQuiet() && !checkPorts())
        return false;
    propvalue::writeInt(target, ConfigKeys::FEED_RATE_MODE, mode);
    // Parameters edited before switching to Off stay on the page and do not reach the target.
    if (mode == 0)
        return true;
    // Without a current item the data would convert to 0, a value no entry carries, so the key is
    // left out.
    if (ui->cb_feedbackVoltagePort->currentIndex() >= 0)
        propvalue::writeInt(target, ConfigKeys::FEED_RATE_FEEDBACK_VOLTAGE_PORT,
                            ui->cb_feedbackVoltagePort->currentData().toInt());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_DELAY, ui->dsb_delay->value());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_THRESHOLD, ui->dsb_threshold->value());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_GAIN_P, ui->dsb_gainP->value());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_GAIN_I, ui->dsb_gainI->value());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_GAIN_D, ui->dsb_gainD->value());
    propvalue::writeInt(target, ConfigKeys::FEED_RATE_PERCENT_PER_VOLT, ui->sb_percentPerVolt->value());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_IDLE_VOLTAGE, ui->dsb_idleVoltage->value());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_STOP_VOLTAGE, ui->dsb_stopVoltage->value());
    propvalue::writeDouble(target, ConfigKeys::FEED_RATE_POLL_PERIOD, ui->dsb_pollPeriod->value());
    return true;
}
