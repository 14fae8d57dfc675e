#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

class HeightMapData;
class HeightMapDataWidget;
class ProbeProgram;

namespace Ui {
class HeightmapPanel;
}

namespace settings_adapter {
// Whether the panel is folded: "heightmapPanel".
class HeightmapPanel : public SettingsAdapter<Ui::HeightmapPanel>
{
public:
    using SettingsAdapter<Ui::HeightmapPanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::HeightmapPanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The side panel of the one height map the program works with, the probing
// program's: whether it is applied to the active G-code program ("Use
// heightmap", kept by the programs orchestrator), which file it is, and
// Create, Load, Edit/Close and Save. Edit enters probe mode (the probing
// program becomes the active one and the editor shows), Close leaves it;
// Create and Load enter it too. While the map is in use it is withdrawn from
// the G-code program before that goes to the background, and applied again
// when it comes back. The panel sends nothing to the controller.
//
// "Use heightmap" checked means the G-code program runs compensated: when
// the map cannot be applied (an aborted or failed build, a map without
// area, a map file of a restored run that cannot be read) the box is
// cleared and the operator told why.
//
// The main view routes File Save, Save As and its unsaved-changes question
// here while the probing program is active. "Heightmap file was changed.
// Save?" (Yes, No, Cancel): Cancel stops the action, and so does a Yes whose
// save was cancelled or failed, so that no change is lost unasked.
//
// The map's probed heights are in millimetres: when the display units are
// inches the probing program's converter multiplies them by 25.4.
class HeightmapPanel : public QWidget, public MainProviderInheritable, public settings_adapter::HeightmapPanel
{
    Q_OBJECT
public:
    explicit HeightmapPanel(QWidget *parent = nullptr);
    ~HeightmapPanel() override;

    void setHeightMapDataWidget(HeightMapDataWidget *editor) { m_editor = editor; }
    HeightMapDataWidget *heightMapDataWidget() const { return m_editor; }

    // Shown while "panelHeightmapVisible" is on.
    void updateVisibility();
    // Nothing but the fold works while something runs; Edit reads "Close"
    // in probe mode; Use heightmap works outside probe mode with a map.
    void updateControls();
    // Applies the map to the active G-code program (true) or withdraws it.
    void applyHeightMap(bool apply);
    // File Save and Save As of the map; false when nothing was written.
    bool save();
    bool saveAs();
    // True when the caller may go on: nothing to save, No, or a Yes whose
    // save worked.
    bool maybeSave();
    void addRecentFile(const QString &path);
    void setAppliedFile(const QString &path);

    Ui::HeightmapPanel *form() const { return ui; }
    HeightMapData *heightMapData() const;

signals:
    // Create: the main view runs its File New.
    void createNewFile();

protected:
    void onInitDone() override;

private slots:
    void on_cmdHeightMapCreate_clicked();
    void on_cmdHeightMapLoad_clicked();
    void on_cmdHeightMapEdit_clicked();
    void on_cmdHeightMapSave_clicked();
    void on_chkHeightMapUse_clicked(bool checked);
    void on_chkHeightMapUse_stateChanged(int state);
    void on_grpHeightMap_toggled(bool checked);

private:
    ProbeProgram *probeProgram() const;
    void showFileName();
    void tellSaveFailed(const QString &path);
    void toggleEditMode();
    void onRequestApplyHeightMap();
    // The program keeps its own lines: the box goes off, with the reason.
    void onHeightMapNotApplied(const QString &reason);

    Ui::HeightmapPanel *ui;
    HeightMapDataWidget *m_editor = nullptr;
};
