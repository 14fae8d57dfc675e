#include "ui/properties/frmCncProperties.h"

#include "ui_frmCncProperties.h"

#include "controller/Axes.h"
#include "controller/AxisId.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/ControllerSession.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/DefaultConfig.h"
#include "controller/config/SettingLine.h"
#include "core/MainProvider.h"
#include "core/Postable.h"
#include "nodes/WorkProfile.h"
#include "nodes/WorkProfileManager.h"
#include "settings/MainSettings.h"
#include "settings/ui/WindowGeometryManager.h"
#include "ui/FileDialog.h"
#include "ui/properties/AxesCoordTable.h"
#include "ui/properties/AxesWidget.h"
#include "ui/properties/CncIOProperties.h"
#include "ui/properties/CncIpProperties.h"
#include "ui/properties/CncMiscProperties.h"
#include "ui/properties/CncPropPage.h"
#include "ui/properties/CncPwmProperties.h"
#include "ui/properties/EncoderPage.h"
#include "ui/properties/FeedRateCtrl.h"
#include "ui/properties/PasswordForm.h"
#include "ui/properties/PlasmaSettings.h"
#include "ui/properties/PropertyValues.h"
#include "ui/properties/SecurityManager.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserInteractionBlocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDebug>
#include <QHideEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <memory>

using controller::config::Config;
using controller::config::ConfigChangeScope;
using controller::config::ConfigKeys;

namespace {

frmCncProperties *s_instance = nullptr;

const char scrollStyle[] =
    "QScrollBar:vertical {border: none; width: 8px; padding-top: 8px;}QScrollBar::handle:vertical {background: "
    "darkgray;}QScrollBar::add-line:vertical {border: none; background: none; height: 0px;}QScrollBar::sub-line:vertical "
    "{border: none; background: none; height: 0px;}QScrollBar:horizontal {border: none; height: 8px; padding-left: "
    "8px;}QScrollBar::handle:horizontal {background: darkgray;}QScrollBar::add-line:horizontal {border: none; "
    "background: none; width: 0px;}QScrollBar::sub-line:horizontal {border: none; background: none; width: 0px;}";

// The bits of HOMING_ENABLE ($22) the homing page edits, with their boxes' order.
constexpr int homingEnableBits[] = {0, 1, 2, 3, 5, 6};

void loadBox(QCheckBox *box, const Config *config, int key)
{
    int value = 0;
    if (propvalue::readInt(config, key, &value))
        box->setChecked(value != 0);
}

void loadBit(QCheckBox *box, const Config *config, int key, int bit)
{
    int value = 0;
    if (propvalue::readInt(config, key, &value))
        box->setChecked((value >> bit) & 1);
}

void loadSpin(QDoubleSpinBox *box, const Config *config, int key, bool integer = false)
{
    if (integer) {
        int value = 0;
        if (propvalue::readInt(config, key, &value))
            box->setValue(value);
        return;
    }
    double value = 0.0;
    if (propvalue::readDouble(config, key, &value))
        box->setValue(value);
}

void loadIndex(QComboBox *combo, const Config *config, int key)
{
    int value = 0;
    if (propvalue::readInt(config, key, &value))
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

// A combo without a current item writes nothing: -1 would replace the setting.
void saveIndex(QComboBox *combo, Config *target, int key)
{
    if (combo->currentIndex() >= 0)
        propvalue::writeInt(target, key, combo->currentIndex());
}

// Sets the bits of the list from the boxes and writes the key back, keeping
// the other bits; a target without the key is left alone.
void saveBits(Config *target, int key, const QList<QPair<int, bool>> &bits)
{
    int value = 0;
    if (!propvalue::readInt(target, key, &value)) {
        qWarning() << "[config]"
                   << "Setting not written, the configuration lacks it:" << key;
        return;
    }
    for (const auto &bit : bits) {
        if (bit.second)
            value |= 1 << bit.first;
        else
            value &= ~(1 << bit.first);
    }
    propvalue::writeInt(target, key, value);
}

} // namespace

frmCncProperties::frmCncProperties(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmCncProperties)
    , m_controller(MainProvider::instance() ? appController() : nullptr)
    , m_protectionTimer(new QTimer(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    s_instance = this;

    buildRows();

    ui->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply)->setText(tr("Apply"));
    ui->buttonBoxApplyDefaults->button(QDialogButtonBox::RestoreDefaults)->setText(tr("Restore Defaults"));
    ui->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->scrollArea->setStyleSheet(QString::fromLatin1(scrollStyle));
    connect(ui->listWidgetMenu, &QListWidget::currentRowChanged, this, &frmCncProperties::showPage);
    for (int row = 0; row < ui->listWidgetMenu->count(); ++row)
        ui->listWidgetMenu->item(row)->setData(Qt::CheckStateRole, QVariant());

    connect(m_protectionTimer, &QTimer::timeout, this, &frmCncProperties::onProtectionTimeout);
    m_protectionTimer->setSingleShot(true);
    m_protectionTimer->stop();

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
    linkPortPages();
    setMaxRateRange();
    blockWheelOnInputs(this);

    Config *config = controllerConfig();
    if (config) {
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
    hideFeedRatePage();
    showLimitSwitchCoord(ui->checkBoxSetMachineOriginToZero->checkState());
    watchBaseline();
    refreshBaseline();
}

frmCncProperties::~frmCncProperties()
{
    if (s_instance == this)
        s_instance = nullptr;
    qDeleteAll(m_allRows);
    delete ui;
}

frmCncProperties *frmCncProperties::instance()
{
    return s_instance;
}

controller::CncDataProvider *frmCncProperties::provider() const
{
    return m_controller;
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
    m_acceleration = new AxesCoordTable<ConfigKeys::AXIS_ACCELERATION_X>(ui->accelLayout, 40);
    m_acceleration->setUnitFormat(QStringLiteral("%1/sec^2"));
    m_acceleration->setDecimals(0);
    m_acceleration->setRange(1, 9999);
    m_backlash = new AxesCoordTable<ConfigKeys::AXIS_BACKLASH_COMPENSATION_X>(ui->backlashLayout, 40);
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
    m_pullOff2 = new HomePullOff2Tbl(m_pullOff);
    m_pullOff2->setRange(0, 9999);
    m_limitSwitchCoord = new AxesCoordTable<ConfigKeys::HOMING_LIMIT_SWITCH_COORD_X>(ui->homeLimitSwitchCoordLayout, 60);
    m_limitSwitchCoord->setRange(0, 99999);
    m_homingPasses = new HomingPasses(ui->homingPassesLayout);
    m_homingDirection = new AxesCbsLine<ConfigKeys::HOMING_DIRECTION_INVERT>(ui->homingDirectionLayout, 60);
    m_homingRows = {m_homingPasses, m_homingDirection, m_homeSeek, m_homeFeed, m_pullOff, m_pullOff2, m_limitSwitchCoord};

    // The items are the board's when the dialog is built: "Z label" needs encoders.
    BaseAxesComboLine::Items items{{tr("Limit switch"), 0}};
    if (cncInfo() && cncInfo()->encodersCount() > 0)
        items << qMakePair(tr("Z label"), 2);
    ui->homeSearchLayout->addSpacerItem(new QSpacerItem(60, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_homeSearch = new AxesComboLine<ConfigKeys::HOMING_SEARCH_TYPE_X>(ui->homeSearchLayout, 60, items);

    m_allRows = m_maxTravelRows + m_stepMotorsRows + m_limitSwitchesRows + m_homingRows;
    m_allRows << m_homeSearch;
}

void frmCncProperties::showPage(int row)
{
    if (row < 0)
        return;
    ui->stackedWidgetProperties->setCurrentIndex(row);
    ui->scrollArea->ensureVisible(0, 0, 0, 0);
}

void frmCncProperties::showLimitSwitchCoord(int state)
{
    ui->w_limitSwitchCoord->setVisible(state != Qt::Unchecked);
}

void frmCncProperties::linkPortPages()
{
    ui->feedRateCtrl->setOtherPages({ui->plasma});
    ui->plasma->setOtherPages({ui->feedRateCtrl});
}

void frmCncProperties::setMaxRateRange()
{
    m_maxRate->setRange(0, 999999);
}

void frmCncProperties::attachPages()
{
    controller::CncDataProvider *data = provider();
    ui->ioSignalsWidget->attach(data);
    ui->pwm->attach(data);
    ui->feedRateCtrl->attach(data);
    ui->plasma->attach(data);
    for (int i = 0; i < ui->stackedWidgetProperties->count(); ++i) {
        if (auto *page = qobject_cast<CncPropPage *>(ui->stackedWidgetProperties->widget(i)))
            page->attach(data);
    }
}

void frmCncProperties::onCncInfoStateChanged()
{
    ui->encoders->setEncodersCount(cncInfo() ? cncInfo()->encodersCount() : 0);
    hideFeedRatePage();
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
}

void frmCncProperties::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A window minimised with its dialog is no closing.
    if (event->spontaneous())
        return;
    ++m_opening;
    // The read under way, and the backup waiting for it, end with the
    // opening that asked for them.
    ++m_readSerial;
    disconnect(m_readWatch);
    m_protectionTimer->stop();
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
    ui->w_backpChanel->setVisible(info && info->hasEthernet());
    ui->labelConfigRestoreSelectedFileName->clear();
    ui->labelGrblSelectedFileName->clear();
    m_restoreFileName.clear();
    m_grblFileName.clear();
    m_mgmtState = Reread;
    setWidgetsEnabled(false);
    for (AxesWidget *row : qAsConst(m_allRows))
        row->showAxes(provider());
    hidePlasmaPage();
    hideEncodersPage();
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
    refreshBaseline();
    readConfig();
}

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
    const auto end = [target, serial](Config *config) {
        if (!target || target->m_readSerial != serial)
            return;
        ++target->m_readSerial;
        disconnect(target->m_readWatch);
        std::shared_ptr<Config> copy;
        if (config) {
            copy.reset(config->clone());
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
    c->readConfig(end, dialog);
}

void frmCncProperties::onConfigRead(Config *config)
{
    qDebug() << "Config read is finished, mgmt state is" << m_mgmtState;
    switch (m_mgmtState) {
    case Reread:
        setWidgetsEnabled(true);
        updateDependentRanges();
        m_mgmtState = Idle;
        break;
    case Backup: {
        m_protectionTimer->stop();
        // Every key the board reported, its value exactly as reported, in
        // ascending key order.
        QStringList lines;
        if (config) {
            for (auto it = config->values().constBegin(); it != config->values().constEnd(); ++it)
                lines << controller::config::settingLine(it.key(), it.value());
        }
        if (lines.isEmpty()) {
            qDebug() << "Command queue is empty!";
            message(QMessageBox::Critical, tr("Configuration read error. Backup cannot be prepared. Please repeat later."));
        } else if (writeBackupFile(lines)) {
            message(QMessageBox::Information, tr("Configuration is saved to:\n") + m_backupFileName);
        } else {
            qDebug() << "Cannot open file for writing" << m_backupFileName;
            message(QMessageBox::Critical, tr("Can't open file:\n") + m_backupFileName);
        }
        setWidgetsEnabled(true);
        updateDependentRanges();
        m_mgmtState = Idle;
        break;
    }
    default:
        break;
    }
}

// --- configuration management ---------------------------------------------

namespace {

// The folder of a path: the text before its last "/" or "\\" (the whole path
// when it has neither).
QString folderOf(const QString &path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? path : path.left(slash);
}

void rememberFolder(SettingsAttribute<QString> &attribute, const QString &path)
{
    const QString folder = folderOf(path);
    if (folder != attribute.value())
        attribute.setValue(folder);
}

QString chosenFileLabel(const QString &path)
{
    return QStringLiteral("<html><head/><body><p><span style='color:#008000;'>%1</span></p></body></html>")
        .arg(path.toHtmlEscaped());
}

} // namespace

void frmCncProperties::message(QMessageBox::Icon icon, const QString &text)
{
    FileDialog::ask(this, icon, windowTitle(), text, QMessageBox::Ok);
}

void frmCncProperties::on_pushButtonConfigBackup_clicked()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    const QString folder = settings ? settings->lastFolderCreateBackup.value() : QString();
    qDebug() << "Backup CNC settings to folder" << folder;
    const QString proposed = folder.isEmpty() ? QStringLiteral("cnc_backup.bkp")
                                              : folder + QStringLiteral("/cnc_backup.bkp");
    const QString path =
        FileDialog::getSaveFileName(this, tr("Save as"), proposed, tr("Backup (*.bkp);;All files (*.*)"));
    if (path.isEmpty())
        return;
    m_backupFileName = path;
    qDebug() << "Selected file: " << path;
    if (settings)
        rememberFolder(settings->lastFolderCreateBackup, path);
    if (!m_controller || !m_controller->session()) {
        message(QMessageBox::Critical, tr("The controller is not connected. Backup cannot be prepared."));
        return;
    }
    setWidgetsEnabled(false);
    readConfig();
    m_mgmtState = Backup;
    m_protectionTimer->start(m_protectionTime);
    qDebug() << "Wait till configuration reading is finished...";
}

bool frmCncProperties::writeBackupFile(const QStringList &lines)
{
    qDebug() << "Save config to file" << m_backupFileName;
    QByteArray data;
    for (const QString &line : lines)
        data += line.toLocal8Bit() + "\r\n";
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    qDebug() << "Data size is" << data.size() << " MD5 is" << digest;
    // A file that is there is replaced only by a complete new one.
    QSaveFile file(m_backupFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(digest + "\r\n");
    file.write(data);
    return file.commit();
}

void frmCncProperties::on_pushButtonConfigBrowse_clicked()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    const QString folder = settings ? settings->lastFolderRestoreBackup.value() : QString();
    qDebug() << "Browse file to restore settings from folder" << folder;
    const QString path = FileDialog::getOpenFileName(this, tr("Open"), folder, tr("Backup (*.bkp);;All files (*.*)"));
    if (path.isEmpty())
        return;
    m_restoreFileName = path;
    qDebug() << "Selected file: " << path;
    if (settings)
        rememberFolder(settings->lastFolderRestoreBackup, path);
    ui->labelConfigRestoreSelectedFileName->setText(chosenFileLabel(path));
}

void frmCncProperties::on_pushButtonGrblBrowse_clicked()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    const QString folder = settings ? settings->lastFolderGrbl.value() : QString();
    qDebug() << "Browse GRBL file in folder" << folder;
    const QString path =
        FileDialog::getOpenFileName(this, tr("Open"), folder, tr("GRBL settings files (*.txt);;All files (*.*)"));
    if (path.isEmpty())
        return;
    m_grblFileName = path;
    qDebug() << "Selected file: " << path;
    if (settings)
        rememberFolder(settings->lastFolderGrbl, path);
    ui->labelGrblSelectedFileName->setText(chosenFileLabel(path));
}

bool frmCncProperties::settingLines(const QStringList &lines, int firstLine, QStringList *settings)
{
    // Only settings go to the board: a command line in a file ("$H", "G0X10",
    // "!") would move or stop the machine.
    QStringList refused;
    settings->clear();
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const auto setting = controller::config::parseSettingLine(line);
        if (!setting || setting->key < 0 || !controller::config::valueError(setting->key, setting->value).isEmpty()) {
            refused << QString::number(firstLine + i);
            continue;
        }
        *settings << line;
    }
    if (refused.isEmpty())
        return true;
    settings->clear();
    message(QMessageBox::Critical, tr("The file holds lines that are not settings (lines %1): nothing is sent.")
                                       .arg(refused.join(QStringLiteral(", "))));
    return false;
}

void frmCncProperties::on_pushButtonConfigRestore_clicked()
{
    if (m_restoreFileName.isEmpty()) {
        message(QMessageBox::Warning, tr("Please select file to restore from."));
        return;
    }
    QFile file(m_restoreFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        message(QMessageBox::Critical, tr("Can't open file:\n") + m_restoreFileName);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The digest line ends at the first LF; a CR before it is not part of it.
    const int end = bytes.indexOf('\n');
    QByteArray digestLine = end < 0 ? bytes : bytes.left(end);
    if (digestLine.endsWith('\r'))
        digestLine.chop(1);
    const QByteArray data = end < 0 ? QByteArray() : bytes.mid(end + 1);
    const QByteArray computed = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    qDebug() << "MD5 in file is" << digestLine;
    qDebug() << "Calculated MD5 is" << computed;
    if (digestLine != computed) {
        qDebug() << "MD5 is invalid!";
        message(QMessageBox::Critical,
                tr("Wrong format or damaged backup file provided, configuration cannot be restored."));
        return;
    }
    QStringList lines;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << QString::fromLocal8Bit(line);
    }
    // The part after the last line end is no line.
    if (!lines.isEmpty() && lines.last().isEmpty() && data.endsWith('\n'))
        lines.removeLast();
    if (data.isEmpty())
        lines.clear();
    if (lines.isEmpty()) {
        qDebug() << "File is empty!";
        message(QMessageBox::Critical, tr("Backup file is empty. Please select another file."));
        return;
    }
    QStringList settings;
    if (!settingLines(lines, 2, &settings))
        return;
    startManagement(settings, Restore);
}

void frmCncProperties::on_pushButtonGrblUpload_clicked()
{
    if (m_grblFileName.isEmpty()) {
        message(QMessageBox::Warning, tr("Please select file with GRBL settings."));
        return;
    }
    QFile file(m_grblFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        message(QMessageBox::Critical, tr("Can't open file:\n") + m_grblFileName);
        return;
    }
    QStringList lines;
    while (!file.atEnd())
        lines << QString::fromLocal8Bit(file.readLine());
    file.close();
    QStringList settings;
    if (!settingLines(lines, 1, &settings))
        return;
    startManagement(settings, GrblUpload);
}

void frmCncProperties::on_pushButtonConfigReset_clicked()
{
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Question, tr("Reset to defaults"),
                        tr("You are going to reset configuration to factory settings, continue?"),
                        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    controller::CncInfo *info = cncInfo();
    if (!info)
        return;
    const std::unique_ptr<Config> defaults(controller::config::newResetConfig(*info, nullptr));
    qDebug() << "Reset CNC settings!";
    startManagement(defaults->toCommands(), FactoryReset);
}

void frmCncProperties::startManagement(const QStringList &lines, int state)
{
    QStringList clean;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            clean << line.trimmed();
    }
    if (clean.isEmpty()) {
        message(QMessageBox::Critical, tr("The file holds no settings: nothing is sent."));
        return;
    }
    if (m_chainRunning)
        return;
    setWidgetsEnabled(false);
    m_mgmtState = state;
    QPointer<frmCncProperties> self(this);
    const int opening = m_opening;
    ConfigApplyChain *chain = ConfigApplyChain::start(
        m_controller, clean, m_commandInterval,
        [self, state, opening](const ConfigApplyChain::Report &report, Config *read) {
            // After a restore or a reset the base profile takes the board's
            // values, also when the dialog was closed meanwhile.
            if (state == Restore || state == FactoryReset)
                updateBaseWorkProfile(report, read);
            // A dialog closed meanwhile: the settings went all the same, nobody to tell.
            if (self && self->m_opening == opening)
                self->onManagementEnd(report);
        },
        m_replyTimeout);
    if (!chain) {
        message(QMessageBox::Critical, tr("The controller is not connected: nothing is sent."));
        endManagement();
    }
}

void frmCncProperties::onManagementEnd(const ConfigApplyChain::Report &report)
{
    qDebug() << "Config read is finished, mgmt state is" << m_mgmtState;
    const int state = m_mgmtState;
    QString text;
    if (report.isClean()) {
        if (state == Restore)
            text = tr("Configuration is restored from:\n") + m_restoreFileName;
        else if (state == FactoryReset)
            text = tr("Configuration is reset to defaults.");
        else
            text = tr("GRBL settings are restored from:\n") + m_grblFileName;
        message(QMessageBox::Information, text);
    } else {
        if (state == Restore)
            text = tr("The configuration was not restored completely from:\n") + m_restoreFileName;
        else if (state == FactoryReset)
            text = tr("The configuration was not reset to defaults completely.");
        else
            text = tr("GRBL settings were not restored completely from:\n") + m_grblFileName;
        message(QMessageBox::Critical, text + QStringLiteral("\n\n") + report.text());
    }
    endManagement();
}

void frmCncProperties::endManagement()
{
    setWidgetsEnabled(true);
    updateDependentRanges();
    reloadPages();
    m_mgmtState = Idle;
    refreshBaseline();
}

void frmCncProperties::onProtectionTimeout()
{
    qDebug() << "Error protection timer expired while being in state" << m_mgmtState;
    if (m_mgmtState != Backup)
        return;
    message(QMessageBox::Critical, tr("Backup configuration error. Please repeat the operation."));
    m_mgmtState = Reread;
    onConfigRead(nullptr);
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
    for (QWidget *w : std::initializer_list<QWidget *>{ui->pushButtonConfigBrowse, ui->pushButtonGrblBrowse,
                                                      ui->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)})
        w->setEnabled(m_widgetsEnabled);
    setParkingWidgetsEnabled(m_widgetsEnabled && ui->checkBoxParkingEnable->isChecked());
    setCursor(free ? Qt::ArrowCursor : Qt::WaitCursor);
}

void frmCncProperties::setLocked(bool lock)
{
    SecurityManager *security = MainProvider::instance() ? appSecurityManager() : nullptr;
    m_locked = lock && security && security->isPasswordSet();
    ui->stackedWidgetProperties->setEnabled(!m_locked);
    ui->btn_unlock->setVisible(m_locked);
}

void frmCncProperties::on_btn_unlock_clicked()
{
    QPointer<frmCncProperties> self(this);
    QPointer<PasswordForm> form = new PasswordForm(PasswordForm::UnlockMenu, this);
    const bool accepted = form->ask() == QDialog::Accepted;
    if (!self || !form)
        return;
    const QString typed = form->password();
    delete form;
    if (!accepted)
        return;
    SecurityManager *security = MainProvider::instance() ? appSecurityManager() : nullptr;
    if (security && security->checkPassword(typed)) {
        setLocked(false);
        return;
    }
    FileDialog::ask(this, QMessageBox::Critical, tr("Incorrect password"), tr("The current password is incorrect"),
                    QMessageBox::Ok);
}

// --- pages by board -----------------------------------------------------------

void frmCncProperties::setRowHidden(int row, bool hidden)
{
    if (QListWidgetItem *item = ui->listWidgetMenu->item(row))
        item->setHidden(hidden);
}

void frmCncProperties::updatePageRows()
{
    controller::CncInfo *info = cncInfo();
    const bool extension = info && info->isExtensionBoard();
    for (int row = 0; row < ui->listWidgetMenu->count(); ++row) {
        if (row != IoSignalsPage && row != ControlChannelsPage && row != ConfigMgmtPage)
            setRowHidden(row, extension);
    }
    hideFeedRatePage();
    hideEncodersPage();
    hidePlasmaPage();
    hideIpPage();
}

void frmCncProperties::hideFeedRatePage()
{
    controller::CncInfo *info = cncInfo();
    setRowHidden(FeedRatePage, !(info && info->adcChannelsCount() > 0 && !info->isExtensionBoard()));
}

void frmCncProperties::hideEncodersPage()
{
    controller::CncInfo *info = cncInfo();
    setRowHidden(EncodersPage, !(info && info->encodersCount() > 0 && !info->isExtensionBoard()));
}

void frmCncProperties::hidePlasmaPage()
{
    controller::CncInfo *info = cncInfo();
    setRowHidden(PlasmaPage, !(info && info->hasPlasma() && !info->isExtensionBoard()));
}

void frmCncProperties::hideIpPage()
{
    controller::CncInfo *info = cncInfo();
    setRowHidden(IpPage, !(info && info->hasEthernet()));
}

void frmCncProperties::fillParkingAxes()
{
    const int count = cncInfo() ? cncInfo()->axesCount() : 3;
    ui->comboBoxParkingAxis->clear();
    for (int axis = 0; axis < count; ++axis)
        ui->comboBoxParkingAxis->addItem(controller::axisIdName(controller::AxisId(axis)));
    loadIndex(ui->comboBoxParkingAxis, controllerConfig(), ConfigKeys::PARKING_AXIS);
}

void frmCncProperties::fillControlChannels()
{
    controller::CncInfo *info = cncInfo();
    const bool ethernet = info && info->hasEthernet();
    ui->cboMainControlChannel->clear();
    ui->cboBackupControlChannel->clear();
    QStringList channels{QStringLiteral("USB"), QStringLiteral("UART")};
    if (ethernet)
        channels << QStringLiteral("Ethernet");
    ui->w_backpChanel->setVisible(ethernet);
    for (const QString &channel : qAsConst(channels)) {
        ui->cboMainControlChannel->addItem(channel);
        ui->cboBackupControlChannel->addItem(channel);
    }
    loadIndex(ui->cboMainControlChannel, controllerConfig(), ConfigKeys::MAIN_CONTROL_CHANNEL);
    loadIndex(ui->cboBackupControlChannel, controllerConfig(), ConfigKeys::BACKUP_CONTROL_CHANNEL);
}

// --- loading ------------------------------------------------------------------

void frmCncProperties::loadRowList(const QList<AxesWidget *> &rows, const Config *config)
{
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
    if (propvalue::readInt(config, ConfigKeys::PARKING_AXIS, &parkingAxis))
        ui->comboBoxParkingAxis->setCurrentIndex(parkingAxis < ui->comboBoxParkingAxis->count() ? parkingAxis : -1);
    updateBacklashRanges();
    updateParkingRanges(ui->comboBoxParkingAxis->currentIndex());
    updateHomingRanges();
    ui->spinBoxDoubleStepPulseTime->setMinimum(cncInfo() && cncInfo()->hasEthernet() ? 1.1 : 2.0);
    loadRowList(m_allRows, config);
    updatePageRows();

    loadSpin(ui->spinBoxDoubleStepPulseTime, config, ConfigKeys::STEP_PULSE_TIME);
    loadBox(ui->checkBoxInvertProbePin, config, ConfigKeys::INVERT_PROBE_PIN);
    int signals_ = 0;
    if (propvalue::readInt(config, ConfigKeys::CONTROL_SIGNALS_INVERT, &signals_)) {
        const QList<QCheckBox *> boxes{ui->checkBoxCsInvertReset, ui->checkBoxCsInvertFeedHold,
                                       ui->checkBoxCsInvertCycleStart, ui->checkBoxCsInvertDoor,
                                       ui->checkBoxCsInvertEStop};
        for (int bit = 0; bit < boxes.size(); ++bit)
            boxes.at(bit)->setChecked((signals_ >> bit) & 1);
    }
    loadBox(ui->checkBoxSoftLimitsEnable, config, ConfigKeys::SOFT_LIMITS_ENABLE);
    loadBox(ui->checkBoxHardLimitsEnable, config, ConfigKeys::HARD_LIMITS_ENABLE);
    int homing = 0;
    if (propvalue::readInt(config, ConfigKeys::HOMING_ENABLE, &homing)) {
        const QList<QCheckBox *> boxes{ui->checkBoxHomingEnable,
                                       ui->checkBoxEnableSingleAxisCmd,
                                       ui->checkBoxHomingOnStartupRequired,
                                       ui->checkBoxSetMachineOriginToZero,
                                       ui->checkBoxHomingAllowManual,
                                       ui->checkBoxConnectAllSwithesToSingleInput};
        for (int i = 0; i < boxes.size(); ++i)
            boxes.at(i)->setChecked((homing >> homingEnableBits[i]) & 1);
    }
    loadBox(ui->checkBoxLimitJogCommands, config, ConfigKeys::LIMIT_JOG_COMMANDS);
    loadBox(ui->checkBoxParkingEnable, config, ConfigKeys::PARKING_ENABLE);
    loadSpin(ui->spinBoxDoubleHomingPasses, config, ConfigKeys::HOMING_PASSES, true);
    loadSpin(ui->doubleSpinBoxPulloutInc, config, ConfigKeys::PULLOUT_INCREMENT);
    loadSpin(ui->doubleSpinBoxPulloutRate, config, ConfigKeys::PULLOUT_RATE);
    loadSpin(ui->doubleSpinBoxParkingTarget, config, ConfigKeys::PARKING_TARGET);
    loadSpin(ui->doubleSpinBoxParkingFastRate, config, ConfigKeys::PARKING_FAST_RATE);
    loadBit(ui->checkBoxParkingOnHold, config, ConfigKeys::HOLD_ACTIONS_BITMAP, 2);
    loadBox(ui->checkBoxProbingFeedOverride, config, ConfigKeys::PROBING_FEED_OVERRIDE);
    loadIndex(ui->cboMainControlChannel, config, ConfigKeys::MAIN_CONTROL_CHANNEL);
    loadIndex(ui->cboUartDeviceType, config, ConfigKeys::UART_DEVICE_TYPE);
    loadBox(ui->checkBoxIgnoreRotaryAxis, config, ConfigKeys::IGNORE_ROTARY_AXIS);
    loadIndex(ui->cboBackupControlChannel, config, ConfigKeys::BACKUP_CONTROL_CHANNEL);
    loadSpin(ui->spinBoxDoubleJunctionDeviation, config, ConfigKeys::JUNCTION_DEVIATION);
    loadSpin(ui->spinBoxDoubleArcTolerance, config, ConfigKeys::ARC_TOLERANCE);

    showLimitSwitchCoord(ui->checkBoxSetMachineOriginToZero->checkState());
    setParkingWidgetsEnabled(ui->checkBoxParkingEnable->isChecked()
                             && ui->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->isEnabled());
}

void frmCncProperties::reloadPages()
{
    Config *config = controllerConfig();
    if (!config)
        return;
    for (int i = 0; i < ui->stackedWidgetProperties->count(); ++i) {
        if (auto *page = qobject_cast<CncPropPage *>(ui->stackedWidgetProperties->widget(i)))
            page->reload(config);
    }
    ui->ioSignalsWidget->load(config);
    ui->pwm->load(config);
    loadRowList(m_maxTravelRows, config);
    reloadStepMotorsPage();
    reloadHomingPage();
    reloadLimitSwitchesPage();
    reloadZProbePage();
    reloadControlSignalsPage();
    reloadParkingPage();
    reloadControlChannelsPage();
}

void frmCncProperties::reloadStepMotorsPage()
{
    Config *config = controllerConfig();
    loadSpin(ui->spinBoxDoubleStepPulseTime, config, ConfigKeys::STEP_PULSE_TIME);
    loadRowList(m_stepMotorsRows, config);
}

void frmCncProperties::reloadHomingPage()
{
    Config *config = controllerConfig();
    loadRowList(m_homingRows, config);
    int homing = 0;
    if (propvalue::readInt(config, ConfigKeys::HOMING_ENABLE, &homing)) {
        const QList<QCheckBox *> boxes{ui->checkBoxHomingEnable,
                                       ui->checkBoxEnableSingleAxisCmd,
                                       ui->checkBoxHomingOnStartupRequired,
                                       ui->checkBoxSetMachineOriginToZero,
                                       ui->checkBoxHomingAllowManual,
                                       ui->checkBoxConnectAllSwithesToSingleInput};
        for (int i = 0; i < boxes.size(); ++i)
            boxes.at(i)->setChecked((homing >> homingEnableBits[i]) & 1);
    }
    loadSpin(ui->spinBoxDoubleHomingPasses, config, ConfigKeys::HOMING_PASSES, true);
}

void frmCncProperties::reloadLimitSwitchesPage()
{
    Config *config = controllerConfig();
    loadRowList(m_limitSwitchesRows, config);
    loadBox(ui->checkBoxHardLimitsEnable, config, ConfigKeys::HARD_LIMITS_ENABLE);
    loadBox(ui->checkBoxSoftLimitsEnable, config, ConfigKeys::SOFT_LIMITS_ENABLE);
    loadBox(ui->checkBoxLimitJogCommands, config, ConfigKeys::LIMIT_JOG_COMMANDS);
    loadBox(ui->checkBoxIgnoreRotaryAxis, config, ConfigKeys::IGNORE_ROTARY_AXIS);
}

void frmCncProperties::reloadZProbePage()
{
    Config *config = controllerConfig();
    loadBox(ui->checkBoxInvertProbePin, config, ConfigKeys::INVERT_PROBE_PIN);
    loadBox(ui->checkBoxProbingFeedOverride, config, ConfigKeys::PROBING_FEED_OVERRIDE);
}

void frmCncProperties::reloadControlSignalsPage()
{
    int signals_ = 0;
    if (!propvalue::readInt(controllerConfig(), ConfigKeys::CONTROL_SIGNALS_INVERT, &signals_))
        return;
    const QList<QCheckBox *> boxes{ui->checkBoxCsInvertReset, ui->checkBoxCsInvertFeedHold,
                                   ui->checkBoxCsInvertCycleStart, ui->checkBoxCsInvertDoor, ui->checkBoxCsInvertEStop};
    for (int bit = 0; bit < boxes.size(); ++bit)
        boxes.at(bit)->setChecked((signals_ >> bit) & 1);
}

void frmCncProperties::reloadParkingPage()
{
    Config *config = controllerConfig();
    loadBox(ui->checkBoxParkingEnable, config, ConfigKeys::PARKING_ENABLE);
    loadIndex(ui->comboBoxParkingAxis, config, ConfigKeys::PARKING_AXIS);
    loadSpin(ui->doubleSpinBoxPulloutInc, config, ConfigKeys::PULLOUT_INCREMENT);
    loadSpin(ui->doubleSpinBoxPulloutRate, config, ConfigKeys::PULLOUT_RATE);
    loadSpin(ui->doubleSpinBoxParkingFastRate, config, ConfigKeys::PARKING_FAST_RATE);
    loadSpin(ui->doubleSpinBoxParkingTarget, config, ConfigKeys::PARKING_TARGET);
    loadBit(ui->checkBoxParkingOnHold, config, ConfigKeys::HOLD_ACTIONS_BITMAP, 2);
}

void frmCncProperties::reloadControlChannelsPage()
{
    Config *config = controllerConfig();
    loadIndex(ui->cboMainControlChannel, config, ConfigKeys::MAIN_CONTROL_CHANNEL);
    loadIndex(ui->cboBackupControlChannel, config, ConfigKeys::BACKUP_CONTROL_CHANNEL);
    loadIndex(ui->cboUartDeviceType, config, ConfigKeys::UART_DEVICE_TYPE);
}

void frmCncProperties::updateBacklashRanges()
{
    Config *config = controllerConfig();
    controller::Axes *axes = m_controller ? m_controller->axes() : nullptr;
    const int count = cncInfo() ? cncInfo()->axesCount() : 3;
    for (int n = 0; n < count && n < m_backlash->fields().size(); ++n) {
        controller::Axis *axis = axes ? axes->axis(n) : nullptr;
        double travel = 0.0;
        if (axis && axis->isRotary())
            m_backlash->fields().at(n)->setRange(0, 360);
        else if (propvalue::readDouble(config, ConfigKeys::MAX_TRAVEL_VALUE_X + n, &travel))
            m_backlash->fields().at(n)->setRange(0, travel);
    }
}

void frmCncProperties::updateHomingRanges()
{
    Config *config = controllerConfig();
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
            m_limitSwitchCoord->fields().at(n)->setRange(-travel, travel);
        }
    }
}

void frmCncProperties::updateParkingRanges(int axis)
{
    Config *config = controllerConfig();
    double travel = 0.0;
    double rate = 0.0;
    if (axis >= 0 && axis <= 5) {
        if (!propvalue::readDouble(config, ConfigKeys::MAX_TRAVEL_VALUE_X + axis, &travel)
            || !propvalue::readDouble(config, ConfigKeys::AXIS_MAX_RATE_X + axis, &rate))
            return;
    }
    ui->doubleSpinBoxPulloutInc->setRange(0, travel);
    ui->doubleSpinBoxPulloutRate->setRange(0.001, std::max(0.001, rate));
    ui->doubleSpinBoxParkingFastRate->setRange(0.001, std::max(0.001, rate));
    ui->doubleSpinBoxParkingTarget->setRange(-travel, travel);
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
}

void frmCncProperties::saveJunctionDeviation(Config *target)
{
    propvalue::writeDouble(target, ConfigKeys::JUNCTION_DEVIATION, ui->spinBoxDoubleJunctionDeviation->value());
}

void frmCncProperties::saveArcTolerance(Config *target)
{
    propvalue::writeDouble(target, ConfigKeys::ARC_TOLERANCE, ui->spinBoxDoubleArcTolerance->value());
}

void frmCncProperties::saveHomingPage(Config *target)
{
    saveRowList(m_homingRows, target);
    m_homeSearch->save(target);
    propvalue::writeInt(target, ConfigKeys::HOMING_PASSES, int(ui->spinBoxDoubleHomingPasses->value()));
    const QList<QCheckBox *> boxes{ui->checkBoxHomingEnable,
                                   ui->checkBoxEnableSingleAxisCmd,
                                   ui->checkBoxHomingOnStartupRequired,
                                   ui->checkBoxSetMachineOriginToZero,
                                   ui->checkBoxHomingAllowManual,
                                   ui->checkBoxConnectAllSwithesToSingleInput};
    QList<QPair<int, bool>> bits;
    for (int i = 0; i < boxes.size(); ++i)
        bits << qMakePair(homingEnableBits[i], boxes.at(i)->isChecked());
    saveBits(target, ConfigKeys::HOMING_ENABLE, bits);
}

void frmCncProperties::saveLimitSwitchesPage(Config *target)
{
    saveRowList(m_limitSwitchesRows, target);
    propvalue::writeBool(target, ConfigKeys::HARD_LIMITS_ENABLE, ui->checkBoxHardLimitsEnable->isChecked());
    propvalue::writeBool(target, ConfigKeys::SOFT_LIMITS_ENABLE, ui->checkBoxSoftLimitsEnable->isChecked());
    propvalue::writeBool(target, ConfigKeys::LIMIT_JOG_COMMANDS, ui->checkBoxLimitJogCommands->isChecked());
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
    saveBits(target, ConfigKeys::CONTROL_SIGNALS_INVERT,
             {{0, ui->checkBoxCsInvertReset->isChecked()},
              {1, ui->checkBoxCsInvertFeedHold->isChecked()},
              {2, ui->checkBoxCsInvertCycleStart->isChecked()},
              {3, ui->checkBoxCsInvertDoor->isChecked()},
              {4, ui->checkBoxCsInvertEStop->isChecked()}});
}

void frmCncProperties::saveParkingPage(Config *target)
{
    propvalue::writeBool(target, ConfigKeys::PARKING_ENABLE, ui->checkBoxParkingEnable->isChecked());
    if (!ui->checkBoxParkingEnable->isChecked()) {
        reloadParkingPage();
        return;
    }
    saveIndex(ui->comboBoxParkingAxis, target, ConfigKeys::PARKING_AXIS);
    propvalue::writeDouble(target, ConfigKeys::PULLOUT_INCREMENT, ui->doubleSpinBoxPulloutInc->value());
    propvalue::writeDouble(target, ConfigKeys::PULLOUT_RATE, ui->doubleSpinBoxPulloutRate->value());
    propvalue::writeDouble(target, ConfigKeys::PARKING_FAST_RATE, ui->doubleSpinBoxParkingFastRate->value());
    propvalue::writeDouble(target, ConfigKeys::PARKING_TARGET, ui->doubleSpinBoxParkingTarget->value());
    saveBits(target, ConfigKeys::HOLD_ACTIONS_BITMAP, {{2, ui->checkBoxParkingOnHold->isChecked()}});
}

void frmCncProperties::saveControlChannelsPage(Config *target)
{
    saveIndex(ui->cboMainControlChannel, target, ConfigKeys::MAIN_CONTROL_CHANNEL);
    saveIndex(ui->cboUartDeviceType, target, ConfigKeys::UART_DEVICE_TYPE);
    saveIndex(ui->cboBackupControlChannel, target, ConfigKeys::BACKUP_CONTROL_CHANNEL);
}

bool frmCncProperties::saveAllPages(Config *target, SaveMode mode)
{
    for (int i = 0; i < ui->stackedWidgetProperties->count(); ++i) {
        if (auto *page = qobject_cast<CncPropPage *>(ui->stackedWidgetProperties->widget(i)))
            page->save(target);
    }
    saveRowList(m_maxTravelRows, target);
    saveStepMotorsPage(target);
    saveHomingPage(target);
    ui->pwm->save(target);
    saveLimitSwitchesPage(target);
    saveZProbePage(target);
    saveControlSignalsPage(target);
    saveParkingPage(target);
    if (!ui->listWidgetMenu->item(ControlChannelsPage)->isHidden())
        saveControlChannelsPage(target);
    saveJunctionDeviation(target);
    saveArcTolerance(target);
    ui->ioSignalsWidget->save(target);
    if (mode == SaveMode::Scratch) {
        ui->plasma->save(target);
        ui->feedRateCtrl->save(target);
        ui->encoders->save(target);
        return true;
    }
    return ui->plasma->save(target) && ui->feedRateCtrl->save(target) && ui->encoders->save(target);
}

bool frmCncProperties::saveCurrentPage(Config *target)
{
    QWidget *current = ui->stackedWidgetProperties->currentWidget();
    if (auto *page = qobject_cast<CncPropPage *>(current)) {
        qDebug() << "CncPropPage widget is current!" << page;
        page->save(target);
        return true;
    }
    switch (ui->stackedWidgetProperties->currentIndex()) {
    case MaximumTravelPage:
        qDebug() << "Maximum travel widget is current!";
        saveRowList(m_maxTravelRows, target);
        break;
    case StepMotorsPage:
        qDebug() << "Step motors widget is current!";
        saveStepMotorsPage(target);
        saveJunctionDeviation(target);
        saveArcTolerance(target);
        break;
    case HomingPage:
        qDebug() << "Homing widget is current!";
        saveHomingPage(target);
        break;
    case SpindlePage:
        qDebug() << "PWM widget is current!";
        ui->pwm->save(target);
        break;
    case LimitSwitchesPage:
        qDebug() << "Limit switches widget is current!";
        saveLimitSwitchesPage(target);
        break;
    case ZProbePage:
        qDebug() << "Z probe widget is current!";
        saveZProbePage(target);
        break;
    case ControlSignalsPage:
        qDebug() << "Control signals widget is current!";
        saveControlSignalsPage(target);
        break;
    case IoSignalsPage:
        qDebug() << "IO signals widget is current!";
        ui->ioSignalsWidget->save(target);
        break;
    case ParkingPage:
        qDebug() << "Parking widget is current!";
        saveParkingPage(target);
        break;
    case ControlChannelsPage:
        qDebug() << "Control channels widget is current!";
        saveControlChannelsPage(target);
        break;
    case PlasmaPage:
        qDebug() << "Plasma widget is current!";
        return ui->plasma->save(target);
    case FeedRatePage:
        qDebug() << "Feed rate widget is current!";
        return ui->feedRateCtrl->save(target);
    case EncodersPage:
        qDebug() << "Encoders widget is current!";
        ui->encoders->save(target);
        break;
    default:
        break;
    }
    return true;
}

void frmCncProperties::updateBaseWorkProfile(const ConfigApplyChain::Report &report, const Config *read)
{
    WorkProfileManager *profiles = WorkProfileManager::instance();
    // Without a base profile there is nothing to follow; the settings go on.
    if (!profiles || !profiles->baseProfile())
        return;
    // A value the board refused, or never got, must not stay in the profile:
    // the next task start or head activation would write it to the board.
    if (read) {
        profiles->syncBaseProfileWith(*read);
        return;
    }
    controller::config::ConfigValues confirmed;
    for (const QString &line : report.confirmed) {
        int key = 0;
        QString value;
        if (ConfigApplyChain::settingOf(line, &key, &value))
            confirmed.insert(key, value);
    }
    if (!confirmed.isEmpty())
        profiles->syncBaseProfileWith(Config(false, nullptr, confirmed));
}

void frmCncProperties::restoreDefaults()
{
    const int page = ui->stackedWidgetProperties->currentIndex();
    if (page == MaximumTravelPage) {
        const double travel[] = {1010, 1200, 90, 360, 360, 360};
        for (int n = 0; n < 6; ++n)
            m_maxTravel->fields().at(n)->setValue(travel[n]);
        m_rotary->setMask(56);
    } else if (page == StepMotorsPage) {
        const double resolution[] = {71.1, 71.1, 800, 71.1, 71.1, 71.1};
        const double rate[] = {12000, 12000, 2500, 5760, 5760, 5760};
        const double acceleration[] = {400, 400, 300, 300, 300, 300};
        for (int n = 0; n < 6; ++n) {
            m_travelResolution->fields().at(n)->setValue(resolution[n]);
            m_maxRate->fields().at(n)->setValue(rate[n]);
            m_acceleration->fields().at(n)->setValue(acceleration[n]);
            m_backlash->fields().at(n)->setValue(0);
        }
        m_invertStep->setMask(0);
        m_invertStepDir->setMask(0);
        ui->spinBoxDoubleStepPulseTime->setValue(10);
        ui->spinBoxDoubleJunctionDeviation->setValue(0.01);
        ui->spinBoxDoubleArcTolerance->setValue(0.002);
    } else {
        return;
    }
    updateDependentRanges();
}

// --- applying -----------------------------------------------------------------

Config *frmCncProperties::makeWorkingConfig()
{
    Config *config = controllerConfig();
    m_workingConfig.reset(config ? config->clone() : new Config(false, nullptr));
    m_workingConfig->setParent(nullptr);
    connect(m_workingConfig.get(), &Config::changed, this, &frmCncProperties::applyDifference);
    return m_workingConfig.get();
}

void frmCncProperties::applyDifference(const Config::SPtr &difference)
{
    if (!difference)
        return;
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
    if (clean.isEmpty())
        return false;
    const bool followProfile = m_followProfile;
    QPointer<frmCncProperties> self(this);
    QPointer<QWidget> fallback = parentWidget();
    ConfigApplyChain *chain = ConfigApplyChain::start(
        m_controller, clean, m_commandInterval,
        [self, fallback, followProfile](const ConfigApplyChain::Report &report, Config *read) {
            if (followProfile)
                updateBaseWorkProfile(report, read);
            if (self)
                self->onApplyEnd();
            if (report.isClean())
                return;
            frmCncProperties *dialog = instance();
            QWidget *parent = dialog && dialog->isVisible() ? dialog : fallback.data();
            qWarning() << "Settings not applied:" << report.text();
            showWarningMessage(parent, tr("Properties"),
                               tr("The controller did not take every setting.") + QLatin1Char('\n') + report.text(),
                               QMessageBox::Ok);
        },
        m_replyTimeout);
    if (!chain) {
        message(QMessageBox::Critical, tr("The controller is not connected: nothing is sent."));
        return false;
    }
    m_chainStarted = true;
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
    if (!info || !info->hasEthernet())
        return true;
    if (ui->cboMainControlChannel->currentIndex() != ui->cboBackupControlChannel->currentIndex())
        return true;
    ui->listWidgetMenu->setCurrentRow(ControlChannelsPage);
    FileDialog::ask(this, QMessageBox::Information, tr("Channels match"),
                    tr("Main and backup control channels should not match!"), QMessageBox::Ok);
    return false;
}

void frmCncProperties::watchBaseline()
{
    Config *config = controllerConfig();
    if (!config)
        return;
    disconnect(m_baselineConnection);
    m_baselineConnection = connect(config, &Config::changed, this, [this]() { refreshBaseline(); });
}

void frmCncProperties::refreshBaseline()
{
    Config *config = controllerConfig();
    if (!config)
        return;
    std::unique_ptr<Config> scratch(config->clone());
    scratch->setParent(nullptr);
    {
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
    controller::config::ConfigValues kept;
    const controller::config::ConfigValues &written = working->values();
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const auto board = config->values().constFind(it.key());
        const auto unedited = m_baseline.constFind(it.key());
        if (board == config->values().constEnd() || unedited == m_baseline.constEnd())
            continue;
        if (it.value() != board.value() && it.value() == unedited.value())
            kept.insert(it.key(), board.value());
    }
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
        m_followProfile = true;
        m_chainStarted = false;
        {
            ConfigChangeScope scope(*working);
            accepted = saveAllPages(working, SaveMode::Ok);
            keepUnedited(working);
        }
        followBoardWithoutChain();
        if (accepted)
            close();
        return;
    }
    // Cancel, and OK while the pages are locked: nothing is applied.
    qDebug() << "Cancel button is pressed!";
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
    m_followProfile = ui->stackedWidgetProperties->currentIndex() == StepMotorsPage;
    m_chainStarted = false;
    {
        ConfigChangeScope scope(*working);
        qDebug() << "Apply button is pressed!";
        saveCurrentPage(working);
        keepUnedited(working);
    }
    followBoardWithoutChain();
}

void frmCncProperties::followBoardWithoutChain()
{
    // Nothing was sent: the base profile takes what the board reported last.
    if (!m_followProfile || m_chainStarted)
        return;
    if (WorkProfileManager *profiles = WorkProfileManager::instance())
        profiles->syncBaseProfileWithConfig();
}
