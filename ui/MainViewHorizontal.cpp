#include "ui/MainViewHorizontal.h"

#include "ui_MainViewHorizontal.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "execution/ActiveProgramHolder.h"
#include "input/Actions.h"
#include "settings/MainSettings.h"
#include "widgets/ScreenFit.h"

#include <QStackedWidget>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

MainViewHorizontal::MainViewHorizontal(QWidget *parent) : MainView(parent), m_form(new Ui::MainViewHorizontal)
{
    m_form->setupUi(this);
    m_form->stateWidget->setMinimumWidth(300);
    m_form->scaPanelRight->setFitWidth(true);
    m_form->scaPanelRight->setDragScroll(true);
    m_form->splitProgram->setStretchFactor(0, 1);
    m_form->splitProgram->setStretchFactor(1, 1);
    m_form->splitConsole->setStretchFactor(0, 1);
    m_form->splitConsole->setStretchFactor(1, 0);
    QMargins margins = m_form->splitConsole->contentsMargins();
    margins.setTop(2);
    m_form->splitConsole->setContentsMargins(margins);

    setUi(placesOf(m_form));
    // The left panel is as wide as its current tab needs, not as its widest
    // one: on a small screen the console still finds room beside it.
    screen_fit::sizeToCurrentPage(
        m_form->scaPanelLeft->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly));
    connect(m_form->scaPanelLeft, &QTabWidget::currentChanged, this, [this]() { fitLeftPanel(); });
    // The first split until a saved one is restored: the program column
    // splits evenly; the console keeps its natural width (stretch 0).
    splitByStretchFactors(m_form->splitProgram);
}

MainViewHorizontal::~MainViewHorizontal()
{
    delete m_form;
}

void MainViewHorizontal::updateState()
{
    MainView::updateState();
    controller::CncInfo *info = appCncInfo();
    const bool extension = info && info->isExtensionBoard();
    QTabBar *tabs = m_form->scaPanelLeft->tabBar();
    tabs->setTabVisible(0, !extension);
    tabs->setTabVisible(2, !extension);
    ActiveProgramHolder *holder = activeProgramHolder();
    m_form->f_program->setProperty("overrided", holder && holder->isProbeMode());
    m_form->f_program->style()->unpolish(m_form->f_program);
    m_form->f_program->style()->polish(m_form->f_program);
}

void MainViewHorizontal::showEvent(QShowEvent *event)
{
    MainView::showEvent(event);
    fitLeftPanel();
}

bool MainViewHorizontal::event(QEvent *event)
{
    // The view's minimum changed (a panel shown, the console opened): the
    // room for the widest tab is looked at again, once the layout is done.
    if (event->type() == QEvent::LayoutRequest && !m_fitPosted) {
        m_fitPosted = true;
        QTimer::singleShot(0, this, [this]() {
            m_fitPosted = false;
            fitLeftPanel();
        });
    }
    return MainView::event(event);
}

void MainViewHorizontal::fitLeftPanel()
{
    QTabWidget *tabs = m_form->scaPanelLeft;
    auto *pages = tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QWidget *window = this->window();
    if (!pages || !window || !isVisible())
        return;
    int widest = 0;
    for (int i = 0; i < pages->count(); ++i) {
        if (tabs->isTabVisible(i))
            widest = std::max(widest, pages->widget(i)->minimumSizeHint().width());
    }
    // The hints leave the explicit minimum out: the panel as its current
    // tab alone has it, and as its widest would.
    const int own = tabs->minimumSizeHint().width();
    const int panel = own - pages->minimumSizeHint().width() + widest;
    // The view's other columns, and what the window puts around the view
    // (its frame), against the screen's free width.
    const int others = minimumSizeHint().width() - std::max(own, tabs->minimumWidth());
    const int around = std::max(0, window->frameGeometry().width() - width());
    tabs->setMinimumWidth(others + panel + around <= screen_fit::freeArea(window).width() ? panel : 0);
}

void MainViewHorizontal::onInitDone()
{
    MainView::onInitDone();
    hotkey::Actions *actions = MainProvider::instance() ? appActions() : nullptr;
    if (hotkey::Action *leftPanel = actions ? actions->action(hotkey::HotKeys::LEFT_PANEL) : nullptr) {
        connect(leftPanel, &hotkey::Action::fired, this, [this]() {
            MainSettings *settings = appMainSettings();
            setLeftPanelVisible(settings && settings->panelLeftVisible.value());
        });
    }
}

void MainViewHorizontal::applySettings()
{
    MainView::applySettings();
    MainSettings *settings = appMainSettings();
    setLeftPanelVisible(settings && settings->panelLeftVisible.value());
}

void MainViewHorizontal::setLeftPanelVisible(bool visible)
{
    MainSettings *settings = appMainSettings();
    const bool anyPanel = settings
        && (settings->panelUserCommandsVisible.value() || settings->panelOverridingVisible.value()
            || settings->panelHeightmapVisible.value() || settings->panelRevolvingAxisVisible.value());
    m_form->wgtPanelLeft->setVisible(visible && anyPanel);
}

QList<ui_binders::UIBinder *> MainViewHorizontal::getBinders(Ui::MainView *record, MainSettings *settings)
{
    QList<ui_binders::UIBinder *> binders = MainView::getBinders(record, settings);
    binders << splitterBinder(m_form->splitProgram, &settings->splitProgram)
            << splitterBinder(m_form->splitConsole, &settings->splitConsole);
    return binders;
}
