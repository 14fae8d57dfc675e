#pragma once

#include "controller/config/Config.h"

#include <QPointer>
#include <QWidget>

namespace Ui {
class RepeatSettingsWidget;
}

// The form of a task list's repetition: Off, Cyclic (a count, 0 endless) or
// By grid (cells of a rectangular grid visited in a chosen order), with a
// pause after each pass. It holds no settings: its owner fills it and reads
// it back through the accessors. repeatCount() is the number of passes the
// mode means: 1 for Off, the count for Cyclic, the cells for By grid.
//
// The cell sizes and the grid origin stay within the machine's travel
// ($130, $131): at construction with the travel as it is, on a change of
// the configuration in whole millimetres. A travel the configuration does
// not hold yet (no board) leaves the form's own ranges. "Current" and
// "Work Zero" take the origin from the machine position or the work offset.
class RepeatSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RepeatSettingsWidget(QWidget *parent = nullptr);
    ~RepeatSettingsWidget() override;

    int repeatMode() const;
    void setRepeatMode(int mode);
    int repeatCount() const;
    // The count box only, whatever the mode.
    void setRepeatCount(int count);
    bool pauseAfterIteration() const;
    void setPauseAfterIteration(bool on);
    int gridSizeX() const;
    void setGridSizeX(int size);
    int gridSizeY() const;
    void setGridSizeY(int size);
    double cellSizeX() const;
    void setCellSizeX(double size);
    double cellSizeY() const;
    void setCellSizeY(double size);
    double gridOriginX() const;
    void setGridOriginX(double x);
    double gridOriginY() const;
    void setGridOriginY(double y);
    int strategy() const;
    void setStrategy(int strategy);

    // 0: "Repeat task list mode", 1: "Repeat task mode"; others change nothing.
    void setScope(int scope);
    void updateModeWidgets();
    void applyTravelLimits(const controller::config::Config &config);

    Ui::RepeatSettingsWidget *form() const { return ui; }

public slots:
    void onMainConfigChanged(const controller::config::Config &difference);

private slots:
    void on_cb_repeadMode_currentIndexChanged(int index);
    void on_btn_current_clicked();
    void on_btn_workZero_clicked();

private:
    Ui::RepeatSettingsWidget *ui;
};
