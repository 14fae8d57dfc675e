#include "core/ObjectHelpers.h"

InplaceFilter::InplaceFilter(QObject *watched)
    : QObject(watched)
{
}

InplaceFilter *InplaceFilter::create(QObject *watched)
{
    return new InplaceFilter(watched);
}

InplaceFilter *InplaceFilter::setFilter(Filter filter, const QSet<QEvent::Type> &types)
{
    m_filter = std::move(filter);
    m_types = types;
    parent()->installEventFilter(this);
    return this;
}

bool InplaceFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (m_types.contains(event->type()) && m_filter && m_filter(event))
        return true;
    return QObject::eventFilter(watched, event);
}

void blockWheelEvents(std::initializer_list<QObject *> objects)
{
    for (QObject *object : objects) {
        if (object)
            InplaceFilter::create(object)->setFilter([](QEvent *) { return true; }, {QEvent::Wheel});
    }
}

ObjectsTracker::ObjectsTracker(std::initializer_list<QObject *> objects)
    : QObject(nullptr)
{
    for (QObject *object : objects) {
        if (object)
            connect(object, &QObject::destroyed, this, [this]() { delete this; });
    }
}

ScopeGuard::~ScopeGuard()
{
    if (!m_call)
        return;
    try {
        m_call();
    } catch (...) {
    }
}
