/*
 * Turns button clicks into calls on the machine's control functions and shows which of them are
 * possible now. Each click asks for the functions object afresh and does nothing without one. The
 * enabled states come from updateControlsState, which queries the same object, so they change only
 * when that method is called. A lathe changes the tooltips and the confirmation text, while the
 * calls stay the same.
 */
#include "ui/ControlPanel.h"

#include "ui_ControlPanel.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "machine/IControlFunctions.h"
#include "machine/ui/frmMoveTo.h"
#include "settings/MainSettings.h"
#include "machine/ui/DialogConfirmZeroWork.h"
#include "ui/UiResources.h"
#include "widgets/ThemeManager.h"
#include "widgets/WidgetUtils.h"

namespace {

// Null without a provider, so callers must test the result.
MainSettings *mainSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

// Without a theme manager the class is set on the widget directly.
void setWidgetClass(QWidget *widget, const QString &name)
{
    if (ThemeManager *themes = ThemeManager::instance())
        themes->setWidgetClass(widget, name);
    else
        setStyleClass(widget, name, false);
}

} // namespace

ControlPanel::ControlPanel(QWidget *parent) : QWidget(parent), ui(new Ui::ControlPanel)
{
    initUiResources();
    ui->setupUi(this);
}

ControlPanel::~ControlPanel()
{
    delete ui;
}

void ControlPanel::onInitDone()
{
    attach(this);
    if (isPortrait())
        stackGridWidgets(ui->gridLayout_5);
}

// Any machine type other than Gantry counts as a lathe; without settings the XY wording is used.
bool ControlPanel::isLathe() const
{
    MainSettings *settings = mainSettings();
    return settings && settings->machineType.value() != machine::Gantry;
}

void ControlPanel::updateControlsState()
{
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    // Qt keeps the children of a disabled group disabled, whatever their own state is set to
    // below.
    ui->grpControl->setEnabled(c && c->isConnected());
    IControlFunctions *functions = controlFunctions();
    ui->cmdHome->setEnabled(functions && functions->canHomeAll());
    const bool send = functions && functions->canSendCommands();
    ui->cmdZeroXY->setEnabled(send);
    ui->cmdMoveTo->setEnabled(send);
    ui->cmdAxisReturn->setEnabled(send);
    ui->cmdSafePosition->setEnabled(functions && functions->canGoToSafePosition());
    ui->cmdTouch->setEnabled(functions && functions->canProbeZ());
    ui->cmdUnlock->setEnabled(functions && functions->canRunCommands());

    const bool lathe = isLathe();
    ui->cmdZeroXY->setToolTip(lathe ? tr("Zero XZ") : tr("Zero XY"));
    ui->cmdAxisReturn->setToolTip(lathe ? tr("Move to working X=0,Z=0") : tr("Move to working X=0,Y=0"));

    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    // An unknown status looks the same as a machine that is not homed.
    const QString homeClass = status && status->isHomed() ? QStringLiteral("btn success") : QStringLiteral("btn danger");
    // Compared first, so that the button is restyled only when its class really changes.
    if (ui->cmdHome->property("class").toString() != homeClass)
        setWidgetClass(ui->cmdHome, homeClass);
}

void ControlPanel::on_cmdHome_clicked()
{
    if (IControlFunctions *functions = controlFunctions())
        functions->homeAll();
}

void ControlPanel::on_cmdTouch_clicked()
{
    if (IControlFunctions *functions = controlFunctions())
        functions->probeZ();
}

void ControlPanel::on_cmdZeroXY_clicked()
{
    // The question comes before the functions are fetched, so no pointer is held while the dialog
    // waits.
    if (!DialogConfirmZeroWork::confirm(isLathe() ? QStringLiteral("XZ") : QStringLiteral("XY")))
        return;
    if (IControlFunctions *functions = controlFunctions())
        functions->zeroXY();
}

void ControlPanel::on_cmdMoveTo_clicked()
{
    auto *dialog = new frmMoveTo(appCncDataProvider(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs after open() below has returned. Delete-on-close defers the deletion to the event loop,
    // so the dialog still exists when its command is read here.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result != QDialog::Accepted)
            return;
        if (IControlFunctions *functions = controlFunctions())
            functions->moveTo(dialog->command());
    });
    dialog->open();
}

void ControlPanel::on_cmdAxisReturn_clicked()
{
    if (IControlFunctions *functions = controlFunctions())
        functions->goToWorkXYZero();
}

void ControlPanel::on_cmdSafePosition_clicked()
{
    if (IControlFunctions *functions = controlFunctions())
        functions->goToSafePosition();
}

// updateControlsState sets no state for this button itself, unlike the others.
void ControlPanel::on_cmdReset_clicked()
{
    if (IControlFunctions *functions = controlFunctions())
        functions->reset();
}

void ControlPanel::on_cmdUnlock_clicked()
{
    if (IControlFunctions *functions = controlFunctions())
        functions->unlock();
}
