#include "ui/settings/frmSettings.h"

#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "execution/IMainExecutor.h"
#include "macros/ui/MacroListWidget.h"
#include "machine/IControlFunctions.h"
#include "nodes/ExecutiveNodeManager.h"
#include "settings/CncBaseSettings.h"
#include "settings/MainSettings.h"
#include "settings/ui/WindowGeometryManager.h"
#include "ui/FileDialog.h"
#include "ui/settings/ControllerBackup.h"
#include "ui/settings/DisplaySettingsBinders.h"
#include "ui_frmSettings.h"
#include "widgets/ScreenFit.h"
#include "widgets/ThemeManager.h"
#include "widgets/UserInteractionBlocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

MainSettings *applicationSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

IMainExecutor *applicationExecutor()
{
    MainProvider *provider = MainProvider::instance();
    IControlFunctions *functions = provider ? provider->controlFunctions() : nullptr;
    return functions ? functions->mainExecutor() : nullptr;
}

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::frmSettings::getBinders(Ui::frmSettings *form, MainSettings *settings)
{
    QList<ui_binders::UIBinder *> binders;
    binders << form->pageSender->binders(settings);
    binders << form->pageControl->binders(settings);
    binders << form->pageHeightmap->binders(settings);
    binders << form->pageParser->binders(settings);
    binders << visualizerBinders(form->pageVisualizer, settings);
    binders << toolModelBinders(form->pageTool, settings);
    binders << form->pageConsole->binders(settings);
    binders << form->pagePanels->binders(settings);
    binders << appearanceBinders(form->pageApperance, settings);
    binders << colorBinders(form->pageColors, settings);
    binders << form->pageKeyboard->binders(settings);
    return binders;
}

frmSettings::frmSettings(QWidget *parent)
    : QDialog(parent), settings_adapter::frmSettings([this]() { return ui; }), ui(new Ui::frmSettings)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(0);
    // The pages scroll sideways only when the one shown is wider than the
    // dialog, not whenever the widest of them is.
    screen_fit::sizeToCurrentPage(ui->stackedWidget);
    setAttribute(Qt::WA_DeleteOnClose);

    MainSettings *settings = applicationSettings();
    if (settings)
        setup(settings);

    followExecutor();
    // Numbers read the same whatever the system's language.
    setLocale(QLocale::c());
    blockWheelOnInputs(this);

    fillCategories();
    connect(ui->listCategories, &QListWidget::currentRowChanged, this, &frmSettings::showCategory);

    if (MainProvider::instance()) {
        if (ThemeManager *theme = appThemeManager())
            theme->attachToolButtons(this);
    }
    if (WindowGeometryManager *geometry = WindowGeometryManager::instance())
        geometry->add(this);

    connect(ui->pageMachine, &MachineSettingsPage::machineTypeFunctionChanged, this, &frmSettings::onMachineTypeChanged);
    if (MainProvider::instance()) {
        if (ExecutiveNodeManager *nodes = appExecutiveNodeManager())
            connect(nodes, &ExecutiveNodeManager::nodesLoaded, this, &frmSettings::fillControllers);
    }
    showCurrent(true);
}

void frmSettings::reopen()
{
    showCurrent(false);
    // As at the first opening: the same keys do the same at every opening,
    // wherever the one before left the focus.
    ui->listCategories->setFocus(Qt::OtherFocusReason);
}

void frmSettings::showCurrent(bool built)
{
    ui->listCategories->setCurrentRow(0);
    if (IMainExecutor *executor = applicationExecutor())
        ui->pageKeyboard->chkKeyboardControl->setEnabled(!executor->isRunning());
    if (!built) {
        // What a new dialog's pages would read when they are built.
        ui->pageConnection->updatePorts();
        ui->pageBackgroundTasks->reload();
    }
    // The macro tabs keep the order their pages are driven in; the macro
    // calls page gets the Common tab's macros as its choices.
    ui->pageMacros->loadPages(ui->pageMacroCalls);

    ui->pageMachine->setAdvancedMode(updateAdvancedModeWidgets());
    updatePlasmaWidgets();
    fillControllers();

    initMacroLists();
    if (MainSettings *settings = applicationSettings()) {
        loadAll();
        ui->pageControl->txtSafeCommand->setText(settings->safePositionCommand(MainSettings::CurrentMachineType).value());
        updateReturnCommand(MainSettings::CurrentMachineType);
    }
}

frmSettings::~frmSettings()
{
    delete ui;
}

QList<SettingsAdapterBase *> frmSettings::getChildAdapters()
{
    return {ui->pageConnection, ui->widgetJournal, ui->pageMachine, ui->pageZProbe};
}

void frmSettings::fillCategories()
{
    for (int i = 0; i < ui->stackedWidget->count(); ++i) {
        QWidget *page = ui->stackedWidget->widget(i);
        // Direct children first, then theirs.
        QGroupBox *box = page->findChild<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
        if (!box)
            box = page->findChild<QGroupBox *>();
        ui->listCategories->addItem(box ? box->title() : page->objectName());
    }
}

void frmSettings::followExecutor()
{
    IMainExecutor *executor = applicationExecutor();
    if (!executor)
        return;
    QCheckBox *keyboard = ui->pageKeyboard->chkKeyboardControl;
    if (MainExecutorEvents *events = executor->events()) {
        connect(events, &MainExecutorEvents::executionStarted, keyboard, [keyboard]() { keyboard->setEnabled(false); });
        connect(events, &MainExecutorEvents::executionDone, keyboard, [keyboard]() { keyboard->setEnabled(true); });
    }
}

bool frmSettings::updateAdvancedModeWidgets()
{
    ui->pageControl->chkAdvancedMode->setVisible(AdvancedMode::isDeviceSupported());
    const AdvancedMode *advanced = AdvancedMode::instance();
    const bool enabled = advanced && advanced->isEnabled();
    ui->pageTool->setBladeShown(enabled);
    ui->pageColors->setBladeShown(enabled);
    return enabled;
}

void frmSettings::updatePlasmaWidgets()
{
    MainProvider *provider = MainProvider::instance();
    controller::Controller *controller = provider ? provider->controller() : nullptr;
    const controller::CncInfo *info = controller ? controller->cncInfo() : nullptr;
    const bool plasma = info && info->hasPlasma();
    ui->pageTool->setPlasmaShown(plasma);
    ui->pageColors->setPlasmaShown(plasma);
}

void frmSettings::showCategory(int row)
{
    qDebug() << "on_listCategoriesRowChanged to" << row;
    ui->stackedWidget->setCurrentIndex(row);
}

MacrosTabsPage *frmSettings::macrosTabs() const
{
    for (int i = 0; i < ui->stackedWidget->count(); ++i) {
        if (auto *tabs = qobject_cast<MacrosTabsPage *>(ui->stackedWidget->widget(i)))
            return tabs;
    }
    return nullptr;
}

void frmSettings::showMacro(const QUuid &id)
{
    MacrosTabsPage *tabs = macrosTabs();
    if (!tabs)
        return;
    ui->listCategories->setCurrentRow(ui->stackedWidget->indexOf(tabs));
    tabs->selectMacro(id);
}

void frmSettings::initMacroLists()
{
    SenderSettingsPage *sender = ui->pageSender;
    sender->w_beforeMacrolList->hide();
    sender->w_afterMacrolList->hide();
    MainSettings *settings = applicationSettings();
    if (!settings)
        return;
    sender->w_beforeMacrolList->setMacros(settings->macroBefore.value());
    sender->w_afterMacrolList->setMacros(settings->macroAfter.value());
}

void frmSettings::storeMacroLists()
{
    MainSettings *settings = applicationSettings();
    // A list shows only the current controller's macros: stored unedited it
    // would drop the ids of the others (and of rows the database lost).
    // The attributes announce a change only when the text differs.
    if (ui->pageSender->w_beforeMacrolList->isEdited())
        settings->macroBefore.setValue(ui->pageSender->w_beforeMacrolList->macros());
    if (ui->pageSender->w_afterMacrolList->isEdited())
        settings->macroAfter.setValue(ui->pageSender->w_afterMacrolList->macros());
}

void frmSettings::updateReturnCommand(int machineType)
{
    MainSettings *settings = applicationSettings();
    if (!settings)
        return;
    const int type = machineType == MainSettings::CurrentMachineType ? int(settings->machineType.value()) : machineType;
    ui->pageControl->lbl_moveToZero->setText(type == machine::Lathe ? tr("Move to working X=0,Z=0:")
                                                                    : tr("Move to working X=0,Y=0:"));
    ui->pageControl->txtAxisReturnCommand->setText(settings->axisReturnCommand(type).value());
}

void frmSettings::onMachineTypeChanged(machine::MachineType type)
{
    // Another machine type or function may bring other tools.
    updateAdvancedModeWidgets();
    updatePlasmaWidgets();
    MainSettings *settings = applicationSettings();
    if (!settings)
        return;
    // What was typed for the previous type is replaced, not stored.
    ui->pageControl->txtSafeCommand->setText(settings->safePositionCommand(type).value());
    updateReturnCommand(type);
}

void frmSettings::fillControllers()
{
    ui->cb_controllers->clear();
    const QMap<int, QString> controllers = CncBaseSettings().controllers();
    for (auto it = controllers.cbegin(); it != controllers.cend(); ++it)
        ui->cb_controllers->addItem(it.value(), it.key());
    // Without a controller there is nothing to back up.
    ui->pushButtonControllerBackup->setEnabled(ui->cb_controllers->count() > 0);
}

void frmSettings::on_pushButtonControllerBackup_clicked()
{
    if (ui->cb_controllers->currentIndex() < 0)
        return;
    backupControllerToFile(this, ui->cb_controllers->currentData().toInt());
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
    MainSettings *settings = applicationSettings();
    // Checked before anything is stored: a half address or a missing baud
    // rate would leave the program retrying a link that cannot open.
    const QString connectionError = ui->pageConnection->checkInput();
    if (!connectionError.isEmpty()) {
        ui->listCategories->setCurrentRow(ui->stackedWidget->indexOf(ui->pageConnection));
        FileDialog::ask(this, QMessageBox::Critical, tr("Connection"), connectionError, QMessageBox::Ok);
        return false;
    }
    ui->pageMacros->acceptPages();
    ui->pageMacroCalls->save();
    // A refusal of the database is shown by the page; the rest is stored.
    ui->pageBackgroundTasks->save();
    // The machine type first: the command fields below belong to it.
    ui->pageMachine->save();
    if (settings) {
        storeMacroLists();
        settings->setSafePositionCommand(ui->pageControl->txtSafeCommand->text());
        settings->setAxisReturnCommand(ui->pageControl->txtAxisReturnCommand->text());
        saveAll();
    }
    return true;
}

void frmSettings::done(int result)
{
    if (result == QDialog::Accepted) {
        if (applySettings())
            QDialog::done(result);
        return;
    }
    ui->pageMacros->rejectPages();
    // Undoes what the pages applied while the dialog was open.
    if (applicationSettings())
        loadAll();
    QDialog::done(result);
}
