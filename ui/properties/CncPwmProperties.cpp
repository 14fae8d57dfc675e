#include "ui/properties/CncPwmProperties.h"

CncPwmProperties::CncPwmProperties(QWidget *parent) : QWidget(parent) {}

void CncPwmProperties::attach(controller::CncDataProvider *) {}

void CncPwmProperties::load(const controller::config::Config *) {}

void CncPwmProperties::save(controller::config::Config *) {}
