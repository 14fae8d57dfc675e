#include "ui/properties/CncIpProperties.h"

CncIpProperties::CncIpProperties(QWidget *parent) : CncPropPage(parent) {}

void CncIpProperties::save(controller::config::Config *) {}
