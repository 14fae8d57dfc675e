/*
 * Passes the window's buttons on to its two tabs and ties its lifetime to closing.
 */
#include "input/ui/RemoteControlSettings.h"

#include "ui_RemoteControlSettings.h"

#include "input/InputResources.h"
#include "settings/ui/WindowGeometryManager.h"
#include "widgets/ThemeManager.h"

#include <QCloseEvent>

RemoteControlSettings::RemoteControlSettings(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::RemoteControlSettings)
{
    initInputResources();
    ui->setupUi(this);
    // close() schedules the deletion, so the window must be created with new and not be used by
    // its opener after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    if (ThemeManager *themes = ThemeManager::instance())
        themes->attachToolButtons(this);
    if (WindowGeometryManager *geometry = WindowGeometryManager::instance())
        geometry->add(this);
}

RemoteControlSettings::~RemoteControlSettings()
{
    delete ui;
}

void RemoteControlSettings::on_okButton_clicked()
{
    // Both tabs are applied before close(), which makes the gamepad page release its bindings.
    ui->tab_controlPanel->apply();
    ui->tab_gamepad->apply();
    close();
}

void RemoteControlSettings::on_cancelButton_clicked()
{
    ui->tab_gamepad->cancel();
    close();
}

void RemoteControlSettings::on_applyButton_clicked()
{
    ui->tab_controlPanel->apply();
    ui->tab_gamepad->apply();
}

void RemoteControlSettings::closeEvent(QCloseEvent *event)
{
    // Qt sends no close event to child widgets when their window closes, so the page is closed
    // explicitly.
    ui->tab_gamepad->close();
    QMainWindow::closeEvent(event);
}
