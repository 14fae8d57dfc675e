#include "settings/WindowGeometryManager.h"

#include "core/MainProvider.h"
#include "settings/MainSettings.h"

WindowGeometryManager::WindowGeometryManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("WindowGeometryManager"));
    if (MainProvider::instance()) {
        if (MainSettings *settings = appMainSettings())
            m_geometries = settings->WindowGeometry.value();
    }
}

WindowGeometryManager *WindowGeometryManager::instance()
{
    return MainProvider::instance() ? appWindowGeometryManager() : nullptr;
}
