/*
 * Turns a tool's number, length, radius and pocket into one G10 line and hands it to the board
 * inside a modal frame. A request passes two gates first: the number against the board's tool
 * count, then the values against the machine's reach. The limits are asked of the controller on
 * each call, so they follow the board in use at that moment.
 */
#include "tools/CncToolTable.h"

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "core/UserInterface.h"
#include "core/machine/Reach.h"
#include "execution/ModalFrame.h"

#include <QDebug>

#include <cmath>
#include <optional>

CncToolTable::CncToolTable(controller::Controller *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
}

controller::Controller *CncToolTable::controller() const
{
    // The QPointer becomes null when its controller is destroyed, so a deleted controller leads to
    // the application's one and not to a dangling pointer.
    if (m_controller)
        return m_controller;
    return MainProvider::instance() ? appController() : nullptr;
}

int CncToolTable::maxToolNumber() const
{
    controller::Controller *c = controller();
    controller::CncInfo *info = c ? c->cncInfo() : nullptr;
    return info ? info->options() : 0;
}

QString CncToolTable::entryLine(int number, double length, double radius, int pocket)
{
    return QStringLiteral("G10L1P%1Z%2R%3T%4")
        .arg(number)
        .arg(formatGcodeNumber(length), formatGcodeNumber(radius))
        .arg(pocket);
}

bool CncToolTable::setCncTool(int number, double length, double radius, int pocket)
{
    // Without a board the highest number is 0, so even tool 1 stops here, and no dialog is shown.
    if (number < 1 || number > maxToolNumber())
        return false;
    controller::Controller *c = controller();
    if (!c)
        return false;
    const std::optional<double> travel = c->config() ? c->config()->knownTravel(2) : std::nullopt;
    const double reach = travel ? *travel : machine::maxReach;
    // A NaN compares false with any limit, so isfinite has to catch it. With a known travel of
    // 120, a length of -120 passes and 120.5 is refused.
    if (!std::isfinite(length) || std::fabs(length) > reach || !machine::isWithinReach(radius) || radius < 0.0
        || pocket < 0) {
        const QString text =
            tr("Tool %1 was not written to the controller's tool table: its length %2 mm, radius %3 mm or pocket %4 "
               "lies beyond what the machine can use (a length within %5 mm of 0%6). Check the tool's values.")
                .arg(number)
                .arg(formatGcodeNumber(length), formatGcodeNumber(radius))
                .arg(pocket)
                .arg(formatGcodeNumber(reach), travel ? tr(", the Z travel $132") : QString());
        qWarning().noquote() << "[tool_table]" << text;
        if (AUserInterface *ui = AUserInterface::instance())
            ui->createDialog(this, ADialog::Warning, tr("Tool table"), text, {ADialog::Ok});
        return false;
    }
    const QString text = entryLine(number, length, radius, pocket);
    // The lambda holds its own copy of the line, so it does not depend on this call's locals. True
    // means handed over, not stored by the board.
    modal_frame::send(
        c, this,
        [text](const modal_frame::BoardState &) {
            modal_frame::Lines made;
            made.lines << text;
            return made;
        },
        {}, tr("the tool-table write of tool %1").arg(number));
    qDebug() << "setCncTool:" << text;
    return true;
}
