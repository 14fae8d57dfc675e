#pragma once

#include "program/BoundingBox.h"

#include <QDialog>
#include <QMetaObject>

class IJogController;
class MainSettings;
namespace controller {
class CncDataProvider;
}
namespace Ui {
class frmMoveAroundBorders;
}

// Lets the machine trace the rectangle the program occupies in X and Y: a
// feed from the jog feeds and whether to go to the safe position first,
// then Start has the jog controller send the safe-position lines and five
// absolute jog moves along the four sides (jogAround). Cancel stops them
// with the jog controller's stop; it is offered from Start on (the safe
// position's moves too), and closing the dialog while its trace is under
// way stops it as well, so that no jog line follows a closed dialog.
// Start is offered only while the machine is idle and no trace of this
// dialog is under way (from Start until the jog controller tells that the
// machine rests after it, whatever the reports say in between); the title
// says when the machine is not idle. No button is a default one: Return,
// pressed or held, starts nothing. The dialog counts as started while the
// status reports Jog. It closes itself once its trace has gone all the way
// round and the machine rests (a cancelled or refused trace leaves it open),
// and it is not modal: the window it belongs to takes clicks while it is
// open, also should it fall behind. The two choices are kept in the settings
// ("moveBordersOnSafeHeight", and the index of the feed in
// "moveBordersFeedRate"), written at each change.
class frmMoveAroundBorders : public QDialog
{
    Q_OBJECT
public:
    // Shows a new dialog over the parent's window, or brings the one open
    // there to the front; it deletes itself when closed.
    static frmMoveAroundBorders *open(const BoundingBox &bounds, controller::CncDataProvider *provider,
                                      IJogController *jogController, MainSettings *settings, QWidget *parent);

    explicit frmMoveAroundBorders(QWidget *parent = nullptr);
    ~frmMoveAroundBorders() override;

    void init(const BoundingBox &bounds, controller::CncDataProvider *provider, IJogController *jogController,
              MainSettings *settings);
    int feedRate() const;
    bool moveToSafePosition() const;
    bool isStarted() const { return m_started; }
    // A trace started here is not over yet.
    bool isTracing() const { return m_tracing; }

public slots:
    void on_pushButtonStart_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonClose_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void start();
    void cancelJog();
    void updateState();
    void onStatusChanged();
    void saveSettings();

    Ui::frmMoveAroundBorders *ui;
    controller::CncDataProvider *m_provider = nullptr;
    IJogController *m_jogController = nullptr;
    bool m_started = false;
    bool m_tracing = false;
    BoundingBox m_bounds;
    MainSettings *m_settings = nullptr;
    QMetaObject::Connection m_statusConnection;
};
