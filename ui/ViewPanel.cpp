/*
 * Puts the real pages in place of the form's empty widgets, hands them their services and decides
 * which tabs show. The constructor does the replacing through plug(), so that onInitDone() already
 * meets the final pages. onInitDone() then connects the settings, the controller and the
 * configuration to the two update methods, which work out a tab's visibility afresh at each call
 * and keep no state between calls.
 */
#include "ui/ViewPanel.h"

#include "ui_ViewPanel.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "macros/MacroManager.h"
#include "probing/ui/ProbeMacroses.h"
#include "settings/MainSettings.h"
#include "ui/CncStatusSystem.h"
#include "ui/ExtentionBoardStatus.h"
#include "ui/IOStatus.h"
#include "visualizer/VisualizerWidget.h"

#include <QDebug>
#include <QTabWidget>

#include <exception>

const QHash<QString, ViewPanel::PageFactory> &ViewPanel::pageFactories()
{
    static const QHash<QString, PageFactory> factories{
        {QStringLiteral("state"), [](QWidget *parent) -> QWidget * { return new CncStatusSystem(parent); }},
        {QStringLiteral("iostatus"), [](QWidget *parent) -> QWidget * { return new IOStatus(parent); }},
        {QStringLiteral("extStatus"), [](QWidget *parent) -> QWidget * { return new ExtentionBoardStatus(parent); }},
        {QStringLiteral("w_probeMacros"), [](QWidget *parent) -> QWidget * { return new ProbeMacroses(parent); }},
    };
    return factories;
}

ViewPanel::ViewPanel(QWidget *parent) : QWidget(parent), ui(new Ui::ViewPanel)
{
    ui->setupUi(this);
    // Each pointer is assigned anew because plug() deletes the placeholder it replaces; the old
    // pointer would dangle, and later code reaches the page through the form.
    ui->state = plug(ui->state);
    ui->iostatus = plug(ui->iostatus);
    ui->extStatus = plug(ui->extStatus);
    ui->w_probeMacros = plug(ui->w_probeMacros);
}

ViewPanel::~ViewPanel()
{
    delete ui;
}

QWidget *ViewPanel::plug(QWidget *placeholder)
{
    const auto it = pageFactories().constFind(placeholder->objectName());
    if (it == pageFactories().constEnd())
        return placeholder;
    QWidget *parent = placeholder->parentWidget();
    QWidget *page = (*it)(parent);
    page->setObjectName(placeholder->objectName());
    // replaceWidget() returns the placeholder's layout item, which now belongs to the caller, or
    // null when the layout did not hold it; delete accepts both. The placeholder goes last, since
    // its name and parent are still read above.
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(placeholder, page);
    delete placeholder;
    return page;
}

VisualizerWidget *ViewPanel::visualizerWidget() const
{
    return ui->visualizerWidget;
}

QTabWidget *ViewPanel::tabs() const
{
    return ui->t_display;
}

void ViewPanel::onInitDone()
{
    handDownTo(ui->visualizerWidget);
    // The probing page is left out because it gets what it needs through init() below. The cast
    // gives null for a page that takes no services, and that page is passed over.
    for (QWidget *page : {ui->state, ui->iostatus, ui->extStatus}) {
        if (auto *receiver = dynamic_cast<MainProviderInheritable *>(page))
            handDownTo(receiver);
    }
    if (auto *probing = qobject_cast<ProbeMacroses *>(ui->w_probeMacros))
        probing->init(appMacroManager(), mainExecutor(), appCncStatus());

    updateProbeTab();
    if (MainSettings *settings = appMainSettings())
        connect(settings->panelProbeVisible.events(), &AttrEvents::changed, this, &ViewPanel::updateProbeTab);
    if (controller::Controller *c = appController())
        connect(c, &controller::Controller::newSession, this, &ViewPanel::updateExtensionBoardTab);
    if (controller::config::Config *config = appConfig()) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    if (difference && difference->contains(controller::config::ConfigKeys::UART_DEVICE_TYPE))
                        updateExtensionBoardTab();
                });
    }
    updateExtensionBoardTab();
    // Set last, because hiding the current tab makes the tab widget move to another one; the panel
    // thus starts on the 3D view.
    ui->t_display->setCurrentIndex(ViewTab);
}

void ViewPanel::updateProbeTab()
{
    MainSettings *settings = appMainSettings();
    ui->t_display->setTabVisible(ProbeTab, settings && settings->panelProbeVisible.value());
}

// The tab stays hidden unless every condition holds. With the UART device at 3 and no CncInfo, the
// test is true && !false and the tab shows; with an info that reports an extension board it is
// true && !true and the tab hides.
void ViewPanel::updateExtensionBoardTab()
{
    bool visible = false;
    const controller::config::Config *config = appConfig();
    const controller::CncInfo *info = appCncInfo();
    // A board that has not reported $453 has no extension board.
    if (config && config->contains(controller::config::ConfigKeys::UART_DEVICE_TYPE)) {
        // A value that throws while being read leaves visible false. It is caught here because
        // this method also runs as a slot, and Qt does not support exceptions passing through
        // signal delivery.
        try {
            visible = config->isUartExtBoard() && !(info && info->isExtensionBoard());
        } catch (const std::exception &e) {
            qWarning() << "ViewPanel: the UART device type cannot be read:" << e.what();
        }
    }
    ui->t_display->setTabVisible(ExtensionBoardTab, visible);
}

void ViewPanel::applySettings()
{
    if (auto *status = qobject_cast<CncStatusSystem *>(ui->state))
        status->applySettings();
}
