#pragma once

#include "nodes/WorkProfile.h"

#include <QPointer>
#include <QWidget>

class QTableWidgetItem;

namespace Ui {
class WorkProfileWidget;
}

// The page on which the work profiles are seen, added, edited and deleted:
// the table lists the work profile manager's profiles, the area below shows
// one, the current profile, and stores it through the manager. The base
// profile's name, rates, accelerations and junction deviation follow the
// controller configuration and are not editable here; its feed override and
// working feed rate are. The working feed rate never exceeds the smaller of
// the X and Y rates. The tools dialog hosts the page and calls applyChanges()
// on OK (false keeps it open).
//
// A profile made by Add is the page's until it is stored; the current
// profile reads as none once the manager has deleted it.
class WorkProfileWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WorkProfileWidget(QWidget *parent = nullptr);
    ~WorkProfileWidget() override;

    // Stores the edit area into the current profile; false only when its
    // name is refused (nothing is stored then). True without a profile.
    bool applyChanges();
    // As a new page: the board's axes and limits, the stored profiles, none
    // of them in the edit area (a profile added and not stored goes).
    void reload();

    WorkProfile *currentProfile() const { return m_current; }
    Ui::WorkProfileWidget *form() const { return ui; }

private slots:
    void on_btn_addNode_clicked();
    void on_btn_apply_clicked();
    void on_chb_ignoreRate_toggled(bool checked);
    void on_tw_profilesList_itemClicked(QTableWidgetItem *item);
    void on_btn_deleteNode_clicked();
    void on_btn_deleteAllNode_clicked();
    void on_btn_reset_clicked();
    void setWorkProfileList();

private:
    void setRateLimits();
    void updateAxisRows();
    void updateUnitLabels();
    void fillForm(WorkProfile *profile);
    void updateFeedRateLimit();
    void setEditEnabled(bool enabled);
    bool validateName();
    void formToProfile(WorkProfile *profile);
    void selectCurrentRow();
    void deleteAllProfiles();
    WorkProfile *profileOfRow(int row) const;
    // A profile of Add that was never stored.
    void dropUnstoredProfile();

    Ui::WorkProfileWidget *ui;
    QPointer<WorkProfile> m_current;
};
