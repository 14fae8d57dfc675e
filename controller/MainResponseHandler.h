#pragma once

#include "controller/IResponseHandler.h"

#include <QList>

namespace controller {

// The dispatcher of received lines: offers each line to its handlers in list
// order until one consumes it. It owns none of them.
//
// A handler may take itself out of the list only while it consumes a line
// (the dispatch then ends at once) or outside a dispatch; the list is walked
// live, so a handler destroyed by another one's work is never called.
class MainResponseHandler : public IResponseHandler
{
public:
    MainResponseHandler() = default;
    // Handlers still bound lose their hook, so that they do not reach back
    // into a dispatcher that no longer exists.
    ~MainResponseHandler() override;

    // First with priority, else last. No removal hook.
    void insert(IResponseHandler *handler, bool priority);
    // Installs a hook that takes the handler out of this list, then inserts it.
    void bind(IResponseHandler *handler, bool priority);
    // Takes the first occurrence out of the list.
    void unbind(IResponseHandler *handler);

    bool handleResponseLine(const QString &line) override;

    const QList<IResponseHandler *> &handlers() const { return m_handlers; }

private:
    QList<IResponseHandler *> m_handlers;
    QList<IResponseHandler *> m_bound;
};

} // namespace controller
