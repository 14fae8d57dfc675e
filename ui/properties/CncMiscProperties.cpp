#include "ui/properties/CncMiscProperties.h"

CncMiscProperties::CncMiscProperties(QWidget *parent) : CncPropPage(parent) {}

void CncMiscProperties::save(controller::config::Config *) {}
