/*
 * Holds three macro pages in the tabs of one form and passes the load, accept, reject and select
 * calls on to them. The constructor builds the pages without a parent; adding each to a tab's
 * layout makes that tab its parent, so Qt deletes them with the widget tree. The user macros page
 * comes first in each pass.
 */
#include "ui/settings/MacrosTabsPage.h"

#include "core/MainProvider.h"
#include "settings/MainSettings.h"
#include "ui/settings/MacroCallsSettingsPage.h"
#include "ui/settings/MacrosSettingsPage.h"
#include "ui/settings/ProbeMacrosSettingsPage.h"
#include "ui/settings/ToolChangeMacrosSettingsPage.h"

#include "ui_MacrosTabsPage.h"

#include <QVBoxLayout>

namespace {
void addToTab(QWidget *tab, QWidget *page)
{
    // A widget takes only one layout, so one the form has already set is reused.
    if (!tab->layout())
        tab->setLayout(new QVBoxLayout);
    tab->layout()->addWidget(page);
}
} // namespace

MacrosTabsPage::MacrosTabsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MacrosTabsPage)
    , m_macrosPage(new MacrosSettingsPage)
    , m_probeMacrosPage(new ProbeMacrosSettingsPage)
    , m_toolChangeMacrosPage(new ToolChangeMacrosSettingsPage)
{
    ui->setupUi(this);
    addToTab(ui->tab, m_macrosPage);
    addToTab(ui->tab_2, m_probeMacrosPage);
    addToTab(ui->tab_3, m_toolChangeMacrosPage);
}

MacrosTabsPage::~MacrosTabsPage()
{
    delete ui;
}

void MacrosTabsPage::loadPages(MacroCallsSettingsPage *macroCalls)
{
    const MainProvider *provider = MainProvider::instance();
    const MainSettings *settings = provider ? provider->mainSettings() : nullptr;
    ui->tabWidget->setTabVisible(1, settings && settings->panelProbeVisible.value());
    m_macrosPage->load();
    // This has to follow the load above, since the macro calls page is handed that page's model.
    if (macroCalls)
        macroCalls->load(m_macrosPage->macrosModel());
    m_probeMacrosPage->load();
    m_toolChangeMacrosPage->load();
}

void MacrosTabsPage::acceptPages()
{
    m_macrosPage->save();
    m_probeMacrosPage->save();
    m_toolChangeMacrosPage->save();
}

void MacrosTabsPage::rejectPages()
{
    m_macrosPage->revert();
    m_probeMacrosPage->revert();
}

void MacrosTabsPage::selectMacro(const QUuid &id)
{
    m_macrosPage->selectMacro(id);
}
