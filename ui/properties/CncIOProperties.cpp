#include "ui/properties/CncIOProperties.h"

CncIOProperties::CncIOProperties(QWidget *parent) : QWidget(parent) {}

void CncIOProperties::attach(controller::CncDataProvider *) {}

void CncIOProperties::load(const controller::config::Config *) {}

void CncIOProperties::save(controller::config::Config *) {}
