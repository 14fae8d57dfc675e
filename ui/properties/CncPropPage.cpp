/*
 * Binds a page to its data provider: attach stores it, subscribes to configuration differences and
 * runs the first full load, both through the subclass's own load.
 */
#include "ui/properties/CncPropPage.h"

#include "controller/CncDataProvider.h"
#include "controller/config/Config.h"
#include "ui/properties/PropertyFields.h"

CncPropPage::CncPropPage(QWidget *parent) : QWidget(parent) {}

void CncPropPage::load(const controller::config::Config *) {}

void CncPropPage::attach(controller::CncDataProvider *provider)
{
    m_provider = provider;
    // Without a configuration the provider is still kept, but nothing is followed or loaded.
    controller::config::Config *config = provider ? provider->config() : nullptr;
    if (!config)
        return;
    propfield::followChanges(config, this, [this](const controller::config::Config *difference) { load(difference); });
    load(config);
}
