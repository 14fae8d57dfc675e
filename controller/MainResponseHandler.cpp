/*
 * Passes each line along the handlers until one takes it, and keeps both sides of a binding
 * consistent: a dying handler removes itself through its hook, a dying dispatcher clears the
 * hooks.
 */
#include "controller/MainResponseHandler.h"

namespace controller {

IResponseHandler::~IResponseHandler()
{
    leaveDispatcher();
}

void IResponseHandler::leaveDispatcher()
{
    if (!m_removalHook)
        return;
    // The member is emptied before the call, so a nested leaveDispatcher finds no hook and cannot
    // run it twice.
    RemovalHook hook = std::move(m_removalHook);
    m_removalHook = nullptr;
    hook(this);
}

MainResponseHandler::~MainResponseHandler()
{
    for (IResponseHandler *handler : qAsConst(m_bound))
        handler->setRemovalHook(nullptr);
}

void MainResponseHandler::insert(IResponseHandler *handler, bool priority)
{
    if (priority)
        m_handlers.prepend(handler);
    else
        m_handlers.append(handler);
}

void MainResponseHandler::bind(IResponseHandler *handler, bool priority)
{
    handler->setRemovalHook([this](IResponseHandler *h) {
        m_bound.removeOne(h);
        unbind(h);
    });
    m_bound.append(handler);
    insert(handler, priority);
}

void MainResponseHandler::unbind(IResponseHandler *handler)
{
    m_handlers.removeOne(handler);
}

bool MainResponseHandler::handleResponseLine(const QString &line)
{
    for (int i = 0; i < m_handlers.size(); ++i) {
        if (m_handlers.at(i)->handleResponseLine(line))
            return true;
    }
    return false;
}

} // namespace controller
