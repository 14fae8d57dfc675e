#pragma once

#include "machine/MainProviderInheritable.h"
#include "program/BoundingBox.h"
#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

class RepeatTaskListAttributes;
class QButtonGroup;

namespace Ui {
class ProgramControlPanel;
}

namespace settings_adapter {
// "Autoscroll" under "autoScroll".
class ProgramControlPanel : public SettingsAdapter<Ui::ProgramControlPanel>
{
public:
    using SettingsAdapter<Ui::ProgramControlPanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::ProgramControlPanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The strip under the program table with which the operator opens a
// program, rewinds it, starts, pauses, resumes and aborts it (keeping the
// interrupted program for a restore, or not), traces its bounds, and sets
// three options: repeat the task list, check mode and following the
// running line in the table.
//
// The panel runs nothing itself: every action goes to the main executor,
// the active program, the task list holder (its repeat and check-mode
// wishes) or the programs orchestrator, and every enabled, checked and
// caption state is recomputed from them on each refresh
// (updateControlsState); nothing is remembered between refreshes. Start is
// offered when there is work, as the executor finds it: the task list's
// enabled tasks, or else the active program once it has lines. "Repeat"
// is off and locked while the task list repeats by its own mode.
//
// Start and Pause are one exclusive pair. Start starts the work, or resumes
// a held program, without a question, except in probe mode, where it first
// asks whether the work zero of Z is set on the workpiece. A new run is
// offered only while the executor may start one (canStart: the machine at
// rest, not jogging, homing or holding); a resume of our own run stays
// offered. A refresh sets their checked states without reaching the start
// handler. The start key (requestStart) hands the start to the executor's
// requestStart, which asks "Run G code program %1?" first (in probe mode
// "Run height map probing %1?" and then the Probe button's question) as a
// question before motion, and resumes our own held run without one.
//
// The start key is the hot key "Send G code" (Return), and "Send G code or
// pause" (Space) while nothing runs.
class ProgramControlPanel : public QWidget, public MainProviderInheritable, public settings_adapter::ProgramControlPanel
{
    Q_OBJECT
public:
    explicit ProgramControlPanel(QWidget *parent = nullptr);
    ~ProgramControlPanel() override;

    void updateControlsState();
    // The start key: the executor's requestStart, while Start is offered.
    void requestStart();
    void setAutoScroll(bool on);
    bool isAutoScroll() const;
    void adjustCheckBoxWidths();

    Ui::ProgramControlPanel *form() const { return ui; }

signals:
    void fileOpenClicked();
    void fileResetClicked();

protected:
    void onInitDone() override;

private slots:
    void on_chkRepeat_stateChanged(int state);
    void on_chkTestMode_clicked(bool checked);
    void on_cmdMoveAroundBorders_clicked();
    void on_cmdFileAbort_clicked();
    void on_cmdFileAbortAndRemember_clicked();
    void on_cmdFileOpen_clicked();
    void on_cmdFileReset_clicked();

private:
    void attachTaskList(RepeatTaskListAttributes *list);
    void updateStartEnabled();
    bool hasWork() const;
    void updateStartPauseState();
    void onStartPauseToggled(int id, bool checked);
    bool confirmStart(int id);
    // The probe's question about the work zero of Z; true for Yes.
    bool confirmProbeStart();
    void setStartChecked(bool checked);
    bool canTogglePause() const;
    // The active program's toolpath bounds; the cleared box without a toolpath.
    BoundingBox activeProgramBounds() const;
    void startOrTogglePause();

    Ui::ProgramControlPanel *ui;
    QButtonGroup *m_startPauseGroup;
};
