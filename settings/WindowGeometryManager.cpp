/*
 * Puts registered windows back where they were and records where they are left. The map of
 * geometries, keyed by object name, starts as a copy from the main settings; a registered window
 * is restored at once and on each show, and its geometry goes into the map on each hide.
 */
#include "settings/WindowGeometryManager.h"

#include "core/MainProvider.h"
#include "core/ObjectHelpers.h"
#include "settings/MainSettings.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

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

void WindowGeometryManager::add(QWidget *widget)
{
    if (!widget)
        return;
    // The name is taken once and captured by both filters, so renaming the widget later does not
    // change its key.
    const QString name = widget->objectName();
    if (name.isEmpty()) {
        qWarning() << "WindowGeometryManager. Can't manage QWidget without name" << widget;
        return;
    }
    restore(widget, name);
    // A window may outlive the manager at shut-down; it is then left alone.
    const QPointer<WindowGeometryManager> manager(this);
    InplaceFilter::create(widget)->setFilter(
        [manager, widget, name](QEvent *) {
            if (manager)
                manager->restore(widget, name);
            return false;
        },
        {QEvent::Show});
    InplaceFilter::create(widget)->setFilter(
        [manager, widget, name](QEvent *) {
            if (manager)
                manager->m_geometries.insert(name, widget->saveGeometry());
            return false;
        },
        {QEvent::Hide});
}

void WindowGeometryManager::restore(QWidget *widget, const QString &name)
{
    // A window without an entry keeps the geometry it has.
    const auto entry = m_geometries.constFind(name);
    if (entry != m_geometries.constEnd())
        widget->restoreGeometry(entry.value());
}
