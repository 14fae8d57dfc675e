#include "ui/MainViewVertical.h"

#include "ui_MainViewVertical.h"

#include "settings/MainSettings.h"

MainViewVertical::MainViewVertical(QWidget *parent) : MainView(parent), m_form(new Ui::MainViewVertical)
{
    m_form->setupUi(this);
    m_form->splitter->setStretchFactor(0, 3);
    m_form->splitter->setStretchFactor(1, 1);
    m_form->splitter->setStretchFactor(2, 1);

    auto *record = new Ui::MainView;
    record->viewWidget = m_form->viewWidget;
    record->tblProgram = m_form->tblProgram;
    record->heightMapDataWidget = m_form->heightMapDataWidget;
    record->programControlWidget = m_form->programControlWidget;
    record->console = m_form->console;
    record->macroPanel = m_form->macroPanel;
    record->revolvingAxisWidget = m_form->revolvingAxisWidget;
    record->stateWidget = m_form->stateWidget;
    record->controlWidget = m_form->controlWidget;
    record->jogWidget = m_form->jogWidget;
    record->coordSystemWidget = m_form->coordSystemWidget;
    record->overridingWidget = m_form->overridingWidget;
    record->userCommandsWidget = m_form->userCommandsWidget;
    record->heightmapWidget = m_form->heightmapWidget;
    record->toolWidget = m_form->toolWidget;
    record->tasksWidget = m_form->tasksWidget;
    record->thcWidget = m_form->thcWidget;
    record->toolChangeWidget = m_form->toolChangeWidget;
    setUi(record);
    // The first split until a saved one is restored.
    splitByStretchFactors(m_form->splitter);
}

MainViewVertical::~MainViewVertical()
{
    delete m_form;
}

QList<ui_binders::UIBinder *> MainViewVertical::getBinders(Ui::MainView *record, MainSettings *settings)
{
    QList<ui_binders::UIBinder *> binders = MainView::getBinders(record, settings);
    binders << splitterBinder(m_form->splitter, &settings->splitVertical);
    return binders;
}
