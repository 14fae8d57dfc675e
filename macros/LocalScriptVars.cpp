#include "macros/LocalScriptVars.h"

#include "controller/CncDataProvider.h"
#include "controller/Controller.h"
#include "controller/config/ConfigProperties.h"
#include "core/MainProvider.h"

LocalScriptVars::LocalScriptVars(QObject *owner, controller::CncDataProvider *provider)
    : QObject(owner)
{
    if (!provider && MainProvider::instance())
        provider = appController();
    if (controller::config::Config *config = provider ? provider->config() : nullptr)
        m_params = new controller::config::ConfigProperties(config, this);
}
