/*
 * Shows the feed, rapid and spindle overrides as slider boxes and keeps them in step with the
 * machine's override values. The boxes are where two paths meet: getBinders pairs them with the
 * settings, and bindSliderBox links them with the IOverriding values. The constructor sets ranges
 * and texts and onInitDone makes the links later, so a box has its range before a value is copied
 * into it. The group's look and folded title are worked out from the boxes' check states.
 */
#include "machine/ui/OverridingPanel.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "core/OverridingValue.h"
#include "machine/IControlFunctions.h"
#include "machine/IOverriding.h"
#include "settings/MainSettings.h"
#include "widgets/GroupBox.h"
#include "widgets/SliderBox.h"
#include "widgets/WidgetUtils.h"

#include "ui_OverridingPanel.h"

// The value wins at the start: its state is copied before the box's signals are connected, so with
// the value at 100 and the box at 120 the box goes to 100 and this first copy does not write back.
// The comparisons in the lambdas stop a change from echoing between the two sides. The lambdas
// hold raw pointers, so value and box must live as long as the connections.
void bindSliderBox(QObject *context, AOverridingValue *value, SliderBox *box)
{
    if (!value || !box)
        return;
    OverridingValueEvents *events = &value->events;
    auto toValue = [value, box]() {
        if (value->value() != box->value())
            box->setValue(value->value());
    };
    // One way: the value in force is only displayed, and no connection below carries it back.
    auto toCurrent = [value, box]() {
        if (value->cncValue() != box->currentValue())
            box->setCurrentValue(value->cncValue());
    };
    auto toChecked = [value, box]() {
        if (value->isEnabled() != box->isChecked())
            box->setChecked(value->isEnabled());
    };
    QObject::connect(events, &OverridingValueEvents::valueChanged, context, toValue);
    QObject::connect(events, &OverridingValueEvents::cncValueChanged, context, toCurrent);
    QObject::connect(events, &OverridingValueEvents::enabledChanged, context, toChecked);
    toValue();
    toCurrent();
    toChecked();
    QObject::connect(box, &SliderBox::valueChanged, context, [value, box]() { value->setValue(box->value()); });
    QObject::connect(box, &SliderBox::toggled, context, [value, box]() { value->setEnabled(box->isChecked()); });
}

QList<ui_binders::UIBinder *> settings_adapter::OverridingPanel::getBinders(Ui::OverridingPanel *form,
                                                                           MainSettings *settings)
{
    return {
        ui_binders::checked(form->slbFeedOverride, &settings->feedOverride),
        ui_binders::value(form->slbFeedOverride, &settings->feedOverrideValue),
        ui_binders::checked(form->slbRapidOverride, &settings->rapidOverride),
        ui_binders::value(form->slbRapidOverride, &settings->rapidOverrideValue),
        ui_binders::checked(form->slbSpindleOverride, &settings->spindleOverride),
        ui_binders::value(form->slbSpindleOverride, &settings->spindleOverrideValue),
        new ui_binders::Checked<GroupBox>(form->grpOverriding, &settings->feedPanel),
    };
}

// The adapter base is constructed before the ui member is set, so it gets a lambda that reads ui
// when called, not the pointer itself.
OverridingPanel::OverridingPanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::OverridingPanel([this]() { return ui; })
    , ui(new Ui::OverridingPanel)
{
    ui->setupUi(this);
    struct Setup
    {
        SliderBox *box;
        QString title;
        int scale;
        int minimum;
        int maximum;
    };
    const Setup boxes[] = {
        {ui->slbFeedOverride, tr("Feed rate:"), 1, 10, 200},
        {ui->slbRapidOverride, tr("Rapid speed:"), 50, 25, 100},
        {ui->slbSpindleOverride, tr("Spindle speed:"), 1, 50, 200},
    };
    for (const Setup &s : boxes) {
        // The slider's range is the bound divided by the scale: the scale first.
        s.box->setScale(s.scale);
        // For the rapid box, 25 / 50 gives 0 and 100 / 50 gives 2 in whole steps: three slider
        // positions.
        s.box->setMinimum(s.minimum);
        s.box->setMaximum(s.maximum);
        s.box->setCurrentValue(100);
        s.box->setTitle(s.title);
        s.box->setSuffix(QStringLiteral("%"));
        connect(s.box, &SliderBox::toggled, this, &OverridingPanel::updateOverrided);
        s.box->filterWheelEvents();
    }
    hide();
}

OverridingPanel::~OverridingPanel()
{
    delete ui;
}

void OverridingPanel::onInitDone()
{
    if (controller::config::Config *config = appConfig()) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    // The difference tells whether $32 changed; the number itself is then read
                    // from the full configuration.
                    if (!difference || !difference->contains(32))
                        return;
                    controller::config::Config *config = appConfig();
                    const int tool = controller::Tool::toToolType(
                        config ? config->intValueOr(32, controller::Tool::None) : int(controller::Tool::None));
                    ui->slbSpindleOverride->setTitle(spindleTitle(tool));
                    ui->slbSpindleOverride->setVisible(tool < 2);
                });
    }
    IOverriding *overriding = controlFunctions() ? controlFunctions()->overriding() : nullptr;
    // Must stay below the configuration connection: the spindle box follows $32 even when there
    // are no override values to bind.
    if (!overriding)
        return;
    bindSliderBox(this, overriding->feed(), ui->slbFeedOverride);
    bindSliderBox(this, overriding->rapid(), ui->slbRapidOverride);
    bindSliderBox(this, overriding->spindle(), ui->slbSpindleOverride);
}

QString OverridingPanel::spindleTitle(int toolType)
{
    switch (toolType) {
    case controller::Tool::Milling:
    case controller::Tool::Lathe:
        return tr("Spindle speed:");
    case controller::Tool::Laser:
        return tr("Laser power:");
    case controller::Tool::TangentialBlade:
    case controller::Tool::Plasma:
        return QString();
    default:
        return QStringLiteral("not set");
    }
}

void OverridingPanel::updateOverrided()
{
    const bool any = ui->slbFeedOverride->isChecked() || ui->slbRapidOverride->isChecked()
                     || ui->slbSpindleOverride->isChecked();
    ui->grpOverriding->setProperty("overrided", any);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the group has
    // to be polished again.
    repolishWidget(ui->grpOverriding, false);
}

// Nothing in this class connects this to a signal, so the caller must run it when pendant control
// changes. Without a status the boxes stay enabled.
void OverridingPanel::onMpgChanged()
{
    controller::CncStatus *status = appCncStatus();
    ui->widgetOverriding->setEnabled(!(status && status->isMpgControl()));
}

void OverridingPanel::updateVisibility()
{
    MainSettings *settings = appMainSettings();
    setVisible(settings && settings->panelOverridingVisible.value());
}

// setupUi connects this slot by its name, so renaming it or the form's grpOverriding breaks the
// link without a compile error. The title is rebuilt from the plain text, so suffixes do not pile
// up.
void OverridingPanel::on_grpOverriding_toggled(bool checked)
{
    QString title = tr("Overriding");
    const SliderBox *boxes[] = {ui->slbFeedOverride, ui->slbRapidOverride, ui->slbSpindleOverride};
    const bool any = boxes[0]->isChecked() || boxes[1]->isChecked() || boxes[2]->isChecked();
    if (!checked && any) {
        QStringList parts;
        // The order is fixed and an override that is off keeps its place: only rapid on at 50
        // gives "Overriding (-/50/-)".
        for (const SliderBox *box : boxes)
            parts << (box->isChecked() ? QString::number(box->value(), 10) : QStringLiteral("-"));
        title += QStringLiteral(" (%1)").arg(parts.join(QLatin1Char('/')));
    }
    ui->grpOverriding->setTitle(title);
    repolishWidget(ui->grpOverriding, false);
    ui->widgetOverriding->setVisible(checked);
}
