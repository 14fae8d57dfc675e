#pragma once

#include <QWidget>

namespace Ui {
class ToolModelsSettingsPage;
}

// The settings page of the tool models drawn in the 3D view: mill, laser,
// tangential blade and plasma torch. Its widgets are bound by the settings
// dialog's adapter. The cone angle can be edited only for a conic mill; the
// dialog shows the blade and the torch only where the machine has them.
class ToolModelsSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ToolModelsSettingsPage(QWidget *parent = nullptr);
    ~ToolModelsSettingsPage() override;

    Ui::ToolModelsSettingsPage *form() const { return ui; }

    // The blade model with advanced mode on; the torch model on boards with plasma.
    void setBladeShown(bool shown);
    void setPlasmaShown(bool shown);

private slots:
    void on_cb_MillType_currentIndexChanged(int index);

private:
    Ui::ToolModelsSettingsPage *ui;
};
