/*
 * Runs the form of the repetition settings and keeps its limits in step with the board's
 * configuration. The index of the mode box decides both which panels are visible and how
 * repeatCount is worked out. Travel limits come from the whole configuration at construction and
 * from differences afterwards, and go straight into the ranges of the spin boxes. The two origin
 * buttons scale the board's figures to millimetres: one fills the boxes at once, the other when
 * its command has been answered.
 */
#include "tasks/ui/RepeatSettingsWidget.h"

#include "ui_RepeatSettingsWidget.h"

#include "controller/CncGrblParams.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/command/Command.h"
#include "core/MainProvider.h"
#include "execution/ModalFrame.h"

#include <QDebug>
#include <QPointer>

#include <optional>

#include <cmath>

namespace {

// The controller is asked for only when a MainProvider exists; callers take null to mean that
// there is nothing to read from.
controller::Controller *currentController()
{
    return MainProvider::instance() ? appController() : nullptr;
}

} // namespace

RepeatSettingsWidget::RepeatSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RepeatSettingsWidget)
{
    ui->setupUi(this);
    // The slot runs only on a change of index, so the initial state of the panels needs a call of
    // its own.
    updateModeWidgets();
    controller::Controller *c = currentController();
    if (controller::config::Config *config = c ? c->config() : nullptr) {
        applyTravelLimits(*config);
        connect(config, &controller::config::Config::changed, this,
                [this](controller::config::Config::SPtr difference) {
                    if (difference)
                        onMainConfigChanged(*difference);
                });
    }
}

RepeatSettingsWidget::~RepeatSettingsWidget()
{
    delete ui;
}

// Connected by name in setupUi, so this method and the combo box in the form must keep the same
// spelling. The index is ignored because updateModeWidgets reads it from the box.
void RepeatSettingsWidget::on_cb_repeadMode_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    updateModeWidgets();
}

void RepeatSettingsWidget::updateModeWidgets()
{
    // Mode 0 hides the settings altogether, 1 shows them with the count panel, 2 with the grid
    // panel.
    const int mode = ui->cb_repeadMode->currentIndex();
    ui->w_settings->setVisible(mode != 0);
    ui->w_cyclic->setVisible(mode == 1);
    ui->w_byGrid->setVisible(mode == 2);
    updateGeometry();
}

void RepeatSettingsWidget::applyTravelLimits(const controller::config::Config &config)
{
    // Before the first board the configuration may lack the travel, and
    // after a reset or a failed read it does not know it: the form's own
    // ranges stay then, until the read brings the board's (a change).
    if (const std::optional<double> x = config.knownDouble(130)) {
        ui->dsb_cellSizeX->setMaximum(*x);
        // The origin may lie on either side of zero: a travel of 300 allows cells up to 300 and an
        // origin from -300 to 300. A value already in a box is pulled into the new range by Qt.
        ui->dsb_originX->setMinimum(-*x);
        ui->dsb_originX->setMaximum(*x);
    }
    if (const std::optional<double> y = config.knownDouble(131)) {
        ui->dsb_cellSizeY->setMaximum(*y);
        ui->dsb_originY->setMinimum(-*y);
        ui->dsb_originY->setMaximum(*y);
    }
}

// The argument holds the changed settings only, so an axis that is absent from it keeps the limits
// it has.
void RepeatSettingsWidget::onMainConfigChanged(const controller::config::Config &difference)
{
    auto whole = [&difference](int key) {
        const QString text = difference.value(key);
        controller::config::checkDouble(text);
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok && std::isfinite(value) ? std::trunc(value) : 0.0;
    };
    if (difference.contains(130)) {
        const double x = whole(130);
        ui->dsb_cellSizeX->setMaximum(x);
        ui->dsb_originX->setMinimum(-x);
        ui->dsb_originX->setMaximum(x);
    }
    if (difference.contains(131)) {
        const double y = whole(131);
        ui->dsb_cellSizeY->setMaximum(y);
        ui->dsb_originY->setMinimum(-y);
        ui->dsb_originY->setMaximum(y);
    }
}

namespace {

// How many millimetres one unit of the board's reports is ($13): the grid's
// origin is in millimetres, its cells' offsets are written so. None while
// the setting is not known.
std::optional<double> reportedMillimetres(controller::Controller *c)
{
    const std::optional<bool> inches = modal_frame::reportsInches(c);
    if (!inches) {
        qWarning() << "[repeat]"
                   << "The controller's report units ($13) are not known: its position is not taken as the origin";
        return std::nullopt;
    }
    // An inch is 25.4 millimetres, so a reported 2 becomes 50.8.
    return *inches ? 25.4 : 1.0;
}

} // namespace

void RepeatSettingsWidget::on_btn_current_clicked()
{
    controller::Controller *c = currentController();
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    const std::optional<double> scale = status ? reportedMillimetres(c) : std::nullopt;
    if (!scale)
        return;
    const auto &position = status->machinePosition();
    // The box clamps the value to its range and rounds it to its decimals, so gridOriginX may
    // return a slightly different number from the one reported.
    ui->dsb_originX->setValue(double(position[0]) * *scale);
    ui->dsb_originY->setValue(double(position[1]) * *scale);
}

void RepeatSettingsWidget::on_btn_workZero_clicked()
{
    controller::Controller *c = currentController();
    // Taken once at the click and captured by the handler below, so the answer is scaled with the
    // unit that was known when it was asked for.
    const std::optional<double> scale = c ? reportedMillimetres(c) : std::nullopt;
    if (!scale)
        return;
    // The system's own offset, as "$#" reads it: the grid's passes write it
    // with G10, and a status report's work offset holds the G92 shift too.
    // The system in effect first ("$G"), answered before it.
    c->requestParserState();
    const controller::command::TCommand command = c->requestGrblParams();
    if (!command)
        return;
    // The handler needs only the bare pointer: the command is itself the sender of done while the
    // handler runs.
    controller::command::Command *raw = command.data();
    // The answer comes later, and the controller may be gone by then. The form needs no such
    // guard, since it is the connection's context and its destruction ends the connection.
    const QPointer<controller::Controller> guard(c);
    connect(raw, &controller::command::Command::done, this, [this, raw, guard, scale]() {
        if (!guard || !raw->isOk())
            return;
        const QString system = guard->coordinateSystem()->currentCode();
        const std::optional<QList<double>> offset =
            system.isEmpty() ? std::nullopt : guard->cncGrblParams()->offset(system);
        // X and Y are the first two entries, so a shorter list cannot give an origin.
        if (!offset || offset->size() < 2) {
            qWarning() << "[repeat]"
                       << "The controller's work coordinate system or its offset is not known: the origin stays";
            return;
        }
        // With reports in inches, an offset of 1 and 2 sets the origin to 25.4 and 50.8.
        ui->dsb_originX->setValue(offset->at(0) * *scale);
        ui->dsb_originY->setValue(offset->at(1) * *scale);
    });
}

int RepeatSettingsWidget::repeatMode() const
{
    return ui->cb_repeadMode->currentIndex();
}

// A different index fires the change slot, so the visible panels follow a mode set from code as
// they follow one chosen by hand.
void RepeatSettingsWidget::setRepeatMode(int mode)
{
    ui->cb_repeadMode->setCurrentIndex(mode);
}

int RepeatSettingsWidget::repeatCount() const
{
    switch (repeatMode()) {
    case 1:
        return ui->sb_repeatCount->value();
    case 2:
        // A grid of 4 by 3 makes 12 passes; the count box plays no part here.
        return ui->sb_gridSizeX->value() * ui->sb_gridSizeY->value();
    default:
        return 1;
    }
}

// In grid mode this does not show in repeatCount: after setting 5 with a grid of 4 by 3, it still
// returns 12.
void RepeatSettingsWidget::setRepeatCount(int count)
{
    ui->sb_repeatCount->setValue(count);
}

bool RepeatSettingsWidget::pauseAfterIteration() const
{
    return ui->chb_pause->isChecked();
}

void RepeatSettingsWidget::setPauseAfterIteration(bool on)
{
    ui->chb_pause->setChecked(on);
}

int RepeatSettingsWidget::gridSizeX() const
{
    return ui->sb_gridSizeX->value();
}

void RepeatSettingsWidget::setGridSizeX(int size)
{
    ui->sb_gridSizeX->setValue(size);
}

int RepeatSettingsWidget::gridSizeY() const
{
    return ui->sb_gridSizeY->value();
}

void RepeatSettingsWidget::setGridSizeY(int size)
{
    ui->sb_gridSizeY->setValue(size);
}

double RepeatSettingsWidget::cellSizeX() const
{
    return ui->dsb_cellSizeX->value();
}

// The box clamps to its present maximum, so with a travel of 300 a size of 350 is kept as 300. A
// caller that reads the value back gets the clamped one.
void RepeatSettingsWidget::setCellSizeX(double size)
{
    ui->dsb_cellSizeX->setValue(size);
}

double RepeatSettingsWidget::cellSizeY() const
{
    return ui->dsb_cellSizeY->value();
}

void RepeatSettingsWidget::setCellSizeY(double size)
{
    ui->dsb_cellSizeY->setValue(size);
}

double RepeatSettingsWidget::gridOriginX() const
{
    return ui->dsb_originX->value();
}

// Clamped at both ends: within -300 to 300, an origin of -350 becomes -300.
void RepeatSettingsWidget::setGridOriginX(double x)
{
    ui->dsb_originX->setValue(x);
}

double RepeatSettingsWidget::gridOriginY() const
{
    return ui->dsb_originY->value();
}

void RepeatSettingsWidget::setGridOriginY(double y)
{
    ui->dsb_originY->setValue(y);
}

// The strategy is the position of the entry in the combo box, so reordering the entries in the
// form changes what a stored number selects.
int RepeatSettingsWidget::strategy() const
{
    return ui->cb_strategy->currentIndex();
}

void RepeatSettingsWidget::setStrategy(int strategy)
{
    ui->cb_strategy->setCurrentIndex(strategy);
}

void RepeatSettingsWidget::setScope(int scope)
{
    if (scope == 0)
        ui->lbl_repeatMode->setText(tr("Repeat task list mode"));
    else if (scope == 1)
        ui->lbl_repeatMode->setText(tr("Repeat task mode"));
}
