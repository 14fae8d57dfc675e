#include "ui/properties/PlasmaSettings.h"

PlasmaSettings::PlasmaSettings(QWidget *parent) : QWidget(parent), PropertyBasePage(tr("Plasma")) {}

void PlasmaSettings::attach(controller::CncDataProvider *) {}

bool PlasmaSettings::save(controller::config::Config *)
{
    return true;
}

QString PlasmaSettings::usedPortName(const QString &) const
{
    return QString();
}
