#pragma once

#include "core/FuzzyCompare.h"

#include <QList>
#include <QObject>

class AttributeStorage;

// The sender of an attribute's change signal. Every follower of a value
// connects to changed() of this object.
class AttrEvents : public QObject
{
    Q_OBJECT
public:
    AttrEvents() = default;

signals:
    void changed();
};

// A value with a default and a change signal. Attributes group in storages,
// which are attributes themselves and so nest.
class Attribute
{
public:
    // Registers the attribute with its owner when there is one.
    explicit Attribute(AttributeStorage *owner);
    Attribute(const Attribute &) = delete;
    Attribute &operator=(const Attribute &) = delete;
    virtual ~Attribute();

    // Back to the default value.
    virtual void reset() = 0;
    // Takes the value of an attribute of the same concrete type; true when
    // this attribute's value changed.
    virtual bool assign(const Attribute &other) = 0;
    // Compares with an attribute of the same concrete type.
    virtual bool equals(const Attribute &other) const = 0;

    AttrEvents *events() const { return &m_events; }

private:
    mutable AttrEvents m_events;
};

// An ordered list of attributes it does not own. Its own changed() is a
// summary: one emission on a later pass of the event loop for any burst of
// member changes.
class AttributeStorage : public Attribute
{
public:
    explicit AttributeStorage(AttributeStorage *owner = nullptr);
    // A storage without owner over the given attributes (which may belong to
    // another storage too: a view over a subset).
    explicit AttributeStorage(const QList<Attribute *> &attributes);

    const QList<Attribute *> &attributes() const { return m_attributes; }

    void reset() override;
    bool assign(const Attribute &other) override;
    bool equals(const Attribute &other) const override;

    // Appends the member and ties its change signal to this storage's summary.
    void registerAttribute(Attribute *attribute);

private:
    void notifyChanged();

    QList<Attribute *> m_attributes;
};

// The equality under which a value counts as changed. Value types with their
// own rule specialize it.
template<typename T, typename = void>
struct AttributeEquality
{
    static bool equal(const T &a, const T &b) { return a == b; }
};

template<>
struct AttributeEquality<double>
{
    static bool equal(double a, double b) { return isEqual(a, b); }
};

template<>
struct AttributeEquality<float>
{
    static bool equal(float a, float b) { return isEqual(a, b); }
};

template<typename T>
bool attributeValuesEqual(const T &a, const T &b)
{
    return AttributeEquality<T>::equal(a, b);
}

// A typed value with a default. changed() fires only on a real change under
// the equality of T.
template<typename T, typename = void>
class BaseAttribute : public Attribute
{
public:
    using ValueType = T;

    BaseAttribute(AttributeStorage *owner, const T &value)
        : Attribute(owner)
        , m_default(value)
        , m_value(value)
    {
    }

    const T &value() const { return m_value; }

    void setValue(const T &value)
    {
        if (attributeValuesEqual(m_value, value))
            return;
        m_value = value;
        emit events()->changed();
    }

    void reset() override { setValue(m_default); }

    bool assign(const Attribute &other) override
    {
        const auto &source = static_cast<const BaseAttribute &>(other);
        if (attributeValuesEqual(m_value, source.m_value))
            return false;
        m_value = source.m_value;
        emit events()->changed();
        return true;
    }

    bool equals(const Attribute &other) const override
    {
        return attributeValuesEqual(m_value, static_cast<const BaseAttribute &>(other).m_value);
    }

protected:
    const T &defaultValue() const { return m_default; }

private:
    T m_default;
    T m_value;
};
