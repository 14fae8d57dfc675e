/*
 * Fills the geometry map from the main settings on construction, leaving it empty when there is no
 * provider or no settings object.
 */
#include "settings/WindowGeometryStore.h"

#include "core/MainProvider.h"
#include "settings/MainSettings.h"

WindowGeometryStore::WindowGeometryStore(QObject *parent)
    : QObject(parent)
{
    if (MainProvider::instance()) {
        if (MainSettings *settings = appMainSettings())
            m_geometries = settings->WindowGeometry.value();
    }
}

WindowGeometryStore *WindowGeometryStore::instance()
{
    return MainProvider::instance() ? appWindowGeometryManager() : nullptr;
}
