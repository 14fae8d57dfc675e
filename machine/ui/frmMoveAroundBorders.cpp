#include "machine/ui/frmMoveAroundBorders.h"

#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "machine/IJogController.h"
#include "machine/ui/JogWidget.h"
#include "settings/MainSettings.h"
#include "widgets/MotionQuestion.h"

#include "ui_frmMoveAroundBorders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QPointer>

frmMoveAroundBorders *frmMoveAroundBorders::open(const BoundingBox &bounds, controller::CncDataProvider *provider,
                                                 IJogController *jogController, MainSettings *settings,
                                                 QWidget *parent)
{
    // One at a time: a second open brings the open one to the front.
    QWidget *window = parent ? parent->window() : nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *open = qobject_cast<frmMoveAroundBorders *>(widget);
        QWidget *over = open && open->parentWidget() ? open->parentWidget()->window() : nullptr;
        if (open && open->isVisible() && over == window) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto *dialog = new frmMoveAroundBorders(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->init(bounds, provider, jogController, settings);
    // Not modal: should it fall behind the window, the window still works.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    return dialog;
}

frmMoveAroundBorders::frmMoveAroundBorders(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmMoveAroundBorders)
{
    ui->setupUi(this);
    // Start moves the machine: Return in the form, or held on, starts nothing.
    motion_question::keepFormFromDefault(this);
}

frmMoveAroundBorders::~frmMoveAroundBorders()
{
    delete ui;
}

void frmMoveAroundBorders::init(const BoundingBox &bounds, controller::CncDataProvider *provider,
                                IJogController *jogController, MainSettings *settings)
{
    m_bounds = bounds;
    m_provider = provider;
    m_jogController = jogController;
    m_settings = settings;
    fillFeedCombo(ui->cboFeedRate, jogController, controller::X);
    ui->checkBoxMoveToSafePos->setChecked(true);
}

int frmMoveAroundBorders::feedRate() const
{
    return ui->cboFeedRate->currentText().toInt(nullptr, 10);
}

bool frmMoveAroundBorders::moveToSafePosition() const
{
    return ui->checkBoxMoveToSafePos->isChecked();
}

void frmMoveAroundBorders::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_settings) {
        ui->checkBoxMoveToSafePos->setChecked(m_settings->moveBordersOnSafeHeight.value());
        ui->cboFeedRate->setCurrentIndex(m_settings->moveBordersFeedRate.value());
    }
    if (controller::CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr) {
        disconnect(m_statusConnection);
        m_statusConnection =
            connect(status, &controller::CncStatus::statusChanged, this, &frmMoveAroundBorders::onStatusChanged);
    }
    connect(ui->cboFeedRate, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &frmMoveAroundBorders::saveSettings, Qt::UniqueConnection);
    connect(ui->checkBoxMoveToSafePos, &QCheckBox::stateChanged, this, &frmMoveAroundBorders::saveSettings,
            Qt::UniqueConnection);
    updateState();
}

void frmMoveAroundBorders::saveSettings()
{
    if (!m_settings)
        return;
    m_settings->moveBordersOnSafeHeight.setValue(ui->checkBoxMoveToSafePos->isChecked());
    m_settings->moveBordersFeedRate.setValue(ui->cboFeedRate->currentIndex());
    m_settings->save();
}

void frmMoveAroundBorders::updateState()
{
    controller::CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr;
    const bool idle = status && status->isIdle();
    const bool startable = !m_started && !m_tracing && idle;
    ui->cboFeedRate->setEnabled(startable);
    ui->checkBoxMoveToSafePos->setEnabled(startable);
    ui->pushButtonStart->setEnabled(startable);
    // A trace can be cancelled from its start on, its safe position too.
    ui->pushButtonCancel->setEnabled(m_started || m_tracing);
    ui->pushButtonClose->setEnabled(true);
    setWindowTitle(idle ? tr("Move Around Borders") : tr("Move Around Borders (Machine not idle!)"));
}

void frmMoveAroundBorders::onStatusChanged()
{
    controller::CncStatus *status = m_provider->cncStatus();
    if (m_started && !status->isJog())
        m_started = false;
    else if (status->isJog())
        m_started = true;
    updateState();
}

void frmMoveAroundBorders::start()
{
    // One trace at a time: the status reports between its lines (Idle
    // after the safe position, before the first jog is read) do not tell
    // that it is over, only the jog controller does.
    if (!m_jogController || m_tracing)
        return;
    m_tracing = true;
    QPointer<frmMoveAroundBorders> self(this);
    m_jogController->jogAround(m_bounds.min(), m_bounds.max(), feedRate(), moveToSafePosition(),
                               [self](bool completed) {
                                   if (!self)
                                       return;
                                   qDebug() << "frmMoveAroundBorders: the trace is over, completed:" << completed;
                                   self->m_tracing = false;
                                   self->updateState();
                                   // Done with: it does not stay behind the
                                   // window. A stopped or refused trace
                                   // stays, to be started again.
                                   if (completed)
                                       self->close();
                               });
}

void frmMoveAroundBorders::on_pushButtonStart_clicked()
{
    start();
    updateState();
}

void frmMoveAroundBorders::cancelJog()
{
    qDebug() << "frmMoveAroundBorders::cancelJog";
    if (m_jogController)
        m_jogController->cancelJog();
    m_started = false;
}

void frmMoveAroundBorders::on_pushButtonCancel_clicked()
{
    cancelJog();
    updateState();
}

void frmMoveAroundBorders::on_pushButtonClose_clicked()
{
    // No trace of a closed dialog goes on, nor starts after its safe position.
    if (m_started || m_tracing)
        cancelJog();
    done(0);
}

void frmMoveAroundBorders::closeEvent(QCloseEvent *event)
{
    if (m_started || m_tracing)
        cancelJog();
    disconnect(m_statusConnection);
    event->accept();
}
