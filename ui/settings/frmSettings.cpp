#include "ui/settings/frmSettings.h"

#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "settings/CncBaseSettings.h"
#include "settings/MainSettings.h"
#include "settings/WindowGeometryManager.h"
#include "ui/FileDialog.h"
#include "ui/properties/SecuritySettingWidget.h"
#include "ui/settings/AppearanceSettingsPage.h"
#include "ui/settings/BackgroundTasksSettingsWidget.h"
#include "ui/settings/ColorsSettingsPage.h"
#include "ui/settings/ControllerBackup.h"
#include "ui/settings/DisplaySettingsBinders.h"
#include "ui/settings/ConnectionSettingsPage.h"
#include "ui/settings/LogSettingsWidget.h"
#include "ui/settings/MacroCallsSettingsPage.h"
#include "ui/settings/MachineSettingsPage.h"
#include "ui/settings/ToolModelsSettingsPage.h"
#include "ui/settings/VisualizerSettingsPage.h"
#include "ui/settings/ZProbeSettingsPage.h"
#include "ui_frmSettings.h"

#include <QDebug>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <memory>

namespace {

MainSettings *applicationSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

// A page made of a titled group box around a widget.
QWidget *framedPage(QWidget *parent, const char *pageName, const char *boxName, const QString &title, QWidget *content)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QLatin1String(pageName));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(title, page);
    box->setObjectName(QLatin1String(boxName));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(content);
    layout->addWidget(box);
    return page;
}

QWidget *named(QWidget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::frmSettings::getBinders(Ui::frmSettings *form, MainSettings *settings)
{
    QList<ui_binders::UIBinder *> binders;
    const QStackedWidget *pages = form->stackedWidget;
    // Display pages: visualizer and tool models.
    binders << visualizerBinders(pages->findChild<VisualizerSettingsPage *>(), settings)
            << toolModelBinders(pages->findChild<ToolModelsSettingsPage *>(), settings);
    // Display pages: appearance and colours.
    binders << appearanceBinders(pages->findChild<AppearanceSettingsPage *>(), settings)
            << colorBinders(pages->findChild<ColorsSettingsPage *>(), settings);
    return binders;
}

frmSettings::frmSettings(QWidget *parent)
    : QDialog(parent), settings_adapter::frmSettings([this]() { return ui; }), ui(new Ui::frmSettings)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Numbers read the same whatever the system's language.
    setLocale(QLocale::c());

    m_connection = new ConnectionSettingsPage(ui->stackedWidget);
    m_machine = new MachineSettingsPage(ui->stackedWidget);
    m_journal = new LogSettingsWidget(ui->stackedWidget);
    m_journal->setObjectName(QStringLiteral("widgetJournal"));
    m_zProbe = new ZProbeSettingsPage(ui->stackedWidget);
    m_macroCalls = new MacroCallsSettingsPage(ui->stackedWidget);
    m_backgroundTasks = new BackgroundTasksSettingsWidget(ui->stackedWidget);
    auto *security = new SecuritySettingWidget(ui->stackedWidget);
    security->setObjectName(QStringLiteral("w_security"));
    addPage(named(m_connection, "pageConnection"));
    addPage(named(m_machine, "pageMachine"));
    addPage(framedPage(ui->stackedWidget, "pageJournal", "grpJournal", tr("Syslog"), m_journal));
    addPage(named(m_zProbe, "pageZProbe"));
    addPage(named(m_macroCalls, "pageMacroCalls"));
    addPage(named(m_backgroundTasks, "pageBackgroundTasks"));
    // Display pages: visualizer and tool models.
    m_visualizer = new VisualizerSettingsPage(ui->stackedWidget);
    m_toolModels = new ToolModelsSettingsPage(ui->stackedWidget);
    addPage(m_visualizer);
    addPage(m_toolModels);
    // Display pages: appearance and colours.
    m_appearance = new AppearanceSettingsPage(ui->stackedWidget);
    m_colors = new ColorsSettingsPage(ui->stackedWidget);
    addPage(m_appearance);
    addPage(m_colors);
    addPage(framedPage(ui->stackedWidget, "pageSecurity", "groupBox_8", tr("Security"), security));
    auto *backupRow = new QWidget(ui->stackedWidget);
    auto *backupLayout = new QHBoxLayout(backupRow);
    backupLayout->setContentsMargins(0, 0, 0, 0);
    auto *backupLabel = new QLabel(tr("Backup config:"), backupRow);
    backupLabel->setObjectName(QStringLiteral("label_108"));
    backupLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_controllers = new QComboBox(backupRow);
    m_controllers->setObjectName(QStringLiteral("cb_controllers"));
    m_backupButton = new QPushButton(tr("Backup"), backupRow);
    m_backupButton->setObjectName(QStringLiteral("pushButtonControllerBackup"));
    m_backupButton->setAutoDefault(false);
    backupLayout->addWidget(backupLabel);
    backupLayout->addWidget(m_controllers);
    backupLayout->addWidget(m_backupButton);
    backupLayout->addStretch();
    addPage(framedPage(ui->stackedWidget, "pageBackup", "groupBox", tr("Settings backup"), backupRow));
    connect(m_backupButton, &QPushButton::clicked, this, &frmSettings::backupController);
    fillControllers();
    ui->stackedWidget->setCurrentIndex(0);

    MainSettings *settings = applicationSettings();
    if (settings)
        setup(settings);

    connect(ui->listCategories, &QListWidget::currentRowChanged, this, &frmSettings::showCategory);
    ui->listCategories->setCurrentRow(0);
    if (WindowGeometryManager *geometry = WindowGeometryManager::instance()) {
        setObjectName(QStringLiteral("frmSettings"));
        geometry->add(this);
    }

    // The macros to choose from on the macro calls page: id text and name.
    m_macroModel = new QStandardItemModel(this);
    if (MacroManager *macros = MacroManager::instance()) {
        for (const Macro *macro : macros->userMacros())
            m_macroModel->appendRow({new QStandardItem(macro->id().toString()), new QStandardItem(macro->name())});
    }
    m_macroCalls->load(m_macroModel);

    m_machine->setAdvancedMode(updateAdvancedModeWidgets());
    updatePlasmaWidgets();
    // Another machine type or function may bring other tools.
    connect(m_machine, &MachineSettingsPage::machineTypeFunctionChanged, this, [this]() {
        updateAdvancedModeWidgets();
        updatePlasmaWidgets();
    });
    if (settings)
        loadAll();
}

frmSettings::~frmSettings()
{
    delete ui;
}

QList<SettingsAdapterBase *> frmSettings::getChildAdapters()
{
    if (!m_connection)
        return {};
    return {m_connection, m_journal, m_machine, m_zProbe};
}

void frmSettings::addPage(QWidget *page)
{
    ui->stackedWidget->addWidget(page);
    // Direct children first, then theirs.
    QGroupBox *box = page->findChild<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
    if (!box)
        box = page->findChild<QGroupBox *>();
    ui->listCategories->addItem(box ? box->title() : page->objectName());
}

bool frmSettings::updateAdvancedModeWidgets()
{
    if (auto *advancedSwitch = findChild<QCheckBox *>(QStringLiteral("chkAdvancedMode")))
        advancedSwitch->setVisible(AdvancedMode::isDeviceSupported());
    const AdvancedMode *advanced = AdvancedMode::instance();
    const bool enabled = advanced && advanced->isEnabled();
    m_toolModels->setBladeShown(enabled);
    m_colors->setBladeShown(enabled);
    return enabled;
}

void frmSettings::updatePlasmaWidgets()
{
    MainProvider *provider = MainProvider::instance();
    controller::Controller *controller = provider ? provider->controller() : nullptr;
    const controller::CncInfo *info = controller ? controller->cncInfo() : nullptr;
    const bool plasma = info && info->hasPlasma();
    m_toolModels->setPlasmaShown(plasma);
    m_colors->setPlasmaShown(plasma);
}

void frmSettings::showCategory(int row)
{
    qDebug() << "on_listCategoriesRowChanged to" << row;
    ui->stackedWidget->setCurrentIndex(row);
}

void frmSettings::fillControllers()
{
    m_controllers->clear();
    const QMap<int, QString> controllers = CncBaseSettings().controllers();
    for (auto it = controllers.cbegin(); it != controllers.cend(); ++it)
        m_controllers->addItem(it.value(), it.key());
    // Without a controller there is nothing to back up.
    m_backupButton->setEnabled(m_controllers->count() > 0);
}

void frmSettings::backupController()
{
    if (m_controllers->currentIndex() < 0)
        return;
    backupControllerToFile(this, m_controllers->currentData().toInt());
}

void frmSettings::on_cmdOK_clicked()
{
    accept();
}

void frmSettings::on_cmdCancel_clicked()
{
    reject();
}

void frmSettings::on_cmdDefaults_clicked()
{
    MainSettings *settings = applicationSettings();
    if (!settings)
        return;
    if (FileDialog::ask(this, QMessageBox::Warning, windowTitle(), tr("Reset settings to default values?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    // Shown, not stored: OK stores them, Cancel returns to the stored values.
    std::unique_ptr<MainSettings> defaults(MainSettings::createDefault());
    setup(defaults.get());
    loadAll();
    setup(settings);
}

bool frmSettings::applySettings()
{
    // Checked before anything is stored: a half address or a missing baud
    // rate would leave the program retrying a link that cannot open.
    const QString connectionError = m_connection->checkInput();
    if (!connectionError.isEmpty()) {
        ui->listCategories->setCurrentRow(ui->stackedWidget->indexOf(m_connection));
        FileDialog::ask(this, QMessageBox::Critical, tr("Connection"), connectionError, QMessageBox::Ok);
        return false;
    }
    m_macroCalls->save();
    // A refusal of the database is shown by the page; the rest is stored.
    m_backgroundTasks->save();
    m_machine->save();
    saveAll();
    return true;
}

void frmSettings::done(int result)
{
    if (result == QDialog::Accepted) {
        if (applySettings())
            QDialog::done(result);
        return;
    }
    // Undoes what the pages applied while the dialog was open.
    if (applicationSettings())
        loadAll();
    QDialog::done(result);
}
