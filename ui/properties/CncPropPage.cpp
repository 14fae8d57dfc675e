#include "ui/properties/CncPropPage.h"

#include "controller/CncDataProvider.h"
#include "controller/config/Config.h"

CncPropPage::CncPropPage(QWidget *parent) : QWidget(parent) {}

void CncPropPage::load(const controller::config::Config *) {}

void CncPropPage::attach(controller::CncDataProvider *provider)
{
    m_provider = provider;
    controller::config::Config *config = provider ? provider->config() : nullptr;
    if (!config)
        return;
    connect(config, &controller::config::Config::changed, this,
            [this](const controller::config::Config::SPtr &difference) {
                // Held for the call: a listener must not outlive its difference.
                const controller::config::Config::SPtr keep = difference;
                load(keep.data());
            });
    load(config);
}
