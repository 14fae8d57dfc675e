#pragma once

#include <QString>

#include <functional>

namespace controller {

// One link of the chain that every received line is offered to, in turn,
// until a handler consumes it.
class IResponseHandler
{
public:
    // Takes the handler out of the dispatcher it was bound to.
    using RemovalHook = std::function<void(IResponseHandler *)>;

    IResponseHandler() = default;
    IResponseHandler(const IResponseHandler &) = delete;
    IResponseHandler &operator=(const IResponseHandler &) = delete;
    // A bound handler leaves its dispatcher here.
    virtual ~IResponseHandler();

    // True when the handler consumed the line.
    virtual bool handleResponseLine(const QString &line) = 0;

    bool isBound() const { return bool(m_removalHook); }
    // Replaces the hook without calling the one it had.
    void setRemovalHook(RemovalHook hook) { m_removalHook = std::move(hook); }
    // Calls the hook, if any, and clears it: the handler leaves its dispatcher.
    void leaveDispatcher();

private:
    RemovalHook m_removalHook;
};

} // namespace controller
