#pragma once

#include <QEvent>
#include <QObject>
#include <QSet>

#include <functional>
#include <initializer_list>

// An event filter made from a function, living as a child of the object it watches.
class InplaceFilter : public QObject
{
    Q_OBJECT
public:
    using Filter = std::function<bool(QEvent *)>;

    static InplaceFilter *create(QObject *watched);
    // Stores the function and the event types it sees, installs itself on its
    // parent and returns itself, so creation and set-up chain in one expression.
    InplaceFilter *setFilter(Filter filter, const QSet<QEvent::Type> &types);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InplaceFilter(QObject *watched);
    QSet<QEvent::Type> m_types;
    Filter m_filter;
};

// Makes each object ignore the mouse wheel: a filter on it consumes every
// wheel event, so scrolling a panel never turns a value by the way.
void blockWheelEvents(std::initializer_list<QObject *> objects);

// Exists while every object it was given exists: it deletes itself on the first
// destroyed() among them. The owner keeps a QPointer to it.
class ObjectsTracker : public QObject
{
    Q_OBJECT
public:
    ObjectsTracker(std::initializer_list<QObject *> objects);
};

// Holds one connection and breaks it when it dies. Created as a child of the
// sender; users tie the receiver's destroyed() to deleteLater() of the holder.
class AutoDeleteConnection : public QObject
{
    Q_OBJECT
public:
    explicit AutoDeleteConnection(QObject *parent = nullptr) : QObject(parent) {}
    ~AutoDeleteConnection() override { QObject::disconnect(m_connection); }

    void setConnection(const QMetaObject::Connection &connection) { m_connection = connection; }
    const QMetaObject::Connection &connection() const { return m_connection; }

private:
    QMetaObject::Connection m_connection;
};

// Runs its call when it leaves scope; an exception thrown by the call is swallowed.
class ScopeGuard
{
public:
    ScopeGuard() = default;
    explicit ScopeGuard(std::function<void()> call) : m_call(std::move(call)) {}
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;
    ~ScopeGuard();

    void dismiss() { m_call = nullptr; }

private:
    std::function<void()> m_call;
};
