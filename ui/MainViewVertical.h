#pragma once

#include "ui/MainView.h"

namespace Ui {
class MainViewVertical;
}

// The portrait layout: three rows under one vertical splitter (3D view with
// the control panel, the program table with the state panel, a tab widget
// with every other panel, the jog panel and the console). The splitter's
// state is kept under "splitVertical".
class MainViewVertical : public MainView
{
    Q_OBJECT
public:
    explicit MainViewVertical(QWidget *parent = nullptr);
    ~MainViewVertical() override;

    // The view's binders, then "splitVertical".
    QList<ui_binders::UIBinder *> getBinders(Ui::MainView *record, MainSettings *settings) override;

    Ui::MainViewVertical *form() const { return m_form; }

private:
    Ui::MainViewVertical *m_form;
};
