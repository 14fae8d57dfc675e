#include "settings/Attribute.h"

#include "core/LastPostable.h"

namespace {
// The channel under which a storage posts its summary signal.
constexpr quint64 kStorageChangedId = 0xa77c0001;
} // namespace

Attribute::Attribute(AttributeStorage *owner)
{
    if (owner)
        owner->registerAttribute(this);
}

Attribute::~Attribute() = default;

AttributeStorage::AttributeStorage(AttributeStorage *owner)
    : Attribute(owner)
{
}

AttributeStorage::AttributeStorage(const QList<Attribute *> &attributes)
    : Attribute(nullptr)
{
    for (Attribute *attribute : attributes)
        registerAttribute(attribute);
}

void AttributeStorage::registerAttribute(Attribute *attribute)
{
    m_attributes.append(attribute);
    // Registering twice must still leave one connection.
    QObject::disconnect(attribute->events(), nullptr, events(), nullptr);
    QObject::connect(attribute->events(), &AttrEvents::changed, events(), [this]() { notifyChanged(); });
}

void AttributeStorage::notifyChanged()
{
    // Bursts collapse into one summary; the channel is a child of the events
    // object, so a storage that dies first never emits it.
    AttrEvents *own = events();
    LastPostable::forId(kStorageChangedId, own)->post([own]() { emit own->changed(); });
}

void AttributeStorage::reset()
{
    for (Attribute *attribute : qAsConst(m_attributes))
        attribute->reset();
}

bool AttributeStorage::assign(const Attribute &other)
{
    const auto &source = static_cast<const AttributeStorage &>(other);
    if (m_attributes.size() != source.m_attributes.size() || m_attributes.isEmpty())
        return false;
    bool changed = false;
    for (int i = 0; i < m_attributes.size(); ++i)
        changed = m_attributes[i]->assign(*source.m_attributes[i]) || changed;
    return changed;
}

bool AttributeStorage::equals(const Attribute &other) const
{
    const auto &source = static_cast<const AttributeStorage &>(other);
    if (m_attributes.size() != source.m_attributes.size())
        return false;
    for (int i = 0; i < m_attributes.size(); ++i) {
        if (!m_attributes[i]->equals(*source.m_attributes[i]))
            return false;
    }
    return true;
}
