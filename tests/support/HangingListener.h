#pragma once

// A TCP port on 127.0.0.1 where a connect neither succeeds nor is refused,
// as at an address on the network where nothing answers: the port listens
// with room for one pending connection, which a connection of the fixture's
// own takes, and nobody accepts. The system drops the handshake of every
// further connect, which then waits for the system's minutes.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class HangingListener
{
public:
    HangingListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // The one pending connection there is room for.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            return;
        // Full once the listener holds it: the last step of its handshake may
        // still be on its way when the connect returns.
        pollfd queued{m_listener, POLLIN, 0};
        if (::poll(&queued, 1, 60000) != 1)
            return;
        m_port = ntohs(address.sin_port);
    }

    ~HangingListener()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    HangingListener(const HangingListener &) = delete;
    HangingListener &operator=(const HangingListener &) = delete;

    // 0 when the port could not be made so.
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

} // namespace testsupport
