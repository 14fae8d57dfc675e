/*
 * Builds the portrait view from its own form: the constructor creates the widgets, passes them to
 * the base class through setUi and sets a first split, while getBinders adds the splitter to the
 * base's bindings.
 */
#include "ui/MainViewVertical.h"

#include "ui_MainViewVertical.h"

#include "settings/MainSettings.h"

MainViewVertical::MainViewVertical(QWidget *parent) : MainView(parent), m_form(new Ui::MainViewVertical)
{
    m_form->setupUi(this);
    m_form->splitter->setStretchFactor(0, 3);
    m_form->splitter->setStretchFactor(1, 1);
    m_form->splitter->setStretchFactor(2, 1);

    // Relies on setupUi above, which creates the widgets handed over here.
    setUi(placesOf(m_form));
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
