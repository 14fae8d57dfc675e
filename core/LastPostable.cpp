#include "core/LastPostable.h"


struct LastPostable::Channel
{
    std::atomic<quint64> newest{0};
};

namespace {
// The context on whose queue the channel's calls wait: a sibling of the
// LastPostable, so that the channel's events are its own.
QObject *makeInnerContext(QObject *parent)
{
    auto *inner = new QObject(parent);
    inner->setObjectName(QStringLiteral("LastPostableContext"));
    return inner;
}
} // namespace

LastPostable::LastPostable(QObject *parent)
    : QObject(parent)
    , Postable(makeInnerContext(parent))
    , m_channel(std::make_shared<Channel>())
{
}

void LastPostable::post(Call call)
{
    const quint64 stamp = ++m_channel->newest;
    Postable::post([channel = m_channel, stamp, call = std::move(call)]() mutable {
        if (channel->newest.load() == stamp)
            call();
    });
}

LastPostable *LastPostable::findOrCreate(const QString &name, QObject *parent)
{
    if (auto *found = parent->findChild<LastPostable *>(name, Qt::FindChildrenRecursively))
        return found;
    auto *created = new LastPostable(parent);
    created->setObjectName(name);
    return created;
}

LastPostable *LastPostable::forId(quint64 id, QObject *parent)
{
    return findOrCreate(QString::number(id, 16), parent);
}
