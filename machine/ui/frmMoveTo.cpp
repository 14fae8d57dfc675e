/*
 * Collects target coordinates from the operator and turns them into one line of G-code, leaving
 * the sending to the caller. showEvent resets the form, the check box slots enable their field
 * through onAxisToggled, and toggles and status reports lead to updateGoButton. command reads the
 * widgets when called, so it has to be called before the next show clears them.
 */
#include "machine/ui/frmMoveTo.h"

#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "core/Format.h"
#include "widgets/MotionQuestion.h"

#include "ui_frmMoveTo.h"

#include <QDebug>
#include <QPushButton>

frmMoveTo::frmMoveTo(controller::CncDataProvider *provider, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmMoveTo)
    , m_provider(provider)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("GO"));
    // GO moves the machine: Return typed in a coordinate field must not.
    motion_question::keepFormFromDefault(this);
    if (controller::CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr)
        connect(status, &controller::CncStatus::statusChanged, this, &frmMoveTo::updateGoButton);
}

frmMoveTo::~frmMoveTo()
{
    delete ui;
}

bool frmMoveTo::hasAdditionalAxes() const
{
    controller::CncInfo *info = m_provider ? m_provider->cncInfo() : nullptr;
    return info && info->hasAdditionalAxes();
}

void frmMoveTo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->radButtonCoordinatesWork->setChecked(true);
    controller::config::Config *config = m_provider ? m_provider->config() : nullptr;
    QDoubleSpinBox *fields[] = {ui->doubleSpinBoxValueX, ui->doubleSpinBoxValueY, ui->doubleSpinBoxValueZ};
    for (int i = 0; i < 3; ++i) {
        QDoubleSpinBox *field = fields[i];
        // Keys follow the order of the fields: 130 for X, 131 for Y, 132 for Z.
        const int key = 130 + i;
        if (config && config->contains(key)) {
            const QString text = config->value(key);
            controller::config::checkDouble(text);
            const double travel = text.toDouble();
            field->setRange(-travel, travel);
        } else {
            qWarning() << "frmMoveTo: no travel in the configuration for key" << key;
        }
        field->setValue(0);
        field->setEnabled(false);
    }
    ui->doubleSpinBoxValueA->setValue(0);
    ui->doubleSpinBoxValueA->setEnabled(false);
    for (QCheckBox *box : {ui->checkBoxEnabledX, ui->checkBoxEnabledY, ui->checkBoxEnabledZ, ui->checkBoxEnabledA})
        box->setChecked(false);
    // The A field is hidden on machines without additional axes; updateGoButton and command then
    // ignore its check box as well.
    ui->widgetA->setVisible(hasAdditionalAxes());
    updateGoButton();
}

// Shared by the four check box slots. Selecting the text and moving the focus lets the operator
// type over the 0 at once; unticking keeps the value but disables the field.
void frmMoveTo::onAxisToggled(QDoubleSpinBox *field, bool checked)
{
    field->setEnabled(checked);
    if (checked) {
        field->selectAll();
        field->setFocus();
    }
    updateGoButton();
}

// Qt connects this slot and its three siblings by name in setupUi, so the names must match the
// check boxes in the form.
void frmMoveTo::on_checkBoxEnabledX_toggled(bool checked)
{
    onAxisToggled(ui->doubleSpinBoxValueX, checked);
}

void frmMoveTo::on_checkBoxEnabledY_toggled(bool checked)
{
    onAxisToggled(ui->doubleSpinBoxValueY, checked);
}

void frmMoveTo::on_checkBoxEnabledZ_toggled(bool checked)
{
    onAxisToggled(ui->doubleSpinBoxValueZ, checked);
}

void frmMoveTo::on_checkBoxEnabledA_toggled(bool checked)
{
    onAxisToggled(ui->doubleSpinBoxValueA, checked);
}

void frmMoveTo::updateGoButton()
{
    controller::CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr;
    // Without a status the machine counts as not idle, and GO stays off.
    const bool idle = status && status->isIdle();
    const bool chosen = ui->checkBoxEnabledX->isChecked() || ui->checkBoxEnabledY->isChecked()
                        || ui->checkBoxEnabledZ->isChecked()
                        || (ui->checkBoxEnabledA->isChecked() && hasAdditionalAxes());
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(idle && chosen);
}

// Joins the prefix with one word per ticked axis, always in the order X, Y, Z, A. With only Y
// ticked at 5 in machine coordinates the result is "G90G53G0Y5"; with nothing ticked just the
// prefix remains, which the disabled GO keeps from being used.
QString frmMoveTo::command() const
{
    auto word = [](const QCheckBox *box, const QString &letter, const QDoubleSpinBox *field) {
        return box->isChecked() ? letter + formatGcodeNumber(field->value()) : QString();
    };
    // G53 selects machine coordinates for its own line only, while G90 makes the values absolute
    // and stays in force afterwards.
    const QString prefix =
        ui->radButtonCoordinatesMachine->isChecked() ? QStringLiteral("G90G53G0") : QStringLiteral("G90G0");
    const QString a = hasAdditionalAxes() ? word(ui->checkBoxEnabledA, QStringLiteral("A"), ui->doubleSpinBoxValueA)
                                          : QString();
    return QStringLiteral("%1%2%3%4%5")
        .arg(prefix, word(ui->checkBoxEnabledX, QStringLiteral("X"), ui->doubleSpinBoxValueX),
             word(ui->checkBoxEnabledY, QStringLiteral("Y"), ui->doubleSpinBoxValueY),
             word(ui->checkBoxEnabledZ, QStringLiteral("Z"), ui->doubleSpinBoxValueZ), a);
}
