/*
 * Moves profile data between the manager's list, the table and the edit fields. Clicking a row or
 * adding a profile sets m_current and fills the fields; applyChanges() checks the name, writes the
 * fields back and hands the profile to the manager. The table rows hold plain pointers to the
 * manager's profiles, so the table has to be refilled whenever that list is replaced, which the
 * profilesLoaded signal takes care of. Until it is stored, an added profile is a child of the
 * page, and that parent is how dropUnstoredProfile() recognises it.
 */
#include "nodes/ui/WorkProfileWidget.h"

#include "ui_WorkProfileWidget.h"

#include "controller/Axes.h"
#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "nodes/WorkProfileManager.h"
#include "widgets/FileDialog.h"
#include "widgets/UserInteractionBlocker.h"

#include <algorithm>

namespace {

WorkProfileManager *profileManager()
{
    return WorkProfileManager::instance();
}

} // namespace

WorkProfileWidget::WorkProfileWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WorkProfileWidget)
{
    ui->setupUi(this);
    blockWheelOnInputs(this);
    ui->w_feedSpeed->hide();
    if (WorkProfileManager *profiles = profileManager())
        connect(profiles, &WorkProfileManager::profilesLoaded, this, &WorkProfileWidget::setWorkProfileList);
    // Bound to the end of editing rather than to each change: while 1500 is being typed the box
    // passes through 1, and a limit of 1 would cut the working feed rate down for good.
    connect(ui->sb_xSpeed, &QSpinBox::editingFinished, this, &WorkProfileWidget::updateFeedRateLimit);
    connect(ui->sb_ySpeed, &QSpinBox::editingFinished, this, &WorkProfileWidget::updateFeedRateLimit);
    reload();
}

void WorkProfileWidget::reload()
{
    // Must come before m_current is cleared, since it finds the profile to delete through it.
    dropUnstoredProfile();
    m_current = nullptr;
    ui->w_profileSettings->hide();
    setRateLimits();
    updateAxisRows();
    updateUnitLabels();
    setWorkProfileList();
}

WorkProfileWidget::~WorkProfileWidget()
{
    delete ui;
}

// A spin box cuts values to its maximum, so these limits have to be in place before fillForm()
// loads a profile.
void WorkProfileWidget::setRateLimits()
{
    for (QSpinBox *rate : {ui->sb_xSpeed, ui->sb_ySpeed, ui->sb_zSpeed, ui->sb_aSpeed, ui->sb_bSpeed, ui->sb_cSpeed})
        rate->setMaximum(999999);
    for (QSpinBox *acceleration : {ui->sb_xAcceleretion, ui->sb_yAcceleretion, ui->sb_zAcceleretion,
                                   ui->sb_aAcceleretion, ui->sb_bAcceleretion, ui->sb_cAcceleretion})
        acceleration->setMaximum(10000);
}

void WorkProfileWidget::updateAxisRows()
{
    QWidget *rows[3][2] = {{ui->w_aRate, ui->w_aAcceleration},
                           {ui->w_bRate, ui->w_bAcceleration},
                           {ui->w_cRate, ui->w_cAcceleration}};
    const controller::CncInfo *info = MainProvider::instance() ? appCncInfo() : nullptr;
    // Without controller information three axes are assumed and the A, B and C rows stay hidden.
    const int axesCount = info ? info->axesCount() : 3;
    for (int i = 0; i < 3; ++i) {
        // Row 0 is the fourth axis: with five axes A (4) and B (5) are shown and C (6) is hidden.
        rows[i][0]->setVisible(axesCount >= 4 + i);
        rows[i][1]->setVisible(axesCount >= 4 + i);
    }
}

void WorkProfileWidget::updateUnitLabels()
{
    controller::Axes *axes = MainProvider::instance() ? appAxes() : nullptr;
    if (!axes)
        return;
    QLabel *rates[] = {ui->lbl_xSpeedUnits, ui->lbl_ySpeedUnits, ui->lbl_zSpeedUnits,
                       ui->lbl_aSpeedUnits, ui->lbl_bSpeedUnits, ui->lbl_cSpeedUnits};
    QLabel *accelerations[] = {ui->lbl_xAccelerationUnits, ui->lbl_yAccelerationUnits, ui->lbl_zAccelerationUnits,
                               ui->lbl_aAccelerationUnits, ui->lbl_bAccelerationUnits, ui->lbl_cAccelerationUnits};
    for (int i = 0; i < 6; ++i) {
        const controller::Axis *axis = axes->axis(i);
        // An axis the controller does not describe is labelled as linear.
        const bool rotary = axis && axis->isRotary();
        rates[i]->setText(rotary ? QStringLiteral("deg/min") : QStringLiteral("mm/min"));
        accelerations[i]->setText(rotary ? QStringLiteral("deg/sec^2") : QStringLiteral("mm/sec^2"));
    }
}

// Rebuilds the table only: m_current and the edit area stay as they are, and the selection is
// lost, which is why on_btn_apply_clicked() selects the row again afterwards.
void WorkProfileWidget::setWorkProfileList()
{
    ui->tw_profilesList->setRowCount(0);
    WorkProfileManager *profiles = profileManager();
    if (!profiles)
        return;
    const QList<WorkProfile *> &list = profiles->profiles();
    ui->tw_profilesList->setRowCount(list.size());
    for (int row = 0; row < list.size(); ++row) {
        auto *number = new QTableWidgetItem(QString::number(row + 1));
        // Stored as QObject pointer, the type profileOfRow() asks the variant for; the two must
        // change together.
        number->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(list.at(row))));
        ui->tw_profilesList->setItem(row, 0, number);
        ui->tw_profilesList->setItem(row, 1, new QTableWidgetItem(list.at(row)->name()));
    }
}

WorkProfile *WorkProfileWidget::profileOfRow(int row) const
{
    const QTableWidgetItem *first = ui->tw_profilesList->item(row, 0);
    return first ? qobject_cast<WorkProfile *>(first->data(Qt::UserRole).value<QObject *>()) : nullptr;
}

// Loads the profile's stored values, so edits not yet applied are overwritten. The order matters:
// the X and Y rates set the limit of the working feed rate and must be in their boxes before it.
void WorkProfileWidget::fillForm(WorkProfile *profile)
{
    if (!ui->w_profileSettings->isVisible())
        ui->w_profileSettings->show();
    if (!profile)
        return;
    ui->line_profileName->setText(profile->name());
    QSpinBox *rates[] = {ui->sb_xSpeed, ui->sb_ySpeed, ui->sb_zSpeed, ui->sb_aSpeed, ui->sb_bSpeed, ui->sb_cSpeed};
    QSpinBox *accelerations[] = {ui->sb_xAcceleretion, ui->sb_yAcceleretion, ui->sb_zAcceleretion,
                                 ui->sb_aAcceleretion, ui->sb_bAcceleretion, ui->sb_cAcceleretion};
    for (int axis = 0; axis < 6; ++axis) {
        rates[axis]->setValue(profile->maxRate(axis));
        accelerations[axis]->setValue(profile->acceleration(axis));
    }
    ui->dsb_junction->setValue(profile->junctionDeviation());
    ui->chb_ignoreRate->setChecked(profile->overrideFeedRate());
    // Called directly because setChecked() emits toggled only on a change; the feed row's
    // visibility would otherwise depend on the previous state.
    on_chb_ignoreRate_toggled(profile->overrideFeedRate());
    updateFeedRateLimit();
    // Cut to the limit just set: with X 3000 and Y 2000, a stored 2500 is shown as 2000, and that
    // is what a later apply stores.
    ui->sb_feedRate->setValue(profile->xyFeedRate());
}

void WorkProfileWidget::updateFeedRateLimit()
{
    // Lowering the maximum also pulls down a value above it, so the box follows at once when the X
    // or Y rate is reduced.
    ui->sb_feedRate->setMaximum(std::min(ui->sb_ySpeed->value(), ui->sb_xSpeed->value()));
}

// The override box and the working feed rate are missing from this list on purpose of use: they
// remain editable for the base profile, while its deletion is locked with the other fields.
void WorkProfileWidget::setEditEnabled(bool enabled)
{
    for (QWidget *field : std::initializer_list<QWidget *>{
             ui->line_profileName, ui->sb_xSpeed, ui->sb_ySpeed, ui->sb_zSpeed, ui->sb_aSpeed, ui->sb_bSpeed,
             ui->sb_cSpeed, ui->sb_xAcceleretion, ui->sb_yAcceleretion, ui->sb_zAcceleretion, ui->sb_aAcceleretion,
             ui->sb_bAcceleretion, ui->sb_cAcceleretion, ui->dsb_junction, ui->btn_deleteNode})
        field->setEnabled(enabled);
}

// Deletes the current profile only if the page is its parent and the manager does not list it. The
// deletion is deferred, so m_current still points to the object on return, and callers assign it
// anew straight away.
void WorkProfileWidget::dropUnstoredProfile()
{
    WorkProfileManager *profiles = profileManager();
    if (m_current && m_current->parent() == this && !(profiles && profiles->profiles().contains(m_current)))
        m_current->deleteLater();
}

void WorkProfileWidget::on_tw_profilesList_itemClicked(QTableWidgetItem *item)
{
    WorkProfile *profile = item ? profileOfRow(item->row()) : nullptr;
    if (profile != m_current)
        dropUnstoredProfile();
    m_current = profile;
    fillForm(profile);
    setEditEnabled(profile && profile->isUserProfile());
}

void WorkProfileWidget::on_btn_addNode_clicked()
{
    WorkProfileManager *profiles = profileManager();
    if (!profiles)
        return;
    dropUnstoredProfile();
    m_current = profiles->createProfileFromConfig();
    // Parenting it to the page has Qt delete it with the page if it is never applied, and marks it
    // for dropUnstoredProfile(). It gets no table row until it is stored.
    m_current->setParent(this);
    ui->w_profileSettings->show();
    fillForm(m_current);
    setEditEnabled(true);
}

void WorkProfileWidget::on_chb_ignoreRate_toggled(bool checked)
{
    ui->w_feedSpeed->setVisible(checked);
}

bool WorkProfileWidget::validateName()
{
    const QString typed = ui->line_profileName->text();
    // Only the test ignores white space; the name is compared and stored exactly as typed.
    if (typed.simplified().isEmpty()) {
        FileDialog::ask(this, QMessageBox::Information, tr("Incorrect name"), tr("A profile name cannot be empty"),
                        QMessageBox::Ok);
        return false;
    }
    // An unchanged name has to pass here, because the search by name below would find the stored
    // profile itself and refuse it.
    if (m_current && typed == m_current->name())
        return true;
    WorkProfileManager *profiles = profileManager();
    if (profiles && profiles->profileByName(typed)) {
        FileDialog::ask(this, QMessageBox::Information, tr("Already exists"),
                        tr("Profile \"%1\" already exists").arg(typed), QMessageBox::Ok);
        return false;
    }
    return true;
}

// Writes every field, the disabled ones too, so the locked values of the base profile go back as
// the form shows them. The name is expected to have passed validateName().
void WorkProfileWidget::formToProfile(WorkProfile *profile)
{
    profile->setName(ui->line_profileName->text());
    const QSpinBox *rates[] = {ui->sb_xSpeed, ui->sb_ySpeed, ui->sb_zSpeed, ui->sb_aSpeed, ui->sb_bSpeed, ui->sb_cSpeed};
    const QSpinBox *accelerations[] = {ui->sb_xAcceleretion, ui->sb_yAcceleretion, ui->sb_zAcceleretion,
                                       ui->sb_aAcceleretion, ui->sb_bAcceleretion, ui->sb_cAcceleretion};
    for (int axis = 0; axis < 6; ++axis) {
        profile->setMaxRate(axis, rates[axis]->value());
        profile->setAcceleration(axis, accelerations[axis]->value());
    }
    profile->setJunctionDeviation(ui->dsb_junction->value());
    profile->setOverrideFeedRate(ui->chb_ignoreRate->isChecked());
    profile->setXyFeedRate(ui->sb_feedRate->value());
}

bool WorkProfileWidget::applyChanges()
{
    WorkProfile *profile = m_current;
    WorkProfileManager *profiles = profileManager();
    // Nothing to store counts as success, so a caller that waits for true is not held up.
    if (!profile || !profiles)
        return true;
    if (!validateName())
        return false;
    formToProfile(profile);
    profiles->saveProfile(profile);
    // Stored and listed: the manager owns it from now on.
    if (profiles->profiles().contains(profile))
        profile->setParent(nullptr);
    return true;
}

void WorkProfileWidget::selectCurrentRow()
{
    ui->tw_profilesList->clearSelection();
    if (!m_current)
        return;
    for (int row = 0; row < ui->tw_profilesList->rowCount(); ++row) {
        const WorkProfile *profile = profileOfRow(row);
        // Compared by id, not by pointer, so the row is found even when the list holds another
        // object for the same profile. Selecting a row from code does not emit itemClicked, and
        // the form is left alone.
        if (profile && profile->id() == m_current->id()) {
            ui->tw_profilesList->selectRow(row);
            return;
        }
    }
}

void WorkProfileWidget::on_btn_apply_clicked()
{
    // The result is not needed: after a refused name the typed text stays in the form for
    // correction, and the table shows the stored profiles unchanged.
    applyChanges();
    setWorkProfileList();
    selectCurrentRow();
}

void WorkProfileWidget::on_btn_reset_clicked()
{
    fillForm(m_current);
}

void WorkProfileWidget::on_btn_deleteNode_clicked()
{
    WorkProfileManager *profiles = profileManager();
    if (!m_current || !profiles)
        return;
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Question, tr("Delete work profile"),
                        tr("Do you really want to detele work profile %1?").arg(m_current->name()),
                        QMessageBox::Yes | QMessageBox::No);
    // Closing the dialog without an answer counts as No.
    if (answer != QMessageBox::Yes)
        return;
    profiles->removeProfile(m_current);
    // The table is not refilled here directly; that follows from the manager's profilesLoaded
    // signal.
    profiles->loadProfiles();
    ui->w_profileSettings->hide();
}

void WorkProfileWidget::on_btn_deleteAllNode_clicked()
{
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Question, tr("Delete all work profiles"),
                        tr("Do you really want to detele all work profiles?"), QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        deleteAllProfiles();
}

void WorkProfileWidget::deleteAllProfiles()
{
    WorkProfileManager *profiles = profileManager();
    if (!profiles)
        return;
    // The base profile refuses removal and stays.
    for (int row = 0; row < ui->tw_profilesList->rowCount(); ++row) {
        // Matters on the first turn, when m_current may still be a profile added and never stored;
        // it has to go before m_current moves on to the row's profile.
        dropUnstoredProfile();
        m_current = profileOfRow(row);
        profiles->removeProfile(m_current);
    }
    ui->w_profileSettings->hide();
    // Reloaded only after the loop, since a refill of the table during it would shift the rows
    // under the counter.
    profiles->loadProfiles();
}
