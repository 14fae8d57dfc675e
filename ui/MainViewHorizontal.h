#pragma once

#include "ui/MainView.h"

namespace Ui {
class MainViewHorizontal;
}

// The landscape layout: a tabbed column of panels at the left, the program
// (3D view above the table) and the console in the middle, positions,
// control and jog panels at the right. The left column can be shown and
// hidden; its "Exec nodes" and "Tasks" tabs hide while an extension board is
// connected; the program frame carries "overrided" in probe mode. The
// splitters' states are kept under "splitProgram" and "splitConsole".
class MainViewHorizontal : public MainView
{
    Q_OBJECT
public:
    explicit MainViewHorizontal(QWidget *parent = nullptr);
    ~MainViewHorizontal() override;

    void updateState() override;
    void applySettings() override;
    // The view's binders, then "splitProgram" and "splitConsole".
    QList<ui_binders::UIBinder *> getBinders(Ui::MainView *record, MainSettings *settings) override;

    // Shown only with the flag and at least one of the left column's panels on.
    void setLeftPanelVisible(bool visible);
    Ui::MainViewHorizontal *form() const { return m_form; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    // The view's, then the left panel's hot key: the column shows as
    // "panelLeftVisible" says, which the window's menu entry of the same key
    // flips.
    void onInitDone() override;

private:
    // As wide as its widest tab where the screen has room for the window at
    // that width, so that opening a tab never makes the window grow; else
    // as its current tab needs.
    void fitLeftPanel();

    Ui::MainViewHorizontal *m_form;
    bool m_fitPosted = false;
};
