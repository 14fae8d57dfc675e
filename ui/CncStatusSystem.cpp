/*
 * Shows the controller's live state on one page: feed, spindle speed, machine and work coordinates
 * per axis, and encoder readings. onInitDone() builds the axis rows and connects the controller's
 * signals to the update methods, which read the current values back through the app accessors and
 * write them into the widgets. refresh() reruns those updates when the controller's info changes
 * state and rebuilds the encoder rows once the board is initialized. Configuration changes arrive
 * as differences, so only settings present in them are acted on. Axis and encoder rows tie their
 * own connections to a context object that they delete to stop listening.
 */
#include "ui/CncStatusSystem.h"

#include "ui_CncStatusSystem.h"

#include "controller/Axes.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "settings/MainSettings.h"
#include "ui/UiResources.h"
#include "widgets/WidgetUtils.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

#include <cmath>

using controller::config::Config;
using controller::config::ConfigKeys;

namespace {

// The integer part, as the page shows speeds and feeds.
int truncated(double value)
{
    // NaN and infinity become 0 because converting them to int is undefined. The fraction is
    // dropped, not rounded: 1234.9 shows as 1234 and -0.7 as 0.
    return std::isfinite(value) ? int(std::trunc(value)) : 0;
}

QString perMinute(const QString &unit)
{
    return unit + QStringLiteral("/") + CncStatusSystem::tr("min");
}

} // namespace

QLabel *createImageLabel(QWidget *parent)
{
    // Scaled contents make a pixmap of whatever size fill the fixed 30 x 30 square.
    auto *label = new QLabel(parent);
    label->setScaledContents(true);
    label->setFixedSize(30, 30);
    return label;
}

// Makes a display-only number field. It has no parent here; adding it to a grid layout hands it to
// the widget that owns the layout.
QDoubleSpinBox *createValueBox(int decimals)
{
    auto *box = new QDoubleSpinBox();
    // The default range of a QDoubleSpinBox starts at 0 and ends below 100, so setValue() would
    // clamp negative or larger coordinates without this.
    box->setRange(-100000, 100000);
    box->setDecimals(decimals);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignCenter);
    box->setReadOnly(true);
    return box;
}

// --- axis row ----------------------------------------------------------------

CncStatusSystem::AxisRow::~AxisRow()
{
    // The row frees only its context, which cuts the connections whose lambdas hold this row's
    // pointer. The labels and boxes belong to the page's widget tree.
    delete m_context;
}

void CncStatusSystem::AxisRow::build(int row, controller::Axis *axis, QGridLayout *grid)
{
    m_row = row;
    m_grid = grid;
    m_axis = axis;
    // The context is the receiver of the connections below, so deleting it ends those of an
    // earlier build. Without that, the old lambdas would keep firing next to the new ones.
    delete m_context;
    m_context = new QObject;
    name = new QLabel(axis ? axis->name() + QStringLiteral(":") : QString());
    unit = new QLabel(axis ? axis->units() : QString());
    machine = createValueBox(3);
    work = createValueBox(3);
    grid->addWidget(name, row, 0, Qt::AlignCenter);
    grid->addWidget(machine, row, 1, Qt::AlignCenter);
    grid->addWidget(work, row, 2, Qt::AlignCenter);
    grid->addWidget(unit, row, 3, Qt::AlignLeft);
    if (axis) {
        QObject::connect(axis, &controller::Axis::typeChanged, m_context, [this]() {
            if (m_axis)
                unit->setText(m_axis->units());
        });
        QObject::connect(axis, &controller::Axis::changed, m_context, [this]() { updateVisibility(); });
    }
    // Runs after the widgets are in the grid: showing a widget that still has no parent would open
    // it as a window of its own.
    updateVisibility();
}

void CncStatusSystem::AxisRow::updateVisibility()
{
    // A row without an axis stays built but hidden, so the position of a row in m_axisRows keeps
    // matching the axis index.
    const bool shown = m_axis && m_axis->isEnabled();
    for (QWidget *w : std::initializer_list<QWidget *>{name, machine, work, unit})
        w->setVisible(shown);
}

void CncStatusSystem::AxisRow::clear()
{
    // Connections go before the widgets, so no axis signal can reach a label while the grid row is
    // being emptied.
    delete m_context;
    m_context = nullptr;
    if (m_grid)
        clearGridRow(m_grid, m_row);
}

// --- encoder row -------------------------------------------------------------

CncStatusSystem::EncoderRow::~EncoderRow()
{
    delete m_context;
}

void CncStatusSystem::EncoderRow::build(Config *config, controller::Axes *axes, QGridLayout *grid, int row)
{
    m_row = row;
    m_axes = axes;
    m_grid = grid;
    // readConfig() refreshes the labels only when the function or axis differs from the stored
    // one. Both are reset here because the labels created below start out blank too.
    m_axis = nullptr;
    m_function = 0;
    delete m_context;
    m_context = new QObject;

    caption = new QLabel(CncStatusSystem::tr("Encoder %1:").arg(row));
    binding = new QLabel(QStringLiteral("-"));
    position = createValueBox(3);
    positionUnit = new QLabel;
    error = createValueBox(3);
    errorUnit = new QLabel;
    // With no decimals the box itself rounds the velocity, unlike the spindle and feed fields,
    // which get a truncated value.
    velocity = createValueBox(0);
    velocityUnit = new QLabel;
    alarm = createImageLabel(nullptr);
    grid->addWidget(caption, row, 0, Qt::AlignCenter);
    grid->addWidget(binding, row, 1, Qt::AlignCenter);
    grid->addWidget(position, row, 2, Qt::AlignCenter);
    grid->addWidget(positionUnit, row, 3, Qt::AlignLeft);
    grid->addWidget(error, row, 4, Qt::AlignCenter);
    grid->addWidget(errorUnit, row, 5, Qt::AlignLeft);
    grid->addWidget(velocity, row, 6, Qt::AlignCenter);
    grid->addWidget(velocityUnit, row, 7, Qt::AlignLeft);
    grid->addWidget(alarm, row, 8, Qt::AlignCenter);

    if (config) {
        QObject::connect(config, &Config::changed, m_context, [this](const Config::SPtr &difference) {
            if (difference)
                readConfig(*difference);
        });
        // The signal reports later changes only, so the current configuration is read once here,
        // in full.
        readConfig(*config);
    }
}

// Accepts a full configuration or a difference. A key that is absent means "unchanged" and leaves
// the stored function or axis as it is.
void CncStatusSystem::EncoderRow::readConfig(const Config &config)
{
    const int n = index();
    if (n < 0 || n > 5)
        return;
    // The keys of the encoders follow one another, so the index is added to the key of encoder 0:
    // index 2 reads ENCODER_0_FUNCTION + 2. The check above keeps the sum inside the six keys of
    // each group.
    const int functionKey = ConfigKeys::ENCODER_0_FUNCTION + n;
    const int axisKey = ConfigKeys::ENCODER_0_ASSIGNED_AXIS + n;
    if (config.contains(functionKey)) {
        const int function = config.intValue(functionKey);
        if (function != m_function) {
            m_function = function;
            updateBinding();
        }
    }
    if (config.contains(axisKey)) {
        controller::Axis *axis = m_axes ? m_axes->axis(config.intValue(axisKey)) : nullptr;
        if (axis != m_axis) {
            // Drops only the links from the old axis to this row's context. Otherwise a type
            // change of an axis no longer assigned would still rewrite the labels; the link to the
            // configuration has another sender and survives.
            if (m_axis)
                QObject::disconnect(m_axis, nullptr, m_context, nullptr);
            m_axis = axis;
            if (axis)
                QObject::connect(axis, &controller::Axis::typeChanged, m_context, [this]() { updateBinding(); });
            updateBinding();
        }
    }
}

void CncStatusSystem::EncoderRow::updateBinding()
{
    QString axisName;
    QString unit;
    // Axis name and unit stay empty while no axis is assigned, so the texts below can be built
    // without further null checks.
    if (m_function != Disabled && m_axis) {
        axisName = m_axis->name();
        unit = m_axis->units();
    }
    QString text;
    switch (m_function) {
    case Disabled:
        text = QStringLiteral("-");
        unit.clear();
        break;
    case AxisTrack:
        text = CncStatusSystem::tr("%1 Axis").arg(axisName);
        break;
    case SpindleTrack:
        text = CncStatusSystem::tr("Sp.");
        // Replaces the unit of an assigned axis, since tracking the spindle is shown as an angle
        // whatever the axis measures.
        unit = CncStatusSystem::tr("deg");
        break;
    case SpindleAxisTrack:
        text = CncStatusSystem::tr("Sp. (%1)").arg(axisName);
        break;
    case Mpg:
        text = CncStatusSystem::tr("MPG (%1)").arg(axisName);
        break;
    default:
        text = QStringLiteral("-");
        break;
    }
    QString velocityText;
    // The velocity unit follows the position unit: "mm" gives "mm/min", a rotary axis gives rpm,
    // and no unit leaves the text empty. Spindle tracking is tested first because it gives rpm
    // even without an axis.
    if (m_function == SpindleTrack)
        velocityText = CncStatusSystem::tr("rpm");
    else if (!unit.isEmpty())
        velocityText = m_axis && m_axis->isRotary() ? CncStatusSystem::tr("rpm") : perMinute(unit);
    binding->setText(text);
    positionUnit->setText(unit);
    errorUnit->setText(unit);
    velocityUnit->setText(velocityText);
}

void CncStatusSystem::EncoderRow::clear()
{
    delete m_context;
    m_context = nullptr;
    if (m_grid)
        clearGridRow(m_grid, m_row);
}

// --- page --------------------------------------------------------------------

CncStatusSystem::CncStatusSystem(QWidget *parent) : QWidget(parent), ui(new Ui::CncStatusSystem)
{
    initUiResources();
    ui->setupUi(this);
    // Both stay hidden until there is something to show: a measured speed with synchronisation on,
    // or a board that has encoders.
    ui->sb_realSpindleSpeed->hide();
    ui->w_encoders->hide();
}

CncStatusSystem::~CncStatusSystem()
{
    delete ui;
    // The rows are plain objects outside the Qt parent tree, so they are deleted by hand. This
    // happens while their widgets still exist, as the page's children go later, in the base class
    // destructor.
    qDeleteAll(m_axisRows);
    qDeleteAll(m_encoderRows);
}

// Call once, when the controller objects exist: an accessor that returns null here gets no
// connection, and a second call would connect the plain signals again and run each slot twice.
void CncStatusSystem::onInitDone()
{
    // Comes before the connections and refresh(), because the position updates write into these
    // rows.
    createAxisRows();
    setEncodersEnabled(false);
    if (controller::CncStatus *status = appCncStatus()) {
        connect(status, &controller::CncStatus::feedRateChanged, this, &CncStatusSystem::updateFeedRate);
        connect(status, &controller::CncStatus::spindleSpeedChanged, this, &CncStatusSystem::updateSpindleSpeed);
        connect(status, &controller::CncStatus::realSpindleSpeedChanged, this,
                &CncStatusSystem::updateRealSpindleSpeed);
        connect(status, &controller::CncStatus::machinePosChanged, this, &CncStatusSystem::updateMachinePosition);
    }
    if (controller::CncInfo *info = appCncInfo())
        connect(info, &controller::CncInfo::stateChanged, this, &CncStatusSystem::refresh);
    if (controller::WorkPosition *position = appWorkPosition())
        connect(position, &controller::WorkPosition::changed, this, &CncStatusSystem::updateWorkPosition);
    if (Config *config = appConfig()) {
        connect(config, &Config::changed, this, [this](const Config::SPtr &difference) {
            if (difference)
                onConfigChanged(*difference);
        });
    }
    ui->line_state->setController(appController());
    refresh();
}

void CncStatusSystem::refresh()
{
    updateFeedRate();
    updateSpindleSpeed();
    updateRealSpindleSpeed();
    updateWorkPosition();
    updateMachinePosition();
    updateEncoderValues();
    // Must precede onConfigChanged() below: this shows the tool units on any board that is not an
    // extension board, and updateToolMode() then hides them again for modes such as Plasma.
    updateDeviceType();
    controller::CncInfo *info = appCncInfo();
    setEncodersEnabled(info && info->isInitialized());
    // Passes the whole configuration as if it were a difference, so each setting it contains is
    // applied.
    if (Config *config = appConfig())
        onConfigChanged(*config);
}

void CncStatusSystem::updateFeedRate()
{
    controller::CncStatus *status = appCncStatus();
    if (!status)
        return;
    ui->sb_feedRate->setValue(truncated(status->feedRate()));
    controller::Axes *axes = appAxes();
    // The unit follows the axis that is moving, so a rotary axis shows its own unit per minute.
    // When no axis is found the label falls back to mm/min.
    controller::Axis *moved = axes ? axes->axis(status->movingAxis()) : nullptr;
    ui->lbl_feedRateUnits->setText(perMinute(moved ? moved->units() : tr("mm")));
}

void CncStatusSystem::updateSpindleSpeed()
{
    if (controller::CncStatus *status = appCncStatus())
        ui->sb_spindleSpeed->setValue(truncated(status->spindleSpeed()));
}

void CncStatusSystem::updateRealSpindleSpeed()
{
    controller::CncStatus *status = appCncStatus();
    Config *config = appConfig();
    // Without the setting (no configuration read yet) there is no
    // synchronisation to show.
    const bool synchronised = config && config->intValueOr(ConfigKeys::SPINDLE_SYNC, 0) != 0;
    const bool measured = status && status->realSpindleSpeed().has_value();
    ui->sb_realSpindleSpeed->setVisible(synchronised && measured);
    // The value is stored even while the field is hidden, so it is current if synchronisation is
    // switched on later.
    if (measured)
        ui->sb_realSpindleSpeed->setValue(truncated(*status->realSpindleSpeed()));
}

void CncStatusSystem::updateToolMode()
{
    Config *config = appConfig();
    if (!config || !config->contains(ConfigKeys::TOOL_MODE))
        return;
    // The mode alone must not bring the tool field back on an extension board, where
    // updateDeviceType() hides it.
    const bool boardShowsTool = !isExtensionBoard();
    switch (config->toolMode()) {
    case controller::Tool::Milling:
    case controller::Tool::Lathe:
        ui->w_toolUnits->setVisible(boardShowsTool);
        ui->lbl_tool->setText(tr("Spindle:"));
        ui->lbl_units->setText(tr("rpm"));
        break;
    case controller::Tool::Laser:
        ui->w_toolUnits->setVisible(boardShowsTool);
        ui->lbl_tool->setText(tr("Laser:"));
        ui->lbl_units->setText(QString());
        break;
    case controller::Tool::TangentialBlade:
    case controller::Tool::Plasma:
    case controller::Tool::None:
        ui->w_toolUnits->hide();
        break;
    default:
        break;
    }
}

void CncStatusSystem::onConfigChanged(const Config &changed)
{
    if (changed.contains(ConfigKeys::TOOL_MODE))
        updateToolMode();
    if (changed.contains(ConfigKeys::SPINDLE_SYNC))
        updateRealSpindleSpeed();
}

bool CncStatusSystem::isExtensionBoard() const
{
    controller::CncInfo *info = appCncInfo();
    // Without controller info the answer is no, so the page keeps its ordinary layout.
    return info && info->isExtensionBoard();
}

void CncStatusSystem::updateDeviceType()
{
    const bool shown = !isExtensionBoard();
    ui->w_feedRate->setVisible(shown);
    ui->w_toolUnits->setVisible(shown);
    ui->w_coordinates->setVisible(shown);
}

void CncStatusSystem::updateMachinePosition()
{
    controller::CncStatus *status = appCncStatus();
    if (!status)
        return;
    const Vector6D &position = status->machinePosition();
    // Row i shows component i of the position. The limit of 6 matches the size of the vector, and
    // before the rows are built the loop does nothing.
    for (int i = 0; i < m_axisRows.size() && i < 6; ++i)
        m_axisRows.at(i)->machine->setValue(position[i]);
}

void CncStatusSystem::updateWorkPosition()
{
    controller::WorkPosition *work = appWorkPosition();
    if (!work)
        return;
    const Vector6D &position = work->position();
    for (int i = 0; i < m_axisRows.size() && i < 6; ++i)
        m_axisRows.at(i)->work->setValue(position[i]);
}

// Builds the rows once; later calls return at once, so the rows keep the axes found by the first
// call.
void CncStatusSystem::createAxisRows()
{
    if (!m_axisRows.isEmpty())
        return;
    controller::Axes *axes = appAxes();
    const auto addHeaders = [](QGridLayout *grid) {
        grid->addWidget(new QLabel(tr("Machine")), 0, 1, Qt::AlignCenter);
        grid->addWidget(new QLabel(tr("Work")), 0, 2, Qt::AlignCenter);
    };
    for (int i = 0; i < 6; ++i) {
        auto *row = new AxisRow;
        const bool first = i < 4;
        // Axes 0 to 3 take rows 1 to 4 of the first grid, axes 4 and 5 take rows 1 and 2 of the
        // second (4 - 3 = 1). Row 0 of both grids is left for the headers.
        row->build(first ? i + 1 : i - 3, axes ? axes->axis(i) : nullptr,
                   first ? ui->gridLayoutAxis1 : ui->gridLayoutAxis2);
        m_axisRows << row;
        if (i == 3)
            addHeaders(ui->gridLayoutAxis1);
    }
    addHeaders(ui->gridLayoutAxis2);
}

void CncStatusSystem::createEncoderRows()
{
    // clear() has to run before the deletion: the destructor of a row drops its connections but
    // leaves its widgets in the grid, where they would sit beneath the new ones.
    for (EncoderRow *row : qAsConst(m_encoderRows))
        row->clear();
    qDeleteAll(m_encoderRows);
    m_encoderRows.clear();
    controller::CncInfo *info = appCncInfo();
    const int count = info ? info->encodersCount() : 0;
    // Counts from 1 because n is both the grid row and the number in the caption; row 0 stays
    // free.
    for (int n = 1; n <= count; ++n) {
        auto *row = new EncoderRow;
        row->build(appConfig(), appAxes(), ui->gl_encoderGreed, n);
        m_encoderRows << row;
    }
}

void CncStatusSystem::setEncodersEnabled(bool enabled)
{
    controller::CncStatus *status = appCncStatus();
    if (!enabled) {
        ui->w_encoders->hide();
        // Stops the value updates while the block is hidden. The existing rows are kept until the
        // next enabling rebuilds them.
        if (status)
            disconnect(status, &controller::CncStatus::encoderChanged, this, &CncStatusSystem::updateEncoderValues);
        return;
    }
    controller::CncInfo *info = appCncInfo();
    const bool any = info && info->encodersCount() > 0;
    ui->w_encoders->setVisible(any);
    // Also with none: the rows of an earlier board must not follow reports
    // of encoders this board does not have.
    createEncoderRows();
    // refresh() may enable the encoders many times in a row without disabling them between, so the
    // connection is made unique to keep one update per signal.
    if (status)
        connect(status, &controller::CncStatus::encoderChanged, this, &CncStatusSystem::updateEncoderValues,
                Qt::UniqueConnection);
    // The rows were just created with empty boxes and no alarm image, so they are filled now
    // instead of at the next report.
    updateEncoderValues();
}

void CncStatusSystem::updateEncoderValues()
{
    controller::CncStatus *status = appCncStatus();
    if (!status)
        return;
    const QList<double> &positions = status->encoderPositions();
    const QList<double> &errors = status->encoderErrors();
    const QList<double> &velocities = status->encoderVelocities();
    const int alarms = status->encoderAlarms();
    for (EncoderRow *row : qAsConst(m_encoderRows)) {
        const int e = row->index();
        // The lists may hold fewer entries than there are rows; a row beyond the end of a list
        // keeps its last value.
        if (positions.size() > e)
            row->position->setValue(positions.at(e));
        if (errors.size() > e)
            row->error->setValue(errors.at(e));
        if (velocities.size() > e)
            row->velocity->setValue(velocities.at(e));
        // Each encoder has one bit in the alarm mask: a mask of 5 (binary 101) marks encoders 0
        // and 2 as bad. The limit keeps the shift below the sign bit of a 32-bit int.
        const bool bad = e < 31 && ((alarms >> e) & 1);
        row->alarm->setPixmap(QPixmap(bad ? QStringLiteral(":/images/bad.png") : QStringLiteral(":/images/good.png")));
        row->alarm->setProperty("alarm", bad);
    }
}

void CncStatusSystem::applySettings()
{
    MainSettings *settings = appMainSettings();
    // One bit per axis in the lowest six. Without settings the mask is 0, which hides the second
    // block.
    const int mask = settings ? settings->shownAxes() : 0;
    int shown = 0;
    for (int bit = 0; bit < 6; ++bit)
        shown += (mask >> bit) & 1;
    // The first block has room for four axes, so the second appears from the fifth on: mask 31
    // counts 5 and shows it, mask 15 counts 4 and hides it.
    ui->w_axis2->setVisible(shown > 4);
}
