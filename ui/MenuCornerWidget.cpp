/*
 * Shows the board's model, serial number and uptime, with blanks until the board's information is
 * initialized. Both controller signals end in updateUptime: a state change goes through
 * updateInfo, which replays the last uptime, and an uptime change arrives directly. Each pass then
 * posts checkSize, which adjusts the parent only if the size hint has changed.
 */
#include "ui/MenuCornerWidget.h"

#include "ui_MenuCornerWidget.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"


namespace {
const QString blanks = QStringLiteral("    ");
}

MenuCornerWidget::MenuCornerWidget(controller::Controller *controller, QWidget *parent)
    : QWidget(parent)
    , Postable(this)
    , ui(new Ui::MenuCornerWidget)
    , m_controller(controller)
{
    ui->setupUi(this);
    if (controller) {
        // The queued connection makes updateInfo read the state current when it runs; the signal's
        // own bool is ignored.
        if (controller::CncInfo *info = controller->cncInfo())
            connect(info, &controller::CncInfo::stateChanged, this, [this](bool) { updateInfo(); },
                    Qt::QueuedConnection);
        if (controller::CncStatus *status = controller->cncStatus())
            connect(status, &controller::CncStatus::uptimeChanged, this, &MenuCornerWidget::updateUptime);
    }
    m_lastHint = sizeHint();
    updateInfo();
}

MenuCornerWidget::~MenuCornerWidget()
{
    delete ui;
}

QString MenuCornerWidget::deviceText() const { return ui->deviceLineEdit->text(); }
QString MenuCornerWidget::serialText() const { return ui->serialLineEdit->text(); }
QString MenuCornerWidget::uptimeText() const { return ui->uptimeLineEdit->text(); }

// Days are not padded, the other parts take two digits: 93784 seconds give 1 day and 02:03:04.
QString MenuCornerWidget::formatUptime(ulong seconds)
{
    return tr("%1 days, %2:%3:%4")
        .arg(seconds / 86400)
        .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void MenuCornerWidget::updateInfo()
{
    controller::CncInfo *info = m_controller ? m_controller->cncInfo() : nullptr;
    const bool known = info && info->isInitialized();
    ui->deviceLineEdit->setText(known ? info->modelName() : blanks);
    ui->serialLineEdit->setText(known ? info->boardSerial() : blanks);
    // The uptime of a board no longer known must not stay on show.
    updateUptime(m_uptime);
}

void MenuCornerWidget::updateUptime(ulong seconds)
{
    // Kept even while the board is unknown, so updateInfo can show it once the board is
    // initialized.
    m_uptime = seconds;
    controller::CncInfo *info = m_controller ? m_controller->cncInfo() : nullptr;
    ui->uptimeLineEdit->setText(info && info->isInitialized() ? formatUptime(seconds) : blanks);
    post([this]() { checkSize(); });
}

void MenuCornerWidget::checkSize()
{
    const QSize hint = sizeHint();
    // Without this exit every uptime change would make the parent adjust its size.
    if (hint == m_lastHint)
        return;
    m_lastHint = hint;
    updateGeometry();
    // The menu bar, or the tool bar that holds the widget in portrait.
    if (QWidget *holder = parentWidget())
        holder->adjustSize();
}
