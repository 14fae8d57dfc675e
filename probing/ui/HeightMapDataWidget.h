#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

class HeightMapData;
class HeightMapDrawSettings;
class HeightMapTableModel;
class LastPostable;
class ProbeSettings;
class QMenu;
class QPoint;

namespace Ui {
class HeightMapDataWidget;
}

namespace settings_adapter {
// The seventeen fields of the editor keep the operator's last grid in the
// "heightmap..." keys, so that a new map starts from it.
class HeightMapDataWidget : public SettingsAdapter<Ui::HeightMapDataWidget>
{
public:
    using SettingsAdapter<Ui::HeightMapDataWidget>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::HeightMapDataWidget *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The editor of the height map that the probing program measures. The main
// view shows it only in probe mode. Its "Settings" tab sets where and how
// densely the map is probed (coordinate kind, reference point, area, grid,
// Z top and bottom; the feed comes from "heightmapProbingFeed") and how it is
// drawn; "Auto" takes the area from the machine's travel (machine
// coordinates) or from the G-code program behind the map (work
// coordinates; 100 x 100 at the origin without one). Its "Points" tab
// shows the heights; points are edited there, and the selected ones are
// excluded from probing or included again through the context menu.
//
// An edit of a grid field applies at once to a map without heights. A map
// with heights first asks "Changing grid settings will reset probe data.
// Continue?": Yes applies everything edited while the question was open,
// No puts the fields back to the map's settings. The settings reach the map
// on a later turn of the event loop, once for a burst of edits. Draw
// settings apply at once and never ask. An area whose width or height is
// not above 0 (typed, or from "Auto" over a program without X or Y extent)
// is refused with a message, and the fields go back to the map's.
class HeightMapDataWidget : public QWidget,
                            public MainProviderInheritable,
                            public settings_adapter::HeightMapDataWidget
{
    Q_OBJECT
public:
    explicit HeightMapDataWidget(QWidget *parent = nullptr);
    ~HeightMapDataWidget() override;

    // The main view refreshes: the Settings tab works while nothing runs,
    // and the editor shows in probe mode only.
    void updateControls();
    // The main view applied the settings: the fields (and the feed of the
    // settings) reach the map without a question.
    void applySettings();
    // Reads the file into the map; a file that cannot be opened or used
    // (HeightMapData::load) is shown in a critical box, changes nothing and
    // gives false.
    bool loadFile(const QString &path);

    Ui::HeightMapDataWidget *form() const { return ui; }
    HeightMapTableModel *model() const { return m_model; }
    QMenu *contextMenu() const { return m_menu; }
    // The map of the probing program; null before the services are set.
    HeightMapData *heightMapData() const;

    // The settings the fields describe now.
    ProbeSettings probeSettingsFromWidgets() const;
    HeightMapDrawSettings drawSettingsFromWidgets() const;

protected:
    void onInitDone() override;

private slots:
    void on_cmdHeightMapBorderAuto_clicked();

private:
    void applyDrawSettings();
    void onProbeSettingsEdited();
    void applyProbeSettings();
    void updateWidgetsFromData();
    void adjustTableColumns();
    void showContextMenu(const QPoint &point);

    Ui::HeightMapDataWidget *ui;
    HeightMapTableModel *m_model;
    QMenu *m_menu = nullptr;
    LastPostable *m_applyPost;
    LastPostable *m_columnsPost;
    // The fields are being filled from the map: that is no edit.
    bool m_filling = false;
};
