/*
 * Keeps each registered window's geometry in the store inherited from the base class: add puts the
 * window in place at once, then two event filters carry on, one calling restore on show and the
 * other writing the entry on hide.
 */
#include "settings/ui/WindowGeometryManager.h"

#include "core/ObjectHelpers.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

WindowGeometryManager::WindowGeometryManager(QObject *parent)
    : WindowGeometryStore(parent)
{
    setObjectName(QStringLiteral("WindowGeometryManager"));
}

WindowGeometryManager *WindowGeometryManager::instance()
{
    // Null as well when the base class's instance is of another type, so callers check the result.
    return qobject_cast<WindowGeometryManager *>(WindowGeometryStore::instance());
}

void WindowGeometryManager::add(QWidget *widget)
{
    if (!widget)
        return;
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
                manager->geometries().insert(name, widget->saveGeometry());
            return false;
        },
        {QEvent::Hide});
}

void WindowGeometryManager::restore(QWidget *widget, const QString &name)
{
    // Looked up without inserting: a name never recorded leaves the widget as it is and adds no
    // empty entry.
    const auto entry = geometries().constFind(name);
    if (entry != geometries().constEnd())
        widget->restoreGeometry(entry.value());
}
