/*
 * Turns calls on named real-time objects, or output numbers, into single bytes written to a
 * connection. The sender objects only emit a signal; the constructors here build the tree of
 * senders first and then wire each one to the connection. The command lists take another path:
 * they look the byte up in a table filled at construction and write it themselves, so no gate is
 * asked.
 */
#include "controller/RealTimeCommand.h"

#include "controller/connection/Connection.h"

namespace {

// Every sender in the object's tree, also those inside nested groups, writes
// its bytes to the connection, those the gate (when there is one) lets go.
void wireSenders(QObject *root, controller::connection::Connection *connection,
                 const RealTimeCommand::Gate *gate = nullptr)
{
    const auto senders = root->findChildren<TRSender *>(QString(), Qt::FindChildrenRecursively);
    for (TRSender *sender : senders) {
        // With root as the context object, the link ends when root or the sender is destroyed.
        QObject::connect(sender, &TRSender::sendImpl, root, [connection, gate](uchar c) {
            if (gate && *gate && !(*gate)(c))
                return;
            if (connection)
                connection->writeByte(c);
        });
    }
}

} // namespace

RTOverride::RTOverride(QObject *parent)
    : QObject(parent)
    , m_feed(new RTFeed(this))
    , m_spindle(new RTSpindle(this))
    , m_coolant(new RTCoolant(this))
    , m_thc(new RTTorchHeightControl(this))
{
}

RealTimeCommand::RealTimeCommand(controller::connection::Connection *connection, QObject *parent)
    : QObject(parent)
    , m_global(new RTGlobal(this))
    , m_override(new RTOverride(this))
    , m_output(new RTOutput(this))
    , m_moveOnHold(new RTMoveOnHold(this))
{
    // Runs after the initializers because only senders that already exist are found. The gate goes
    // by address, so one set later by setGate takes effect without wiring again.
    wireSenders(this, connection, &m_gate);
}

BoardRealTimeCommand::BoardRealTimeCommand(controller::connection::Connection *connection, QObject *parent)
    : QObject(parent)
    , m_output(new RTBoardOutput(this))
{
    wireSenders(this, connection);
}

RTCommandList::RTCommandList(controller::connection::Connection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
}

RTControllerCommandList::RTControllerCommandList(controller::connection::Connection *connection, QObject *parent)
    : RTCommandList(connection, parent)
{
    // Called here and not in the base constructor, where fill() is still pure virtual and m_bytes
    // does not exist yet.
    fill();
}

void RTControllerCommandList::fill()
{
    m_bytes.insert(1, qMakePair(uchar(0x9E), uchar(0xAB)));
    m_bytes.insert(2, qMakePair(uchar(0xAC), uchar(0xAC)));
    m_bytes.insert(3, qMakePair(uchar(0xA1), uchar(0xAD)));
    m_bytes.insert(4, qMakePair(uchar(0xA0), uchar(0xAE)));
    // From 5 up both bytes are equal, so plain changes nothing: 5 gives 0xAF, 16 gives 0xBA.
    for (int n = 5; n <= 16; ++n)
        m_bytes.insert(n, qMakePair(uchar(0xAA + n), uchar(0xAA + n)));
}

void RTControllerCommandList::send(int output, bool plain)
{
    const QPair<uchar, uchar> bytes = m_bytes.value(output, qMakePair(uchar(0), uchar(0)));
    if (connection())
        connection()->writeByte(plain ? bytes.second : bytes.first);
}

RTExtBoardCommandList::RTExtBoardCommandList(controller::connection::Connection *connection, QObject *parent)
    : RTCommandList(connection, parent)
{
    fill();
}

void RTExtBoardCommandList::fill()
{
    // Output 1 gives 0xC1, output 16 gives 0xD0.
    for (int n = 1; n <= 16; ++n)
        m_bytes.insert(n, uchar(0xC0 + n));
}

// The plain flag is ignored, as each output has one byte.
void RTExtBoardCommandList::send(int output, bool)
{
    if (connection())
        connection()->writeByte(m_bytes.value(output, 0));
}
