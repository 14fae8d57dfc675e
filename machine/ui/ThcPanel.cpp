/*
 * Drives the torch height control panel: status reports flow in to the lamps, speed, voltage and
 * button, while slider changes and button clicks flow out. The constructor prepares the sliders
 * and lets their height bounds follow the configuration. onInitDone then connects the status, the
 * plasma mode and, through bindSliderBox, the four override values. Whether the panel and its
 * parts are visible is decided in updateVisibility alone, apart from the initial hide.
 */
#include "machine/ui/ThcPanel.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "controller/connection/Connection.h"
#include "machine/IControlFunctions.h"
#include "machine/IOverriding.h"
#include "machine/ui/OverridingPanel.h"
#include "settings/MainSettings.h"
#include "widgets/LabelIndicator.h"
#include "widgets/SliderBox.h"
#include "widgets/WidgetUtils.h"

#include "ui_ThcPanel.h"

#include <cmath>

namespace {

constexpr int toolModeKey = 32;
constexpr int maxTravelZKey = 132;
constexpr int plasmaModeKey = 350;
// Compared with the raw number stored under $32, without the conversion to a tool type that the
// overriding panel uses.
constexpr int plasmaTool = 4;
constexpr uchar thcToggle = 0xFC;

} // namespace

// The on/off state and the number of an override are separate settings, so both have to be listed
// for a box to be covered.
QList<ui_binders::UIBinder *> settings_adapter::ThcPanel::getBinders(Ui::ThcPanel *form, MainSettings *settings)
{
    return {
        ui_binders::checked(form->slbRate, &settings->thcRateOverride),
        ui_binders::value(form->slbRate, &settings->thcRateValue),
        ui_binders::checked(form->slbMinFeedRate, &settings->thcMinFeedRateOverride),
        ui_binders::value(form->slbMinFeedRate, &settings->thcMinFeedRateValue),
        ui_binders::checked(form->slbMinHeight, &settings->thcMinHeightOverride),
        ui_binders::value(form->slbMinHeight, &settings->thcMinHeightValue),
        ui_binders::checked(form->slbMaxHeight, &settings->thcMaxHeightOverride),
        ui_binders::value(form->slbMaxHeight, &settings->thcMaxHeightValue),
    };
}

ThcPanel::ThcPanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::ThcPanel([this]() { return ui; })
    , ui(new Ui::ThcPanel)
{
    ui->setupUi(this);
    setupSliders();
}

ThcPanel::~ThcPanel()
{
    delete ui;
}

// Needs the form's widgets, so it runs after setupUi. The height boxes start with bounds of -300
// to 300 mm, which hold until a configuration change carries $132.
void ThcPanel::setupSliders()
{
    struct Setup
    {
        SliderBox *box;
        int minimum;
        int maximum;
        int current;
        QString title;
        QString suffix;
        QString toolTip;
    };
    const QString percent = QStringLiteral("%");
    const Setup boxes[] = {
        {ui->slbRate, 1, 200, 50, tr("THC rate:"), percent, tr("Height control speed in percent of system feedrate F")},
        {ui->slbMinFeedRate, 0, 200, 0, tr("Min feedrate:"), percent,
         tr("Min work feedrate in percent of system F to turn THC off")},
        {ui->slbMinHeight, -300, 300, 0, tr("Min height:"), tr("mm"), tr("Min work coordinate to turn THC off")},
        {ui->slbMaxHeight, -300, 300, 0, tr("Max height:"), tr("mm"), tr("Max work coordinate to turn THC off")},
    };
    for (const Setup &s : boxes) {
        s.box->setScale(1);
        s.box->setMinimum(s.minimum);
        s.box->setMaximum(s.maximum);
        s.box->setCurrentValue(s.current);
        s.box->setTitle(s.title);
        s.box->setSuffix(s.suffix);
        s.box->filterWheelEvents();
        s.box->setTitleToolTip(s.toolTip);
        // The look of a group with an override on, as the override panel has it.
        connect(s.box, &SliderBox::toggled, this, &ThcPanel::onOverridingToggled);
    }
    // A panel made outside the application (a layout built alone) follows no configuration.
    controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr;
    if (config) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    controller::config::Config *config = appConfig();
                    if (!difference || !difference->contains(maxTravelZKey) || !config)
                        return;
                    // Truncation keeps the bounds whole and inside the travel: 85.7 gives 85, so
                    // both height boxes run from -85 to 85. Without the key the travel counts as
                    // 300, the same as the starting bounds.
                    const int travel = int(std::trunc(config->doubleValueOr(maxTravelZKey, 300.0)));
                    for (SliderBox *box : {ui->slbMinHeight, ui->slbMaxHeight}) {
                        box->setMinimum(-travel);
                        box->setMaximum(travel);
                    }
                });
    }
}

void ThcPanel::setIndicatorColors()
{
    ui->lbl_u->setColor(Qt::blue, LabelIndicator::Active);
    ui->lbl_d->setColor(Qt::blue, LabelIndicator::Active);
    ui->lbl_f->setColor(Qt::red, LabelIndicator::Active);
}

// The panel starts hidden and stays so until updateVisibility runs, either from the connection
// below or from a caller.
void ThcPanel::onInitDone()
{
    hide();
    setIndicatorColors();
    if (controller::config::Config *config = appConfig()) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    if (!difference)
                        return;
                    if (difference->contains(toolModeKey) || difference->contains(plasmaModeKey))
                        updateVisibility();
                });
    }
    if (controller::CncStatus *status = appCncStatus()) {
        // The lambda may keep the status pointer because the status is also the sender: Qt drops
        // the connection when either the status or the panel is destroyed.
        connect(status, &controller::CncStatus::thcAbsRateChanged, this,
                [this, status]() { ui->sbSpeed->setValue(status->thcAbsRate()); });
        connect(status, &controller::CncStatus::thcArcVoltageChanged, this,
                [this, status]() { ui->dsb_voltage->setValue(status->thcArcVoltage()); });
        // The signals are not read here at once, so the lamps and the button keep their initial
        // state until the first change.
        connect(status, &controller::CncStatus::thcSignalsChanged, this, &ThcPanel::setSignals);
    }
    IOverriding *overriding = controlFunctions() ? controlFunctions()->overriding() : nullptr;
    // Kept after the other connections, so that visibility and status display work without
    // override values.
    if (!overriding)
        return;
    bindSliderBox(this, overriding->thcRate(), ui->slbRate);
    bindSliderBox(this, overriding->thcMinFeedRate(), ui->slbMinFeedRate);
    bindSliderBox(this, overriding->thcMinHeight(), ui->slbMinHeight);
    bindSliderBox(this, overriding->thcMaxHeight(), ui->slbMaxHeight);
}

void ThcPanel::updateVisibility()
{
    controller::config::Config *config = appConfig();
    // A partial configuration reads as no plasma at all.
    const int tool = config ? config->intValueOr(toolModeKey, -1) : -1;
    const int plasma = config ? config->intValueOr(plasmaModeKey, 0) : 0;
    // The parts below get their own flags even when the whole panel is hidden; Qt shows a child
    // only once its parent is visible. That is why mode 3 can mark the THC-off lamp visible with
    // nothing on screen. With $32 = 4 and $350 = 2, the panel shows sliders and all three lamps
    // but no voltage.
    setVisible(tool == plasmaTool && plasma != 0 && plasma != 3);
    ui->w_voltage->setVisible(plasma == 1);
    ui->w_sliders->setVisible(plasma == 1 || plasma == 2);
    ui->w_upDownSignals->setVisible(plasma == 2);
    ui->w_thcOffSignal->setVisible(plasma != 0);
}

// Reads the whole letter string afresh, so a letter that is gone switches its lamp off. "EU"
// lights the up lamp, checks the button and leaves the other two lamps off; without a status
// everything goes off.
void ThcPanel::setSignals()
{
    controller::CncStatus *status = appCncStatus();
    const QString letters = status ? status->thcSignals() : QString();
    auto has = [&letters](char letter) { return letters.contains(QLatin1Char(letter), Qt::CaseSensitive); };
    ui->lbl_u->setState(0, QString(), has('U'));
    ui->lbl_d->setState(0, QString(), has('D'));
    ui->lbl_f->setState(0, QString(), has('F'));
    // Setting the state does not click: no byte goes back to the controller.
    ui->btn_enable->setChecked(has('E'));
}

// The argument is ignored because the byte is a toggle and cannot ask for a given state. Without a
// connection nothing is sent.
void ThcPanel::on_btn_enable_clicked(bool checked)
{
    Q_UNUSED(checked)
    if (controller::connection::Connection *connection = appConnection())
        connection->sendRealTime(thcToggle);
}

// One box switched off does not mean that no override is left, so the signal's argument is ignored
// and all four boxes are read again.
void ThcPanel::onOverridingToggled(bool)
{
    const bool any = ui->slbRate->isChecked() || ui->slbMinFeedRate->isChecked() || ui->slbMinHeight->isChecked()
                     || ui->slbMaxHeight->isChecked();
    ui->gb_thc->setProperty("overrided", any);
    repolishWidget(ui->gb_thc, false);
}
