#pragma once

#include "core/Postable.h"

#include <QObject>

#include <atomic>
#include <memory>

// A coalescing channel: of any burst of posts made before the event loop next
// runs, only the last call runs, at the place in the queue of the last post.
//
// Earlier calls are not searched out of the thread's event queue (that walk is
// linear in the number of pending events and makes bursts quadratic). Every
// post is stamped instead; a call whose stamp is no longer the newest is
// dropped unrun when its turn comes.
class LastPostable : public QObject, public Postable
{
    Q_OBJECT
public:
    explicit LastPostable(QObject *parent);

    void post(Call call) override;

    // The channel with this object name anywhere below the parent, made on first use.
    static LastPostable *findOrCreate(const QString &name, QObject *parent);
    // findOrCreate with the id in lower-case hexadecimal; each call site has its own id.
    static LastPostable *forId(quint64 id, QObject *parent);

private:
    struct Channel;
    std::shared_ptr<Channel> m_channel;
};
