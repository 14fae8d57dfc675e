#include "tools/CncToolTable.h"

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "execution/ModalFrame.h"

#include <QDebug>

CncToolTable::CncToolTable(controller::Controller *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
}

controller::Controller *CncToolTable::controller() const
{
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
    if (number < 1 || number > maxToolNumber())
        return false;
    controller::Controller *c = controller();
    if (!c)
        return false;
    const QString text = entryLine(number, length, radius, pocket);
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
