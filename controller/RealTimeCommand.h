#pragma once

#include <QMap>
#include <QObject>
#include <QPair>

#include <functional>

namespace controller::connection {
class Connection;
}

// The single bytes the controller acts on at once, whatever waits in its line
// buffer. They go straight to the connection's outgoing stream (never through
// the send queue): no sequence tag, no flow-control count, no "ok".
namespace realtime {
constexpr uchar StatusRequest = 0x3F; // "?"
constexpr uchar Reset = 0x18;
constexpr uchar Stop = 0x19;
constexpr uchar FeedHold = 0x21;   // "!"
constexpr uchar CycleStart = 0x7E; // "~"
constexpr uchar JogCancel = 0x85;
constexpr uchar RapidOverride100 = 0x95;
constexpr uchar RapidOverride50 = 0x96;
constexpr uchar RapidOverride25 = 0x97;

// The bytes that set the machine in motion: the cycle start, which resumes a
// hold, and the moves of a machine on hold (RTMoveOnHold).
constexpr bool startsMotion(uchar byte)
{
    return byte == CycleStart || (byte >= 0xA5 && byte <= 0xAA) || (byte >= 0xD1 && byte <= 0xDC);
}
// The bytes that stop what the machine does or is about to do: after one,
// no line the host still holds back should follow unasked.
constexpr bool stopsMotion(uchar byte)
{
    return byte == Reset || byte == Stop || byte == FeedHold || byte == JogCancel;
}
} // namespace realtime

// Base of the groups below: each method emits its one byte.
class TRSender : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void sendImpl(uchar c);
};
class RTGlobal : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void reset() { emit sendImpl(0x18); }
    Q_INVOKABLE void stop() { emit sendImpl(0x19); }
    Q_INVOKABLE void start() { emit sendImpl(0x7E); }
    Q_INVOKABLE void hold() { emit sendImpl(0x21); }
    Q_INVOKABLE void jog_cancel() { emit sendImpl(0x85); }
};

class RTFeed : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void reset() { emit sendImpl(0x90); }
    Q_INVOKABLE void coarse_plus() { emit sendImpl(0x91); }
    Q_INVOKABLE void coarse_minus() { emit sendImpl(0x92); }
    Q_INVOKABLE void fine_plus() { emit sendImpl(0x93); }
    Q_INVOKABLE void fine_minus() { emit sendImpl(0x94); }
};

class RTSpindle : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void reset() { emit sendImpl(0x9E); }
    Q_INVOKABLE void coarse_plus() { emit sendImpl(0x9A); }
    Q_INVOKABLE void coarse_minus() { emit sendImpl(0x9B); }
    Q_INVOKABLE void fine_plus() { emit sendImpl(0x9C); }
    Q_INVOKABLE void fine_minus() { emit sendImpl(0x9D); }
};

class RTCoolant : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void flood_toggle() { emit sendImpl(0xA0); }
    Q_INVOKABLE void mist_toggle() { emit sendImpl(0xA1); }
};

class RTTorchHeightControl : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void rate_reset() { emit sendImpl(0xF0); }
    Q_INVOKABLE void rate_plus() { emit sendImpl(0xF1); }
    Q_INVOKABLE void rate_minus() { emit sendImpl(0xF2); }
    Q_INVOKABLE void min_feedrate_reset() { emit sendImpl(0xF3); }
    Q_INVOKABLE void min_feedrate_plus() { emit sendImpl(0xF4); }
    Q_INVOKABLE void min_feedrate_minus() { emit sendImpl(0xF5); }
    Q_INVOKABLE void min_height_reset() { emit sendImpl(0xF6); }
    Q_INVOKABLE void min_height_plus() { emit sendImpl(0xF7); }
    Q_INVOKABLE void min_height_minus() { emit sendImpl(0xF8); }
    Q_INVOKABLE void max_height_reset() { emit sendImpl(0xF9); }
    Q_INVOKABLE void max_height_plus() { emit sendImpl(0xFA); }
    Q_INVOKABLE void max_height_minus() { emit sendImpl(0xFB); }
    Q_INVOKABLE void toggle_mode() { emit sendImpl(0xFC); }
};

class RTOutput : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void out1_toggle() { emit sendImpl(0xAB); }
    Q_INVOKABLE void out2_toggle() { emit sendImpl(0xAC); }
    Q_INVOKABLE void out3_toggle() { emit sendImpl(0xAD); }
    Q_INVOKABLE void out4_toggle() { emit sendImpl(0xAE); }
    Q_INVOKABLE void out5_toggle() { emit sendImpl(0xAF); }
    Q_INVOKABLE void out6_toggle() { emit sendImpl(0xB0); }
    Q_INVOKABLE void out7_toggle() { emit sendImpl(0xB1); }
    Q_INVOKABLE void out8_toggle() { emit sendImpl(0xB2); }
    Q_INVOKABLE void out9_toggle() { emit sendImpl(0xB3); }
    Q_INVOKABLE void out10_toggle() { emit sendImpl(0xB4); }
    Q_INVOKABLE void out11_toggle() { emit sendImpl(0xB5); }
    Q_INVOKABLE void out12_toggle() { emit sendImpl(0xB6); }
    Q_INVOKABLE void out13_toggle() { emit sendImpl(0xB7); }
    Q_INVOKABLE void out14_toggle() { emit sendImpl(0xB8); }
    Q_INVOKABLE void out15_toggle() { emit sendImpl(0xB9); }
    Q_INVOKABLE void out16_toggle() { emit sendImpl(0xBA); }
};

class RTBoardOutput : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void out1_toggle() { emit sendImpl(0xC1); }
    Q_INVOKABLE void out2_toggle() { emit sendImpl(0xC2); }
    Q_INVOKABLE void out3_toggle() { emit sendImpl(0xC3); }
    Q_INVOKABLE void out4_toggle() { emit sendImpl(0xC4); }
    Q_INVOKABLE void out5_toggle() { emit sendImpl(0xC5); }
    Q_INVOKABLE void out6_toggle() { emit sendImpl(0xC6); }
    Q_INVOKABLE void out7_toggle() { emit sendImpl(0xC7); }
    Q_INVOKABLE void out8_toggle() { emit sendImpl(0xC8); }
    Q_INVOKABLE void out9_toggle() { emit sendImpl(0xC9); }
    Q_INVOKABLE void out10_toggle() { emit sendImpl(0xCA); }
    Q_INVOKABLE void out11_toggle() { emit sendImpl(0xCB); }
    Q_INVOKABLE void out12_toggle() { emit sendImpl(0xCC); }
    Q_INVOKABLE void out13_toggle() { emit sendImpl(0xCD); }
    Q_INVOKABLE void out14_toggle() { emit sendImpl(0xCE); }
    Q_INVOKABLE void out15_toggle() { emit sendImpl(0xCF); }
    Q_INVOKABLE void out16_toggle() { emit sendImpl(0xD0); }
};

class RTMoveOnHold : public TRSender
{
    Q_OBJECT
public:
    using TRSender::TRSender;

    Q_INVOKABLE void z_plus_1mm() { emit sendImpl(0xA5); }
    Q_INVOKABLE void z_plus_01mm() { emit sendImpl(0xA6); }
    Q_INVOKABLE void z_plus_001mm() { emit sendImpl(0xA7); }
    Q_INVOKABLE void z_minus_1mm() { emit sendImpl(0xA8); }
    Q_INVOKABLE void z_minus_01mm() { emit sendImpl(0xA9); }
    Q_INVOKABLE void z_minus_001mm() { emit sendImpl(0xAA); }
    Q_INVOKABLE void x_plus_1mm() { emit sendImpl(0xD1); }
    Q_INVOKABLE void x_plus_01mm() { emit sendImpl(0xD2); }
    Q_INVOKABLE void x_plus_001mm() { emit sendImpl(0xD3); }
    Q_INVOKABLE void x_minus_1mm() { emit sendImpl(0xD4); }
    Q_INVOKABLE void x_minus_01mm() { emit sendImpl(0xD5); }
    Q_INVOKABLE void x_minus_001mm() { emit sendImpl(0xD6); }
    Q_INVOKABLE void y_plus_1mm() { emit sendImpl(0xD7); }
    Q_INVOKABLE void y_plus_01mm() { emit sendImpl(0xD8); }
    Q_INVOKABLE void y_plus_001mm() { emit sendImpl(0xD9); }
    Q_INVOKABLE void y_minus_1mm() { emit sendImpl(0xDA); }
    Q_INVOKABLE void y_minus_01mm() { emit sendImpl(0xDB); }
    Q_INVOKABLE void y_minus_001mm() { emit sendImpl(0xDC); }
};

// The override groups, as the scripts see them under "ov".
class RTOverride : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RTFeed *feed READ feed CONSTANT)
    Q_PROPERTY(RTSpindle *spindle READ spindle CONSTANT)
    Q_PROPERTY(RTCoolant *coolant READ coolant CONSTANT)
    Q_PROPERTY(RTTorchHeightControl *thc READ thc CONSTANT)
public:
    explicit RTOverride(QObject *parent = nullptr);

    RTFeed *feed() const { return m_feed; }
    RTSpindle *spindle() const { return m_spindle; }
    RTCoolant *coolant() const { return m_coolant; }
    RTTorchHeightControl *thc() const { return m_thc; }

private:
    RTFeed *m_feed;
    RTSpindle *m_spindle;
    RTCoolant *m_coolant;
    RTTorchHeightControl *m_thc;
};

// The macro scripts' real-time object ("rt"). It keeps the connection it was
// built with.
class RealTimeCommand : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RTOverride *ov READ ov CONSTANT)
    Q_PROPERTY(RTOutput *output READ output CONSTANT)
    Q_PROPERTY(RTMoveOnHold *move_on_hold READ moveOnHold CONSTANT)
public:
    // Asked before each byte is written; false keeps the byte back.
    using Gate = std::function<bool(uchar byte)>;

    RealTimeCommand(controller::connection::Connection *connection, QObject *parent = nullptr);

    RTOverride *ov() const { return m_override; }
    RTOutput *output() const { return m_output; }
    RTMoveOnHold *moveOnHold() const { return m_moveOnHold; }

    Q_INVOKABLE void reset() { m_global->reset(); }
    Q_INVOKABLE void stop() { m_global->stop(); }
    Q_INVOKABLE void start() { m_global->start(); }
    Q_INVOKABLE void hold() { m_global->hold(); }
    Q_INVOKABLE void jog_cancel() { m_global->jog_cancel(); }

    // None at first: every byte is written.
    void setGate(Gate gate) { m_gate = std::move(gate); }

private:
    Gate m_gate;
    RTGlobal *m_global;
    RTOverride *m_override;
    RTOutput *m_output;
    RTMoveOnHold *m_moveOnHold;
};

// The extension board's real-time object ("ext.rt").
class BoardRealTimeCommand : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RTBoardOutput *output READ output CONSTANT)
public:
    BoardRealTimeCommand(controller::connection::Connection *connection, QObject *parent = nullptr);

    RTBoardOutput *output() const { return m_output; }

private:
    RTBoardOutput *m_output;
};

// Output-toggle bytes by output number, bound to one connection.
class RTCommandList : public QObject
{
    Q_OBJECT
public:
    RTCommandList(controller::connection::Connection *connection, QObject *parent = nullptr);

    // A number without a byte (outside 1 to 16) writes 0x00.
    virtual void send(int output, bool plain) = 0;

protected:
    virtual void fill() = 0;
    controller::connection::Connection *connection() const { return m_connection; }

private:
    controller::connection::Connection *m_connection;
};

// Controller outputs: a function byte (spindle, coolant) and a plain toggle byte each.
class RTControllerCommandList : public RTCommandList
{
    Q_OBJECT
public:
    RTControllerCommandList(controller::connection::Connection *connection, QObject *parent = nullptr);

    void send(int output, bool plain) override;

protected:
    void fill() override;

private:
    QMap<int, QPair<uchar, uchar>> m_bytes; // output -> (function byte, plain byte)
};

// Extension board outputs: one toggle byte each.
class RTExtBoardCommandList : public RTCommandList
{
    Q_OBJECT
public:
    RTExtBoardCommandList(controller::connection::Connection *connection, QObject *parent = nullptr);

    void send(int output, bool plain) override;

protected:
    void fill() override;

private:
    QMap<int, uchar> m_bytes;
};
