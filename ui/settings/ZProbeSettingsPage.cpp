/*
 * Shows the Z-probe settings and can turn them into a probe macro. The adapter's binders link the
 * widgets to MainSettings, while the slots only enable fields and fill the macro cell. Generating
 * reads the widgets, not the settings, so edits not yet stored count, and the resulting text
 * reaches the settings through the cell's binder. The constructor has to create that cell before
 * the binders are requested, because the last of them is given the cell's item.
 */
#include "ui/settings/ZProbeSettingsPage.h"

#include "core/Format.h"
#include "macros/ui/ScriptItemDelegate.h"
#include "settings/MainSettings.h"
#include "ui/FileDialog.h"
#include "ui_ZProbeSettingsPage.h"
#include "widgets/UserInteractionBlocker.h"

namespace {

// The probe macro. Its first block is what Generate fills in; the comments
// in it are part of the text the operator has always been given. Its lines
// write every number through $.num, as the program writes its own.
const char *const macroTemplate =
    "{\n"
    "// \u0412\u0441\u0435 \u043f\u0435\u0440\u0435\u043c\u0435\u043d\u043d\u044b\u0435 "
    "\u0430\u0432\u0442\u043e\u043c\u0430\u0442\u0438\u0447\u0435\u0441\u043a\u0438 "
    "\u0433\u0435\u043d\u0435\u0440\u0438\u0440\u0443\u044e\u0442\u0441\u044f \u043f\u043e "
    "\u043d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0430\u043c \u043c\u0435\u043d\u044e!\n"
    "\tvar PROBE_HEIGHT = %1\n"
    "\tvar SEARCH_RATE = %2\n"
    "\tvar SLOW_RATE = %3\n"
    "\tvar SEARCH_DIST = %4\n"
    "\tvar OFFSET = %5\n"
    "\tvar USE_FIXED_PROBE_POS = %6\n"
    "\tvar PROBE_X_MPOS = %7\n"
    "\tvar PROBE_Y_MPOS = %8\n"
    "\tvar PROBE_Z_MPOS = %9\n"
    "// \u041a\u043e\u043d\u0435\u0446 \u0430\u0432\u0442\u043e\u043c\u0430\u0442\u0438\u0447\u0435\u0441\u043a\u0438 "
    "\u0433\u0435\u043d\u0435\u0440\u0438\u0440\u0443\u0435\u043c\u043e\u0433\u043e \u043a\u043e\u0434\u0430\n"
    "}\n"
    "\n"
    "{\n"
    "\tvar WORK_P = [\"G54\", \"G55\", \"G56\", \"G57\", \"G58\", \"G59\"].indexOf(String($.gc.cs)) + 1\n"
    "\tif (WORK_P < 1) {\n"
    "\t\t$.message(\"The work coordinate system (\" + String($.gc.cs) + \") is none of G54 to G59: no work zero can be set in it.\")\n"
    "\t\t$.exit()\n"
    "\t}\n"
    "\t$.send(\"G4P0.1\")\n"
    "\t$.send(\"G21\")\n"
    "\tvar start_z_mpos = $.mc.z\n"
    "\n"
    "\tif (USE_FIXED_PROBE_POS == 1) {\n"
    "\t\t$.send(\"G90\")\n"
    "\t\t$.send(\"G53G0Z0\")\n"
    "\t\t$.send(\"G53G0 X\" + $.num(PROBE_X_MPOS) + \" Y\" + $.num(PROBE_Y_MPOS))\n"
    "\t\t$.send(\"G53G0 Z\" + $.num(PROBE_Z_MPOS))\n"
    "\t\t$.send(\"G4P0.1\")\n"
    "\t}\n"
    "\n"
    "\t$.send(\"G91\")\n"
    "\t$.send(\"G21G17\")\n"
    "\t$.send(\"G4P0.1\")\n"
    "\t$.send(\"G38.2 Z\" + $.num(-SEARCH_DIST) +  \" F\" + $.num(SEARCH_RATE))\n"
    "\t$.send(\"G0Z\" + $.num(OFFSET))\n"
    "\t$.send(\"G38.2 Z\" + $.num(-OFFSET*2) + \" F\" + $.num(SLOW_RATE))\n"
    "\t$.send(\"G4P0.1\")\n"
    "\tvar edge_mpos = $.prb.z\n"
    "\t$.send(\"G53G0G90Z\" + $.num(edge_mpos))\n"
    "\t$.send(\"G4P0.1\")\n"
    "\t$.send(\"G10L20P\" + $.num(WORK_P) + \"Z\" + $.num(PROBE_HEIGHT))\n"
    "\n"
    "\t$.send(\"G90G53G0Z\" + $.num(start_z_mpos))\n"
    "}";

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::ZProbeSettingsAdapter::getBinders(Ui::ZProbeSettingsPage *form,
                                                                                   MainSettings *settings)
{
    using namespace ui_binders;
    // The macro binder is bound to the table item itself, not to the table. Change the macro with
    // setText on that item: QTableWidget::setItem would delete it and leave the binder with a dead
    // pointer.
    return {value(form->txtProbeSearchRate, &settings->probeSearchRate),
            value(form->txtProbeSearchDistance, &settings->probeSearchDistance),
            value(form->txtProbePulloffDistance, &settings->probePulloffDistance),
            value(form->txtProbeLocateRate, &settings->probeLocateRate),
            value(form->txtProbePlateThickness, &settings->probePlateThickness),
            checked(form->fixedProbePositionCheckBox, &settings->probeFixedPositionXY),
            value(form->machineProbePosX, &settings->probeMachinePositionX),
            value(form->machineProbePosY, &settings->probeMachinePositionY),
            value(form->machineProbePosZ, &settings->probeStartPositionZ),
            checked(form->chb_userMacro, &settings->useProbeMacro),
            new Text<QTableWidgetItem>(form->tw_macro->item(0, 0), &settings->probeMacro)};
}

// Both base classes are constructed before the member ui, so the adapter gets a lambda that reads
// ui when called instead of a pointer that has no value yet. The form must not be requested
// through it before ui is initialised.
ZProbeSettingsPage::ZProbeSettingsPage(QWidget *parent)
    : QWidget(parent), settings_adapter::ZProbeSettingsAdapter([this]() { return ui; }), ui(new Ui::ZProbeSettingsPage)
{
    ui->setupUi(this);
    // The binder and Generate write into this cell: it is always there.
    if (!ui->tw_macro->item(0, 0))
        ui->tw_macro->setItem(0, 0, new QTableWidgetItem);
    // The macro is edited in the script editor, as in the other macro tables.
    ui->tw_macro->setItemDelegateForColumn(0, new ScriptItemDelegate(this));
    // This is the state for an unticked chb_userMacro. Loading a stored "off" into an unticked box
    // changes nothing and emits no signal, so the slot would not run to disable these two.
    ui->btn_generate->setEnabled(false);
    ui->tw_macro->setEnabled(false);
    blockWheelOnInputs(this);
}

ZProbeSettingsPage::~ZProbeSettingsPage()
{
    delete ui;
}

QString ZProbeSettingsPage::macroNumber(double value)
{
    return formatGcodeNumber(value);
}

// The arguments follow the placeholders %1 to %9, not the order of the binders: thickness, search
// rate, locate rate, search distance, pull-off, flag, then X, Y and Z. Swapping two would still
// give a valid script with wrong moves. With a pull-off of 2, OFFSET is 2: after the first contact
// the macro lifts by 2 and probes again at the slow rate over at most 4 downwards.
QString ZProbeSettingsPage::generateMacro() const
{
    // One pass over all nine: a value's text can never be read as a later
    // placeholder.
    return QString::fromUtf8(macroTemplate)
        .arg(macroNumber(ui->txtProbePlateThickness->value()), macroNumber(ui->txtProbeSearchRate->value()),
             macroNumber(ui->txtProbeLocateRate->value()), macroNumber(ui->txtProbeSearchDistance->value()),
             macroNumber(ui->txtProbePulloffDistance->value()),
             QString::number(ui->fixedProbePositionCheckBox->isChecked() ? 1 : 0),
             macroNumber(ui->machineProbePosX->value()), macroNumber(ui->machineProbePosY->value()),
             macroNumber(ui->machineProbePosZ->value()));
}

void ZProbeSettingsPage::on_fixedProbePositionCheckBox_toggled(bool)
{
    const bool enabled = ui->fixedProbePositionCheckBox->isChecked();
    // The casts give the braced list one element type, which the loop needs to deduce it from
    // pointers to different widget classes.
    for (QWidget *widget : {static_cast<QWidget *>(ui->machineProbePosX), static_cast<QWidget *>(ui->machineProbePosY),
                            static_cast<QWidget *>(ui->machineProbePosZ), static_cast<QWidget *>(ui->machineProbePosXLabel),
                            static_cast<QWidget *>(ui->machineProbePosYLabel),
                            static_cast<QWidget *>(ui->machineProbePosZLabel)})
        widget->setEnabled(enabled);
}

// Only a full tick counts, so a partially checked state would disable both widgets. Unticking
// leaves the macro text in the cell.
void ZProbeSettingsPage::on_chb_userMacro_stateChanged(int state)
{
    const bool enabled = state == Qt::Checked;
    ui->btn_generate->setEnabled(enabled);
    ui->tw_macro->setEnabled(enabled);
}

void ZProbeSettingsPage::on_btn_generate_clicked()
{
    QTableWidgetItem *cell = ui->tw_macro->item(0, 0);
    // An empty cell is filled without asking. Otherwise anything but Yes, including closing the
    // question, keeps the present text.
    if (!cell->text().isEmpty()
        && FileDialog::ask(this, QMessageBox::Question, tr("Macro generate"),
                           tr("You are going to overwrite the macro, continue?"),
                           QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    cell->setText(generateMacro());
}
