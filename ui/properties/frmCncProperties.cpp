/*
 * Shows the controller's settings in a dialog, reads them from the board at each opening and sends
 * edits back. Values go from the controller's configuration into rows, fields and pages. On OK or
 * Apply the savers write into a clone; when its change scope ends, applyDifference turns the
 * difference into command lines for a ConfigApplyChain. m_baseline records what the pages write
 * unedited, so that keepUnedited can hold such values back. Ranges must be set before values are
 * loaded, and the baseline taken after both.
 */
#include "ui/properties/frmCncProperties.h"

#include "ui_frmCncProperties.h"

#include "controller/Axes.h"
#include "controller/AxisId.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/ControllerSession.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/DefaultConfig.h"
#include "core/MainProvider.h"
#include "core/Postable.h"
#include "nodes/WorkProfile.h"
#include "nodes/WorkProfileManager.h"
#include "settings/ui/WindowGeometryManager.h"
#include "ui/FileDialog.h"
#include "ui/properties/AxesCoordTable.h"
#include "ui/properties/AxesWidget.h"
#include "ui/properties/CncIOProperties.h"
#include "ui/properties/CncIpProperties.h"
#include "ui/properties/CncMiscProperties.h"
#include "ui/properties/CncPropPage.h"
#include "ui/properties/CncPwmProperties.h"
#include "ui/properties/ConfigManagement.h"
#include "ui/properties/EncoderPage.h"
#include "ui/properties/FeedRateCtrl.h"
#include "ui/properties/PasswordForm.h"
#include "ui/properties/PlasmaSettings.h"
#include "ui/properties/PropertyFields.h"
#include "ui/properties/PropertyValues.h"
#include "ui/properties/SecurityManager.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserInteractionBlocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHideEvent>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>

#include <algorithm>
#include <memory>

using controller::config::Config;
using controller::config::ConfigChangeScope;
using controller::config::ConfigKeys;
using namespace propfield;

namespace {

// The dialog that readConfig and the late warnings work on. The constructor and each showing set
// it, so the dialog shown last counts; a destructor clears it only if it still points to that
// dialog.
frmCncProperties *s_instance = nullptr;

const char scrollStyle[] =
    "QScrollBar:vertical {border: none; width: 8px; padding-top: 8px;}QScrollBar::handle:vertical {background: "
    "darkgray;}QScrollBar::add-line:vertical {border: none; background: none; height: 0px;}QScrollBar::sub-line:vertical "
    "{border: none; background: none; height: 0px;}QScrollBar:horizontal {border: none; height: 8px; padding-left: "
    "8px;}QScrollBar::handle:horizontal {background: darkgray;}QScrollBar::add-line:horizontal {border: none; "
    "background: none; width: 0px;}QScrollBar::sub-line:horizontal {border: none; background: none; width: 0px;}";

// The bits of HOMING_ENABLE ($22) the homing page edits, with their boxes' order.
constexpr int homingEnableBits[] = {0, 1, 2, 3, 5, 6};
// The bits of CONTROL_SIGNALS_INVERT ($14), with their boxes' order.
constexpr int controlSignalBits[] = {0, 1, 2, 3, 4};

// The bit of HOLD_ACTIONS_BITMAP ($63) that parks on a feed hold.
constexpr int parkOnHoldBit[] = {2};

} // namespace

frmCncProperties::frmCncProperties(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmCncProperties)
    , m_controller(MainProvider::instance() ? appController() : nullptr)
    , m_management(new ConfigManagement(this, this))
{
    // setupUi connects the on_... slots by name. From here on a load that changes the parking axis
    // also runs updateParkingRanges, and one that changes the parking check box enables or
    // disables its fields.
    ui->setupUi(this);
    // While this attribute is set, close() also deletes the dialog on a later turn of the event
    // loop. Callbacks that may come after that hold it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    s_instance = this;

    // The rows come before anything that loads or sets ranges, since those functions use the row
    // pointers without a test.
    buildRows();
    buildSavers();

    ui->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply)->setText(tr("Apply"));
    ui->buttonBoxApplyDefaults->button(QDialogButtonBox::RestoreDefaults)->setText(tr("Restore Defaults"));
    ui->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->scrollArea->setStyleSheet(QString::fromLatin1(scrollStyle));
    connect(ui->listWidgetMenu, &QListWidget::currentRowChanged, this, &frmCncProperties::showPage);
    // An empty variant in this role takes the check box away from a menu item.
    for (int row = 0; row < ui->listWidgetMenu->count(); ++row)
        ui->listWidgetMenu->item(row)->setData(Qt::CheckStateRole, QVariant());

    if (MainProvider::instance()) {
        if (WindowGeometryManager *geometry = WindowGeometryManager::instance())
            geometry->add(this);
    }
    setLocked(true);

    connect(ui->pwm, &CncPwmProperties::gotoEncoder, this, [this](int n) {
        ui->listWidgetMenu->setCurrentRow(EncodersPage);
        ui->encoders->selectEncoder(n);
    });
    connect(ui->checkBoxSetMachineOriginToZero, &QCheckBox::stateChanged, this, &frmCncProperties::showLimitSwitchCoord);
    // The plasma and feed rate pages share the board's ports.
    ui->feedRateCtrl->setOtherPages({ui->plasma});
    ui->plasma->setOtherPages({ui->feedRateCtrl});
    blockWheelOnInputs(this);

    Config *config = controllerConfig();
    if (config) {
        // The whole configuration is loaded, not just the difference, because some ranges depend
        // on other keys: a new maximum rate of an axis moves the limits of its homing rates.
        connect(config, &Config::changed, this, [this]() {
            if (Config *whole = controllerConfig())
                loadDialogPages(whole);
        });
    }
    attachPages();
    loadDialogPages(config);
    if (controller::CncInfo *info = cncInfo())
        connect(info, &controller::CncInfo::stateChanged, this, &frmCncProperties::onCncInfoStateChanged);
    ui->encoders->setEncodersCount(cncInfo() ? cncInfo()->encodersCount() : 0);
    updatePageRow(FeedRatePage);
    showLimitSwitchCoord(ui->checkBoxSetMachineOriginToZero->checkState());
    // Qt calls slots in the order they were connected. This connection must follow those that load
    // the pages, or the baseline would be taken from the old values in the widgets.
    watchBaseline();
    refreshBaseline();
}

frmCncProperties::~frmCncProperties()
{
    if (s_instance == this)
        s_instance = nullptr;
    // m_allRows holds each row once, and the lists per page share the same pointers, so only this
    // list is deleted.
    qDeleteAll(m_allRows);
    delete ui;
}

frmCncProperties *frmCncProperties::instance()
{
    return s_instance;
}

controller::CncInfo *frmCncProperties::cncInfo() const
{
    return m_controller ? m_controller->cncInfo() : nullptr;
}

Config *frmCncProperties::controllerConfig() const
{
    return m_controller ? m_controller->config() : nullptr;
}

// --- construction -----------------------------------------------------------

void frmCncProperties::buildRows()
{
    m_maxTravel = new AxesCoordTable<ConfigKeys::MAX_TRAVEL_VALUE_X>(ui->maxTravelLayout, 40);
    m_rotary = new AxesCbsLine<ConfigKeys::ROTARY_AXIS_BITMAP>(ui->rotaryLayout, 40);
    m_maxTravelRows = {m_maxTravel, m_rotary};

    m_invertStep = new AxesCbsLine<ConfigKeys::STEP_INVERT_MASK>(ui->invertStepLayout, 40);
    m_invertStepDir = new InvertStepDirCbs(ui->invertStepDirLayout, 40);
    m_travelResolution = new AxesCoordTable<ConfigKeys::AXIS_TRAVEL_RESOLUTION_X>(ui->travelResLayout, 40);
    m_travelResolution->setUnitFormat(QStringLiteral("step/%1"));
    m_travelResolution->setRange(1, 9999);
    m_maxRate = new AxesCoordTable<ConfigKeys::AXIS_MAX_RATE_X>(ui->maxRateLayout, 40);
    m_maxRate->setUnitFormat(QStringLiteral("%1/min"));
    m_maxRate->setDecimals(0);
    m_maxRate->setRange(0, 999999);
    m_acceleration = new AxesCoordTable<ConfigKeys::AXIS_ACCELERATION_X>(ui->accelLayout, 40);
    m_acceleration->setUnitFormat(QStringLiteral("%1/sec^2"));
    m_acceleration->setDecimals(0);
    m_acceleration->setRange(1, 9999);
    m_backlash = new AxesCoordTable<ConfigKeys::AXIS_BACKLASH_COMPENSATION_X>(ui->backlashLayout, 40);
    // A starting range. updateBacklashRanges sets it by axis once the travel is known;
    // updateHomingRanges does the same for the homing rows below.
    m_backlash->setRange(0, 9999);
    m_stepMotorsRows = {m_invertStep, m_invertStepDir, m_travelResolution, m_maxRate, m_acceleration, m_backlash};

    m_invertLimitPins = new AxesCbsLine<ConfigKeys::INVERT_LIMIT_PINS>(ui->invertLimitPinsLayout, 60);
    m_autosquaring = new AutosquaringCbs(ui->autosquaringLayout, 60, true);
    m_limitSwitchesRows = {m_invertLimitPins, m_autosquaring};

    m_homeSeek = new AxesCoordTable<ConfigKeys::HOMING_SEARCH_SEEK_RATE_X>(ui->homeSeekLayout, 60);
    m_homeSeek->setUnitFormat(QStringLiteral("%1/min"));
    m_homeSeek->setRange(0, 99999);
    m_homeFeed = new AxesCoordTable<ConfigKeys::HOMING_LOCATE_FEED_RATE_X>(ui->homeFeedLayout, 60);
    m_homeFeed->setUnitFormat(QStringLiteral("%1/min"));
    m_homeFeed->setRange(0, 99999);
    m_pullOff = new AxesCoordTable<ConfigKeys::HOMING_SWITCH_PULL_OFF_DISTANCE_X1>(ui->homePullOffLayout, 60);
    m_pullOff->setRange(0, 9999);
    // Built on m_pullOff instead of a layout of its own, so m_pullOff must exist first.
    m_pullOff2 = new HomePullOff2Tbl(m_pullOff);
    m_pullOff2->setRange(0, 9999);
    m_limitSwitchCoord = new AxesCoordTable<ConfigKeys::HOMING_LIMIT_SWITCH_COORD_X>(ui->homeLimitSwitchCoordLayout, 60);
    m_limitSwitchCoord->setRange(0, 99999);
    m_homingPasses = new HomingPasses(ui->homingPassesLayout);
    m_homingDirection = new AxesCbsLine<ConfigKeys::HOMING_DIRECTION_INVERT>(ui->homingDirectionLayout, 60);
    m_homingRows = {m_homingPasses, m_homingDirection, m_homeSeek, m_homeFeed, m_pullOff, m_pullOff2, m_limitSwitchCoord};

    ui->homeSearchLayout->addSpacerItem(new QSpacerItem(60, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_homeSearch = new AxesComboLine<ConfigKeys::HOMING_SEARCH_TYPE_X>(ui->homeSearchLayout, 60, homeSearchItems());

    m_allRows = m_maxTravelRows + m_stepMotorsRows + m_limitSwitchesRows + m_homingRows;
    // m_homeSearch is missing from m_homingRows because saveHomingPage saves it with save(), not
    // saveIfVisible(). It belongs here for loading, showing and deleting.
    m_allRows << m_homeSearch;
}

BaseAxesComboLine::Items frmCncProperties::homeSearchItems() const
{
    // The board's: "Z label" needs encoders.
    BaseAxesComboLine::Items items{{tr("Limit switch"), 0}};
    if (cncInfo() && cncInfo()->encodersCount() > 0)
        items << qMakePair(tr("Z label"), 2);
    return items;
}

void frmCncProperties::showPage(int row)
{
    // The list reports -1 when no item is current.
    if (row < 0)
        return;
    // Menu rows, stack pages and the page constants share one numbering. A page moved in the form
    // must move in the menu and the constants too.
    ui->stackedWidgetProperties->setCurrentIndex(row);
    ui->scrollArea->ensureVisible(0, 0, 0, 0);
}

void frmCncProperties::showLimitSwitchCoord(int state)
{
    ui->w_limitSwitchCoord->setVisible(state != Qt::Unchecked);
}

// attachPages, reloadPages and buildSavers all walk this list, so a CncPropPage added to the stack
// is attached, reloaded and saved without more code in them.
QList<CncPropPage *> frmCncProperties::propPages() const
{
    QList<CncPropPage *> pages;
    for (int i = 0; i < ui->stackedWidgetProperties->count(); ++i) {
        if (auto *page = qobject_cast<CncPropPage *>(ui->stackedWidgetProperties->widget(i)))
            pages << page;
    }
    return pages;
}

void frmCncProperties::attachPages()
{
    ui->ioSignalsWidget->attach(m_controller);
    ui->pwm->attach(m_controller);
    ui->feedRateCtrl->attach(m_controller);
    ui->plasma->attach(m_controller);
    for (CncPropPage *page : propPages())
        page->attach(m_controller);
}

void frmCncProperties::onCncInfoStateChanged()
{
    // Built before the board was known (the window builds it ahead), or
    // another board since: its items follow the board.
    m_homeSearch->setItems(homeSearchItems());
    ui->encoders->setEncodersCount(cncInfo() ? cncInfo()->encodersCount() : 0);
    updatePageRow(FeedRatePage);
    // The new tabs follow the configuration too: the note of what the pages
    // write unedited comes after them.
    watchBaseline();
    refreshBaseline();
}

void frmCncProperties::setParkingWidgetsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->comboBoxParkingAxis, ui->doubleSpinBoxPulloutInc,
                                                      ui->doubleSpinBoxPulloutRate, ui->doubleSpinBoxParkingFastRate,
                                                      ui->doubleSpinBoxParkingTarget, ui->checkBoxParkingOnHold})
        w->setEnabled(enabled);
}

void frmCncProperties::on_checkBoxParkingEnable_stateChanged(int state)
{
    setParkingWidgetsEnabled(state != Qt::Unchecked);
}

void frmCncProperties::on_comboBoxParkingAxis_currentIndexChanged(int index)
{
    updateParkingRanges(index);
}

// --- showing ------------------------------------------------------------------

void frmCncProperties::reopen()
{
    ui->listWidgetMenu->setCurrentRow(0);
    // As at the first opening: the same keys do the same at every opening,
    // wherever the one before left the focus.
    ui->listWidgetMenu->setFocus(Qt::OtherFocusReason);
}

void frmCncProperties::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A window minimised with its dialog is no closing.
    if (event->spontaneous())
        return;
    // The read under way, and the backup waiting for it, end with the
    // opening that asked for them.
    ++m_readSerial;
    disconnect(m_readWatch);
    m_management->endOpening();
}

void frmCncProperties::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog on screen is the one the reads and the messages are for.
    s_instance = this;
    controller::CncInfo *info = cncInfo();
    ui->widgetAutosquaring->setVisible(info && info->hasAutosquaring());
    ui->widgetCsIvnertDoor->setVisible(info && info->hasDoorInput());
    ui->widgetCsIvnertEStop->setVisible(info && info->hasEstop());
    ui->widgetIgnoreRotaryAxis->setVisible(info && info->hasAdditionalAxes());
    fillParkingAxes();
    fillControlChannels();
    ui->labelConfigRestoreSelectedFileName->clear();
    ui->labelGrblSelectedFileName->clear();
    m_management->startReread();
    setWidgetsEnabled(false);
    for (AxesWidget *row : qAsConst(m_allRows))
        row->showAxes(m_controller);
    updatePageRow(PlasmaPage);
    updatePageRow(EncodersPage);
    // Each showing locks again, so an unlock holds only until the next one.
    setLocked(true);
    // A page the board does not get is not left on screen.
    const int current = ui->listWidgetMenu->currentRow();
    if (current < 0 || ui->listWidgetMenu->item(current)->isHidden()) {
        for (int row = 0; row < ui->listWidgetMenu->count(); ++row) {
            if (!ui->listWidgetMenu->item(row)->isHidden()) {
                ui->listWidgetMenu->setCurrentRow(row);
                break;
            }
        }
    }
    // The combos were refilled and the rows fitted to the board above, so what the pages write
    // unedited may have changed since the last baseline.
    refreshBaseline();
    readConfig();
}

// Works on the dialog in s_instance, not on this. Without a session there is nothing to read, and
// that dialog is hidden.
void frmCncProperties::readConfig()
{
    frmCncProperties *dialog = instance();
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    controller::ControllerSession *session = c ? c->session() : nullptr;
    if (!session) {
        if (dialog)
            dialog->hide();
        return;
    }
    // Nobody would hear of the end.
    if (!dialog)
        return;
    // The end of the read is handled on a later turn, with a copy of what
    // was read: its message boxes must not run inside the read's own signal.
    // A read ends once: a later end of the same read is ignored.
    const int serial = ++dialog->m_readSerial;
    QPointer<frmCncProperties> target(dialog);
    // Both the controller's answer and the destruction of the session call this, and the first one
    // counts. If the read has serial 4, the first end raises m_readSerial to 5, so a second end
    // finds 4 and 5 different and returns. hideEvent raises the number too, which cancels the read
    // in the same way.
    const auto end = [target, serial](Config *config) {
        if (!target || target->m_readSerial != serial)
            return;
        ++target->m_readSerial;
        disconnect(target->m_readWatch);
        // Stays null when there is no configuration to hand on, as after the session's
        // destruction; onConfigRead passes that null to m_management.
        std::shared_ptr<Config> copy;
        if (config) {
            copy.reset(config->clone());
            // The shared pointer must be the sole owner: a QObject parent would delete the copy as
            // well.
            copy->setParent(nullptr);
        }
        postToObject(target.data(), [target, copy]() {
            if (target)
                target->onConfigRead(copy.get());
        });
    };
    // The read ends when the link does: the controller drops the read of a
    // session that ends, and the buttons would wait for it for good.
    disconnect(dialog->m_readWatch);
    dialog->m_readWatch = connect(session, &QObject::destroyed, dialog, [end]() { end(nullptr); });
    // Serial and connection are in place before the read starts, so an end that comes during this
    // very call is handled too.
    c->readConfig(end, dialog);
}

void frmCncProperties::onConfigRead(Config *config)
{
    qDebug() << "Config read is finished, mgmt state is" << mgmtState();
    m_management->onConfigRead(config);
}

// --- configuration management ---------------------------------------------

void frmCncProperties::message(QMessageBox::Icon icon, const QString &text)
{
    FileDialog::ask(this, icon, windowTitle(), text, QMessageBox::Ok);
}

void frmCncProperties::followChain()
{
    // Ranges, values, baseline, in this order. A spin box clamps what it is given: 300 loaded
    // while the old limit is still 200 would show as 200, and the baseline would record 200.
    updateDependentRanges();
    reloadPages();
    refreshBaseline();
}

void frmCncProperties::on_pushButtonConfigBackup_clicked()
{
    m_management->backup();
}

void frmCncProperties::on_pushButtonConfigBrowse_clicked()
{
    m_management->browseRestoreFile(ui->labelConfigRestoreSelectedFileName);
}

void frmCncProperties::on_pushButtonGrblBrowse_clicked()
{
    m_management->browseUploadFile(ui->labelGrblSelectedFileName);
}

void frmCncProperties::on_pushButtonConfigRestore_clicked()
{
    m_management->restore();
}

void frmCncProperties::on_pushButtonGrblUpload_clicked()
{
    m_management->upload();
}

void frmCncProperties::on_pushButtonConfigReset_clicked()
{
    m_management->reset(cncInfo());
}

void frmCncProperties::setWidgetsEnabled(bool enabled)
{
    m_widgetsEnabled = enabled;
    updateButtons();
    qDebug() << "Widgets enabled:" << enabled;
}

void frmCncProperties::updateButtons()
{
    // A second chain of setting writes must not start while one runs: the
    // board may lose bytes while it stores a setting.
    const bool free = m_widgetsEnabled && !m_chainRunning;
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->pushButtonConfigBackup, ui->pushButtonConfigReset, ui->pushButtonConfigRestore,
             ui->pushButtonGrblUpload, ui->buttonBoxOkCancel->button(QDialogButtonBox::Ok),
             ui->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply)})
        w->setEnabled(free);
    // Browsing only picks a file and Cancel only leaves, so these stay usable while a chain runs.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->pushButtonConfigBrowse, ui->pushButtonGrblBrowse,
                                                      ui->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)})
        w->setEnabled(m_widgetsEnabled);
    // The parking fields need both the dialog's state and their own check box, so enabling the
    // dialog does not open them while parking is off.
    setParkingWidgetsEnabled(m_widgetsEnabled && ui->checkBoxParkingEnable->isChecked());
    setCursor(free ? Qt::ArrowCursor : Qt::WaitCursor);
}

void frmCncProperties::setLocked(bool lock)
{
    SecurityManager *security = MainProvider::instance() ? appSecurityManager() : nullptr;
    // Records the outcome, not the request: without a stored password the dialog stays open to
    // edits. While this is true, OK acts as Cancel, and Apply and Restore Defaults do nothing.
    m_locked = lock && security && security->isPasswordSet();
    // Only the pages are disabled; the menu still works, so a locked dialog can be looked through.
    ui->stackedWidgetProperties->setEnabled(!m_locked);
    ui->btn_unlock->setVisible(m_locked);
}

void frmCncProperties::on_btn_unlock_clicked()
{
    QString typed;
    // A wrong password leaves the dialog locked and ends the attempt; the user has to press the
    // button again.
    if (PasswordForm::askFor(PasswordForm::UnlockMenu, this, &typed) && PasswordForm::confirm(this, typed))
        setLocked(false);
}

// --- pages by board -----------------------------------------------------------

bool frmCncProperties::boardHasPage(int row) const
{
    controller::CncInfo *info = cncInfo();
    const bool extension = info && info->isExtensionBoard();
    // Without board information extension is false, so the default pages show, such as the step
    // motors, while pages that need a feature, such as plasma, stay hidden.
    switch (row) {
    case IpPage:
        // Not tied to extension: an extension board with Ethernet gets this page as well.
        return info && info->hasEthernet();
    case FeedRatePage:
        return info && info->adcChannelsCount() > 0 && !extension;
    case EncodersPage:
        return info && info->encodersCount() > 0 && !extension;
    case PlasmaPage:
        return info && info->hasPlasma() && !extension;
    // An extension board has only these.
    case IoSignalsPage:
    case ControlChannelsPage:
    case ConfigMgmtPage:
        return true;
    default:
        return !extension;
    }
}

void frmCncProperties::updatePageRow(int row)
{
    if (QListWidgetItem *item = ui->listWidgetMenu->item(row))
        item->setHidden(!boardHasPage(row));
}

void frmCncProperties::updatePageRows()
{
    for (int row = 0; row < ui->listWidgetMenu->count(); ++row)
        updatePageRow(row);
}

void frmCncProperties::fillParkingAxes()
{
    // Three axes are assumed until the board is known.
    const int count = cncInfo() ? cncInfo()->axesCount() : 3;
    ui->comboBoxParkingAxis->clear();
    for (int axis = 0; axis < count; ++axis)
        ui->comboBoxParkingAxis->addItem(controller::axisIdName(controller::AxisId(axis)));
    // The first item added to an empty combo becomes current, so the stored axis has to be loaded
    // again. A stored 4 on a board with three axes leaves nothing selected, and saveIndex then
    // writes nothing.
    loadIndex(ui->comboBoxParkingAxis, controllerConfig(), ConfigKeys::PARKING_AXIS);
}

void frmCncProperties::fillControlChannels()
{
    controller::CncInfo *info = cncInfo();
    const bool ethernet = info && info->hasEthernet();
    ui->cboMainControlChannel->clear();
    ui->cboBackupControlChannel->clear();
    // The position in this list is the stored value, so Ethernet comes last: USB stays 0 and UART
    // 1 with or without it. A stored 2 without Ethernet selects no item and is not overwritten on
    // a save.
    QStringList channels{QStringLiteral("USB"), QStringLiteral("UART")};
    if (ethernet)
        channels << QStringLiteral("Ethernet");
    ui->w_backpChanel->setVisible(ethernet);
    ui->cboMainControlChannel->addItems(channels);
    ui->cboBackupControlChannel->addItems(channels);
    loadIndex(ui->cboMainControlChannel, controllerConfig(), ConfigKeys::MAIN_CONTROL_CHANNEL);
    loadIndex(ui->cboBackupControlChannel, controllerConfig(), ConfigKeys::BACKUP_CONTROL_CHANNEL);
}

// --- loading ------------------------------------------------------------------

void frmCncProperties::loadRowList(const QList<AxesWidget *> &rows, const Config *config)
{
    // Null stands for the controller's own configuration; restoreDefaults passes proposed values
    // here instead.
    if (!config)
        config = controllerConfig();
    for (AxesWidget *row : rows)
        row->load(config);
}

void frmCncProperties::loadDialogPages(const Config *config)
{
    if (!config)
        return;
    int parkingAxis = 0;
    // The axis is selected before the ranges are set, since updateParkingRanges takes the travel
    // and rate of the selected axis.
    if (propvalue::readInt(config, ConfigKeys::PARKING_AXIS, &parkingAxis))
        ui->comboBoxParkingAxis->setCurrentIndex(parkingAxis < ui->comboBoxParkingAxis->count() ? parkingAxis : -1);
    // The ranges first: the values loaded are clamped to them.
    updateBacklashRanges();
    updateParkingRanges(ui->comboBoxParkingAxis->currentIndex());
    updateHomingRanges();
    // Set before the load, which clamps: a stored 1.5 shows as 1.5 with the minimum 1.1, but as
    // 2.0 with the other.
    ui->spinBoxDoubleStepPulseTime->setMinimum(cncInfo() && cncInfo()->hasEthernet() ? 1.1 : 2.0);
    loadOwnFields(config);
    updatePageRows();
    showLimitSwitchCoord(ui->checkBoxSetMachineOriginToZero->checkState());
    // The OK button is enabled only when the dialog is and no chain runs, so a load during a read
    // does not open the parking fields.
    setParkingWidgetsEnabled(ui->checkBoxParkingEnable->isChecked()
                             && ui->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->isEnabled());
}

// The order must match homingEnableBits. For the value 41 (32 + 8 + 1) the boxes for homing,
// origin to zero and manual homing are checked, as bits 0, 3 and 5 are set. Bit 4 has no box, and
// saveBits keeps it.
QList<QCheckBox *> frmCncProperties::homingEnableBoxes() const
{
    return {ui->checkBoxHomingEnable,           ui->checkBoxEnableSingleAxisCmd,
            ui->checkBoxHomingOnStartupRequired, ui->checkBoxSetMachineOriginToZero,
            ui->checkBoxHomingAllowManual,       ui->checkBoxConnectAllSwithesToSingleInput};
}

// The order must match controlSignalBits, where the box's position equals its bit.
QList<QCheckBox *> frmCncProperties::controlSignalBoxes() const
{
    return {ui->checkBoxCsInvertReset, ui->checkBoxCsInvertFeedHold, ui->checkBoxCsInvertCycleStart,
            ui->checkBoxCsInvertDoor, ui->checkBoxCsInvertEStop};
}

void frmCncProperties::loadOwnFields(const Config *config)
{
    loadRowList(m_allRows, config);
    // Step motors.
    loadSpin(ui->spinBoxDoubleStepPulseTime, config, ConfigKeys::STEP_PULSE_TIME);
    loadSpin(ui->spinBoxDoubleJunctionDeviation, config, ConfigKeys::JUNCTION_DEVIATION);
    loadSpin(ui->spinBoxDoubleArcTolerance, config, ConfigKeys::ARC_TOLERANCE);
    // Homing.
    loadBits(homingEnableBoxes(), config, ConfigKeys::HOMING_ENABLE, homingEnableBits);
    // The last argument reads the key as an integer though the widget is a double spin box;
    // saveHomingPage casts back to int.
    loadSpin(ui->spinBoxDoubleHomingPasses, config, ConfigKeys::HOMING_PASSES, true);
    // Limit switches.
    loadBox(ui->checkBoxHardLimitsEnable, config, ConfigKeys::HARD_LIMITS_ENABLE);
    loadBox(ui->checkBoxSoftLimitsEnable, config, ConfigKeys::SOFT_LIMITS_ENABLE);
    loadBox(ui->checkBoxLimitJogCommands, config, ConfigKeys::LIMIT_JOG_COMMANDS);
    loadBox(ui->checkBoxIgnoreRotaryAxis, config, ConfigKeys::IGNORE_ROTARY_AXIS);
    // Z probe.
    loadBox(ui->checkBoxInvertProbePin, config, ConfigKeys::INVERT_PROBE_PIN);
    loadBox(ui->checkBoxProbingFeedOverride, config, ConfigKeys::PROBING_FEED_OVERRIDE);
    // Control signals.
    loadBits(controlSignalBoxes(), config, ConfigKeys::CONTROL_SIGNALS_INVERT, controlSignalBits);
    loadParkingFields(config);
    // Control channels.
    loadIndex(ui->cboMainControlChannel, config, ConfigKeys::MAIN_CONTROL_CHANNEL);
    loadIndex(ui->cboBackupControlChannel, config, ConfigKeys::BACKUP_CONTROL_CHANNEL);
    loadIndex(ui->cboUartDeviceType, config, ConfigKeys::UART_DEVICE_TYPE);
}

void frmCncProperties::loadParkingFields(const Config *config)
{
    loadBox(ui->checkBoxParkingEnable, config, ConfigKeys::PARKING_ENABLE);
    loadIndex(ui->comboBoxParkingAxis, config, ConfigKeys::PARKING_AXIS);
    loadSpin(ui->doubleSpinBoxPulloutInc, config, ConfigKeys::PULLOUT_INCREMENT);
    loadSpin(ui->doubleSpinBoxPulloutRate, config, ConfigKeys::PULLOUT_RATE);
    loadSpin(ui->doubleSpinBoxParkingFastRate, config, ConfigKeys::PARKING_FAST_RATE);
    loadSpin(ui->doubleSpinBoxParkingTarget, config, ConfigKeys::PARKING_TARGET);
    loadBits({ui->checkBoxParkingOnHold}, config, ConfigKeys::HOLD_ACTIONS_BITMAP, parkOnHoldBit);
}

// Loads the controller's configuration over the widgets, for Cancel and after a chain. It sets no
// ranges for the rows, so a caller whose limits may have changed runs updateDependentRanges first.
void frmCncProperties::reloadPages()
{
    Config *config = controllerConfig();
    if (!config)
        return;
    for (CncPropPage *page : propPages())
        page->reload(config);
    ui->ioSignalsWidget->load(config);
    ui->pwm->load(config);
    loadOwnFields(config);
}

void frmCncProperties::updateBacklashRanges()
{
    Config *config = controllerConfig();
    controller::Axes *axes = m_controller ? m_controller->axes() : nullptr;
    const int count = cncInfo() ? cncInfo()->axesCount() : 3;
    // Bounded by the fields as well, so a board that reports more axes than the row has fields
    // does not lead past the end.
    for (int n = 0; n < count && n < m_backlash->fields().size(); ++n) {
        controller::Axis *axis = axes ? axes->axis(n) : nullptr;
        double travel = 0.0;
        // A rotary axis gets 0 to 360 whatever its travel. Another axis gets 0 to its maximum
        // travel, and keeps its range when the configuration lacks that key.
        if (axis && axis->isRotary())
            m_backlash->fields().at(n)->setRange(0, 360);
        else if (propvalue::readDouble(config, ConfigKeys::MAX_TRAVEL_VALUE_X + n, &travel))
            m_backlash->fields().at(n)->setRange(0, travel);
    }
}

void frmCncProperties::updateHomingRanges()
{
    Config *config = controllerConfig();
    // Takes for granted that each homing row has at least six fields and that the keys of the axes
    // follow one another, X first.
    for (int n = 0; n < 6; ++n) {
        double rate = 0.0;
        if (propvalue::readDouble(config, ConfigKeys::AXIS_MAX_RATE_X + n, &rate)) {
            m_homeSeek->fields().at(n)->setRange(0, rate);
            m_homeFeed->fields().at(n)->setRange(0, rate);
        }
        double travel = 0.0;
        if (propvalue::readDouble(config, ConfigKeys::MAX_TRAVEL_VALUE_X + n, &travel)) {
            m_pullOff->fields().at(n)->setRange(0, travel);
            m_pullOff2->fields().at(n)->setRange(0, travel);
            // The switch may lie on either side of zero: a travel of 300 gives -300 to 300.
            m_limitSwitchCoord->fields().at(n)->setRange(-travel, travel);
        }
    }
}

void frmCncProperties::updateParkingRanges(int axis)
{
    Config *config = controllerConfig();
    double travel = 0.0;
    double rate = 0.0;
    // Without a selected axis travel and rate stay 0, which pins the fields to 0 or 0.001. For a
    // real axis both keys must be there, or the ranges stay as they are.
    if (axis >= 0 && axis <= 5) {
        if (!propvalue::readDouble(config, ConfigKeys::MAX_TRAVEL_VALUE_X + axis, &travel)
            || !propvalue::readDouble(config, ConfigKeys::AXIS_MAX_RATE_X + axis, &rate))
            return;
    }
    ui->doubleSpinBoxPulloutInc->setRange(0, travel);
    // The upper limit must not fall below the lower one: a rate of 0 gives 0.001 to 0.001.
    ui->doubleSpinBoxPulloutRate->setRange(0.001, std::max(0.001, rate));
    ui->doubleSpinBoxParkingFastRate->setRange(0.001, std::max(0.001, rate));
    ui->doubleSpinBoxParkingTarget->setRange(-travel, travel);
    // The new ranges may have clamped the fields, so the stored values are loaded again. A target
    // of 250, cut to 100 by an axis with that travel, returns when an axis with 300 is chosen.
    // Values typed into these four fields but not saved are replaced too.
    loadSpin(ui->doubleSpinBoxPulloutInc, config, ConfigKeys::PULLOUT_INCREMENT);
    loadSpin(ui->doubleSpinBoxPulloutRate, config, ConfigKeys::PULLOUT_RATE);
    loadSpin(ui->doubleSpinBoxParkingFastRate, config, ConfigKeys::PARKING_FAST_RATE);
    loadSpin(ui->doubleSpinBoxParkingTarget, config, ConfigKeys::PARKING_TARGET);
}

void frmCncProperties::updateDependentRanges()
{
    updateBacklashRanges();
    updateParkingRanges(ui->comboBoxParkingAxis->currentIndex());
    updateHomingRanges();
}

// --- saving -------------------------------------------------------------------

void frmCncProperties::saveRowList(const QList<AxesWidget *> &rows, Config *config)
{
    for (AxesWidget *row : rows)
        row->saveIfVisible(config);
}

void frmCncProperties::saveStepMotorsPage(Config *target)
{
    propvalue::writeDouble(target, ConfigKeys::STEP_PULSE_TIME, ui->spinBoxDoubleStepPulseTime->value());
    saveRowList(m_stepMotorsRows, target);
    propvalue::writeDouble(target, ConfigKeys::JUNCTION_DEVIATION, ui->spinBoxDoubleJunctionDeviation->value());
    propvalue::writeDouble(target, ConfigKeys::ARC_TOLERANCE, ui->spinBoxDoubleArcTolerance->value());
}

void frmCncProperties::saveHomingPage(Config *target)
{
    saveRowList(m_homingRows, target);
    m_homeSearch->save(target);
    propvalue::writeInt(target, ConfigKeys::HOMING_PASSES, int(ui->spinBoxDoubleHomingPasses->value()));
    saveBits(homingEnableBoxes(), target, ConfigKeys::HOMING_ENABLE, homingEnableBits);
}

void frmCncProperties::saveLimitSwitchesPage(Config *target)
{
    saveRowList(m_limitSwitchesRows, target);
    propvalue::writeBool(target, ConfigKeys::HARD_LIMITS_ENABLE, ui->checkBoxHardLimitsEnable->isChecked());
    propvalue::writeBool(target, ConfigKeys::SOFT_LIMITS_ENABLE, ui->checkBoxSoftLimitsEnable->isChecked());
    propvalue::writeBool(target, ConfigKeys::LIMIT_JOG_COMMANDS, ui->checkBoxLimitJogCommands->isChecked());
    // showEvent hides this box on a board without additional axes, and a box the user cannot see
    // must not write its key.
    if (cncInfo() && cncInfo()->hasAdditionalAxes())
        propvalue::writeBool(target, ConfigKeys::IGNORE_ROTARY_AXIS, ui->checkBoxIgnoreRotaryAxis->isChecked());
}

void frmCncProperties::saveZProbePage(Config *target)
{
    propvalue::writeBool(target, ConfigKeys::INVERT_PROBE_PIN, ui->checkBoxInvertProbePin->isChecked());
    propvalue::writeBool(target, ConfigKeys::PROBING_FEED_OVERRIDE, ui->checkBoxProbingFeedOverride->isChecked());
}

void frmCncProperties::saveControlSignalsPage(Config *target)
{
    saveBits(controlSignalBoxes(), target, ConfigKeys::CONTROL_SIGNALS_INVERT, controlSignalBits);
}

void frmCncProperties::saveParkingPage(Config *target)
{
    // Written before the reload below, because loadParkingFields sets this check box as well. With
    // parking off, this is the only key the page writes.
    propvalue::writeBool(target, ConfigKeys::PARKING_ENABLE, ui->checkBoxParkingEnable->isChecked());
    if (!ui->checkBoxParkingEnable->isChecked()) {
        loadParkingFields(controllerConfig());
        return;
    }
    // Reached only with parking on. saveIndex skips a combo without a selection, so the stored
    // axis survives a board with fewer axes.
    saveIndex(ui->comboBoxParkingAxis, target, ConfigKeys::PARKING_AXIS);
    propvalue::writeDouble(target, ConfigKeys::PULLOUT_INCREMENT, ui->doubleSpinBoxPulloutInc->value());
    propvalue::writeDouble(target, ConfigKeys::PULLOUT_RATE, ui->doubleSpinBoxPulloutRate->value());
    propvalue::writeDouble(target, ConfigKeys::PARKING_FAST_RATE, ui->doubleSpinBoxParkingFastRate->value());
    propvalue::writeDouble(target, ConfigKeys::PARKING_TARGET, ui->doubleSpinBoxParkingTarget->value());
    saveBits({ui->checkBoxParkingOnHold}, target, ConfigKeys::HOLD_ACTIONS_BITMAP, parkOnHoldBit);
}

void frmCncProperties::saveControlChannelsPage(Config *target)
{
    saveIndex(ui->cboMainControlChannel, target, ConfigKeys::MAIN_CONTROL_CHANNEL);
    saveIndex(ui->cboUartDeviceType, target, ConfigKeys::UART_DEVICE_TYPE);
    saveIndex(ui->cboBackupControlChannel, target, ConfigKeys::BACKUP_CONTROL_CHANNEL);
}

void frmCncProperties::buildSavers()
{
    // Wraps a save that cannot refuse into one that returns true, so all savers have the same
    // form. The text serves only the debug output of saveCurrentPage.
    const auto add = [this](int page, const char *current, std::function<void(Config *)> save) {
        m_savers.push_back({page, current, nullptr, [save](Config *t) {
                                save(t);
                                return true;
                            }});
    };
    for (CncPropPage *page : propPages()) {
        add(ui->stackedWidgetProperties->indexOf(page), "CncPropPage widget is current!",
            [page](Config *t) { page->save(t); });
        m_savers.back().logged = page;
    }
    // The lambdas capture this and read the row lists when they run, not when they are made.
    add(MaximumTravelPage, "Maximum travel widget is current!", [this](Config *t) { saveRowList(m_maxTravelRows, t); });
    add(StepMotorsPage, "Step motors widget is current!", [this](Config *t) { saveStepMotorsPage(t); });
    add(HomingPage, "Homing widget is current!", [this](Config *t) { saveHomingPage(t); });
    add(SpindlePage, "PWM widget is current!", [this](Config *t) { ui->pwm->save(t); });
    add(LimitSwitchesPage, "Limit switches widget is current!", [this](Config *t) { saveLimitSwitchesPage(t); });
    add(ZProbePage, "Z probe widget is current!", [this](Config *t) { saveZProbePage(t); });
    add(ControlSignalsPage, "Control signals widget is current!", [this](Config *t) { saveControlSignalsPage(t); });
    add(ParkingPage, "Parking widget is current!", [this](Config *t) { saveParkingPage(t); });
    add(ControlChannelsPage, "Control channels widget is current!",
        [this](Config *t) { saveControlChannelsPage(t); });
    add(IoSignalsPage, "IO signals widget is current!", [this](Config *t) { ui->ioSignalsWidget->save(t); });
    // The pages that check their values come last: a refusal on OK keeps
    // what the pages before it wrote.
    m_savers.push_back(
        {PlasmaPage, "Plasma widget is current!", nullptr, [this](Config *t) { return ui->plasma->save(t); }});
    m_savers.push_back({FeedRatePage, "Feed rate widget is current!", nullptr,
                        [this](Config *t) { return ui->feedRateCtrl->save(t); }});
    m_savers.push_back(
        {EncodersPage, "Encoders widget is current!", nullptr, [this](Config *t) { return ui->encoders->save(t); }});
}

bool frmCncProperties::saveAllPages(Config *target, SaveMode mode)
{
    // The save call stands left of && in the test below, so it runs in both modes. With the
    // operands swapped, Scratch mode would save nothing and the baseline would be a plain copy of
    // the configuration.
    for (const PageSaver &saver : qAsConst(m_savers)) {
        if (saver.page == ControlChannelsPage && ui->listWidgetMenu->item(ControlChannelsPage)->isHidden())
            continue;
        // A refusing page stops OK; the note of what the pages write unedited
        // takes every page.
        if (!saver.save(target) && mode == SaveMode::Ok)
            return false;
    }
    return true;
}

// The first saver with the index of the shown page does the work, and the CncPropPage ones stand
// first in the list. A page without a saver counts as saved.
bool frmCncProperties::saveCurrentPage(Config *target)
{
    const int current = ui->stackedWidgetProperties->currentIndex();
    for (const PageSaver &saver : qAsConst(m_savers)) {
        if (saver.page != current)
            continue;
        if (saver.logged)
            qDebug() << saver.current << saver.logged;
        else
            qDebug() << saver.current;
        return saver.save(target);
    }
    return true;
}

void frmCncProperties::restoreDefaults()
{
    // A temporary configuration that holds the proposed motion values. Loading from it changes
    // only the widgets; nothing is sent before OK or Apply.
    const Config proposed(false, nullptr, controller::config::proposedMotionValues());
    const int page = ui->stackedWidgetProperties->currentIndex();
    if (page == MaximumTravelPage) {
        loadRowList(m_maxTravelRows, &proposed);
    } else if (page == StepMotorsPage) {
        loadRowList(m_stepMotorsRows, &proposed);
        loadSpin(ui->spinBoxDoubleStepPulseTime, &proposed, ConfigKeys::STEP_PULSE_TIME);
        loadSpin(ui->spinBoxDoubleJunctionDeviation, &proposed, ConfigKeys::JUNCTION_DEVIATION);
        loadSpin(ui->spinBoxDoubleArcTolerance, &proposed, ConfigKeys::ARC_TOLERANCE);
    } else {
        // The other pages have no proposed values here, so their widgets stay as they are.
        return;
    }
    updateDependentRanges();
}

// --- applying -----------------------------------------------------------------

Config *frmCncProperties::makeWorkingConfig()
{
    Config *config = controllerConfig();
    // The pages write into a clone, so the controller's configuration keeps the board's values
    // until the board has been written. The reset also deletes the clone of the time before, and
    // its connection with it.
    m_workingConfig.reset(config ? config->clone() : new Config(false, nullptr));
    m_workingConfig->setParent(nullptr);
    // Connected before the callers write anything; the end of their change scope then leads to
    // applyDifference.
    connect(m_workingConfig.get(), &Config::changed, this, &frmCncProperties::applyDifference);
    return m_workingConfig.get();
}

void frmCncProperties::applyDifference(const Config::SPtr &difference)
{
    if (!difference)
        return;
    // Listeners get the difference before any line of it is sent.
    emit beforeApply(difference.data());
    QString error;
    const QStringList lines = difference->toCommands(&error);
    if (!error.isEmpty())
        qWarning() << "[config]"
                   << "Configuration not sent:" << error;
    sendCommandLines(lines);
}

bool frmCncProperties::sendCommandLines(const QStringList &lines)
{
    QStringList clean;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            clean << trimmed;
    }
    // Nothing to send is no error, so no message appears; followBoardWithoutChain finishes the
    // work for this case.
    if (clean.isEmpty())
        return false;
    // A copy, since the next OK or Apply replaces m_write while this chain's callback may still
    // need its own.
    const PropertiesWrite write = m_write;
    // The dialog may be closed and deleted while the chain runs. self is then null, and a warning
    // goes over the window that was the dialog's parent.
    QPointer<frmCncProperties> self(this);
    QPointer<QWidget> fallback = parentWidget();
    ConfigApplyChain *chain = ConfigApplyChain::start(
        m_controller, clean, m_commandInterval,
        [self, fallback, write](const ConfigApplyChain::Report &report, Config *read) {
            // Runs before the test of self, so the end of the chain is recorded even when the
            // dialog has gone.
            const QString failure = write.chainEnded(report, read, WorkProfileManager::instance());
            if (self)
                self->onApplyEnd();
            if (failure.isEmpty())
                return;
            // May be another dialog than self, one opened since; the warning goes over it only if
            // it is visible.
            frmCncProperties *dialog = instance();
            QWidget *parent = dialog && dialog->isVisible() ? dialog : fallback.data();
            qWarning() << "Settings not applied:" << report.text();
            showWarningMessage(parent, tr("Properties"), failure, QMessageBox::Ok);
        },
        m_replyTimeout);
    // Without a chain m_write is not told of a start and m_chainRunning stays false, so the
    // buttons remain usable.
    if (!chain) {
        message(QMessageBox::Critical, tr("The controller is not connected: nothing is sent."));
        return false;
    }
    m_write.chainStarted();
    // Holds the sending buttons and blocks a second OK or Apply until onApplyEnd clears it, which
    // happens after a failed chain too.
    m_chainRunning = true;
    updateButtons();
    return true;
}

void frmCncProperties::onApplyEnd()
{
    m_chainRunning = false;
    updateButtons();
}

bool frmCncProperties::validateChannels()
{
    // Checked whenever the board has Ethernet (and the backup channel with it),
    // whichever page is shown.
    controller::CncInfo *info = cncInfo();
    // Both OK and Apply come here before they make a working configuration, so a refusal leaves
    // nothing written.
    const QString refusal =
        PropertiesWrite::channelRefusal(info && info->hasEthernet(), ui->cboMainControlChannel->currentIndex(),
                                        ui->cboBackupControlChannel->currentIndex());
    if (refusal.isEmpty())
        return true;
    // Brings the two combos into view, since the refusal may come while another page is shown.
    ui->listWidgetMenu->setCurrentRow(ControlChannelsPage);
    FileDialog::ask(this, QMessageBox::Information, tr("Channels match"), refusal, QMessageBox::Ok);
    return false;
}

void frmCncProperties::watchBaseline()
{
    Config *config = controllerConfig();
    if (!config)
        return;
    // Connecting anew moves the refresh to the end of the signal's slots, behind pages that
    // connected since the last call. It also keeps the refresh from running twice for one change.
    disconnect(m_baselineConnection);
    m_baselineConnection = connect(config, &Config::changed, this, [this]() { refreshBaseline(); });
}

// Saves all pages into a throwaway clone and keeps the values. They can differ from the
// configuration: a pulse time of 1.5 under a minimum of 2.0 is written as 2.0. It must run only
// while the widgets show loaded values, because an edit present now would later pass for unedited.
void frmCncProperties::refreshBaseline()
{
    Config *config = controllerConfig();
    if (!config)
        return;
    std::unique_ptr<Config> scratch(config->clone());
    scratch->setParent(nullptr);
    {
        // Locals are destroyed in reverse order, so the change scope closes while the saves still
        // count as quiet. Both are gone before the values are read below.
        const propvalue::QuietSaves quiet;
        ConfigChangeScope scope(*scratch);
        saveAllPages(scratch.get(), SaveMode::Scratch);
    }
    m_baseline = scratch->values();
}

void frmCncProperties::keepUnedited(Config *working)
{
    Config *config = controllerConfig();
    if (!config)
        return;
    const controller::config::ConfigValues kept =
        controller::config::uneditedBoardValues(working->values(), config->values(), m_baseline);
    if (!kept.isEmpty())
        working->merge(Config(false, nullptr, kept), false);
}

void frmCncProperties::on_buttonBoxOkCancel_clicked(QAbstractButton *button)
{
    const QDialogButtonBox::StandardButton which = ui->buttonBoxOkCancel->standardButton(button);
    if (which == QDialogButtonBox::Ok && !m_locked) {
        // The button is disabled meanwhile; a click that comes all the same
        // does not start a second chain.
        if (m_chainRunning)
            return;
        qDebug() << "Ok button is pressed!";
        if (!validateChannels())
            return;
        Config *working = makeWorkingConfig();
        bool accepted = true;
        // Set before the block below: its end starts the chain, and sendCommandLines copies
        // m_write for the callback.
        m_write = PropertiesWrite(PropertiesWrite::Trigger::Ok, false);
        {
            // Joins the writes of all pages into one difference. Without it each write would be a
            // change of its own and would try to start a chain.
            ConfigChangeScope scope(*working);
            accepted = saveAllPages(working, SaveMode::Ok);
            keepUnedited(working);
        }
        // Stands after the block, when it is settled whether a chain has started.
        followBoardWithoutChain();
        // After a refusal the dialog stays open for a correction, though the pages saved before it
        // have been sent.
        if (accepted)
            close();
        return;
    }
    // Cancel, and OK while the pages are locked: nothing is applied.
    qDebug() << "Cancel button is pressed!";
    // Puts the stored values back into the widgets, so the edits do not show again if the same
    // dialog is reopened.
    reloadPages();
    close();
}

void frmCncProperties::on_buttonBoxApplyDefaults_clicked(QAbstractButton *button)
{
    const QDialogButtonBox::StandardButton which = ui->buttonBoxApplyDefaults->standardButton(button);
    if (which == QDialogButtonBox::RestoreDefaults) {
        if (!m_locked)
            restoreDefaults();
        return;
    }
    if (which != QDialogButtonBox::Apply || m_locked || m_chainRunning)
        return;
    if (!validateChannels())
        return;
    Config *working = makeWorkingConfig();
    // The second argument tells whether the step motors page is the one applied. As with OK,
    // m_write must be ready before the scope ends.
    m_write = PropertiesWrite(PropertiesWrite::Trigger::Apply,
                              ui->stackedWidgetProperties->currentIndex() == StepMotorsPage);
    {
        ConfigChangeScope scope(*working);
        qDebug() << "Apply button is pressed!";
        // The result is not needed, as Apply leaves the dialog open either way.
        saveCurrentPage(working);
        keepUnedited(working);
    }
    followBoardWithoutChain();
}

// Runs after each OK and Apply that saved, with or without a chain; m_write has heard through
// chainStarted() if one began.
void frmCncProperties::followBoardWithoutChain()
{
    // Nothing was sent: the base profile takes what the board reported last.
    m_write.pagesSaved(WorkProfileManager::instance());
}
