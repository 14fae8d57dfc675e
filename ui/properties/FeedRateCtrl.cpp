#include "ui/properties/FeedRateCtrl.h"

FeedRateCtrl::FeedRateCtrl(QWidget *parent) : QWidget(parent), PropertyBasePage(tr("Feed rate")) {}

void FeedRateCtrl::attach(controller::CncDataProvider *) {}

bool FeedRateCtrl::save(controller::config::Config *)
{
    return true;
}

QString FeedRateCtrl::usedPortName(const QString &) const
{
    return QString();
}
