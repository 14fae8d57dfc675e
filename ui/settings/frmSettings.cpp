#include "ui/settings/frmSettings.h"

#include "controller/AdvancedMode.h"
#include "core/MainProvider.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "settings/MainSettings.h"
#include "settings/WindowGeometryManager.h"
#include "ui/FileDialog.h"
#include "ui/properties/SecuritySettingWidget.h"
#include "ui/settings/BackgroundTasksSettingsWidget.h"
#include "ui/settings/ConnectionSettingsPage.h"
#include "ui/settings/LogSettingsWidget.h"
#include "ui/settings/MacroCallsSettingsPage.h"
#include "ui/settings/MachineSettingsPage.h"
#include "ui/settings/ZProbeSettingsPage.h"
#include "ui_frmSettings.h"

#include <QDebug>
#include <QGroupBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <memory>

namespace {

MainSettings *applicationSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

// A page made of a titled group box around a widget.
QWidget *framedPage(const char *pageName, const char *boxName, const QString &title, QWidget *content)
{
    auto *page = new QWidget;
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

QList<ui_binders::UIBinder *> settings_adapter::frmSettings::getBinders(Ui::frmSettings *, MainSettings *)
{
    return {};
}

frmSettings::frmSettings(QWidget *parent)
    : QDialog(parent), settings_adapter::frmSettings([this]() { return ui; }), ui(new Ui::frmSettings)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Numbers read the same whatever the system's language.
    setLocale(QLocale::c());

    m_connection = new ConnectionSettingsPage;
    m_machine = new MachineSettingsPage;
    m_journal = new LogSettingsWidget;
    m_journal->setObjectName(QStringLiteral("widgetJournal"));
    m_zProbe = new ZProbeSettingsPage;
    m_macroCalls = new MacroCallsSettingsPage;
    m_backgroundTasks = new BackgroundTasksSettingsWidget;
    auto *security = new SecuritySettingWidget;
    security->setObjectName(QStringLiteral("w_security"));
    addPage(named(m_connection, "pageConnection"));
    addPage(named(m_machine, "pageMachine"));
    addPage(framedPage("pageJournal", "grpJournal", tr("Syslog"), m_journal));
    addPage(named(m_zProbe, "pageZProbe"));
    addPage(named(m_macroCalls, "pageMacroCalls"));
    addPage(named(m_backgroundTasks, "pageBackgroundTasks"));
    addPage(framedPage("pageSecurity", "groupBox_8", tr("Security"), security));
    ui->stackedWidget->setCurrentIndex(0);

    MainSettings *settings = applicationSettings();
    if (settings)
        setup(settings);

    connect(ui->listCategories, &QListWidget::currentRowChanged, this, &frmSettings::on_listCategoriesRowChanged);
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

    const AdvancedMode *advanced = AdvancedMode::instance();
    m_machine->setAdvancedMode(advanced && advanced->isEnabled());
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

void frmSettings::on_listCategoriesRowChanged(int row)
{
    qDebug() << "on_listCategoriesRowChanged to" << row;
    ui->stackedWidget->setCurrentIndex(row);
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
