#pragma once

#include "controller/command/CommandSender.h"
#include "core/Vector.h"
#include "machine/JogFlow.h"

#include <QPointer>

#include <memory>

#include <QString>
#include <QStringList>

class ADialog;
class IMainExecutor;

// The one way in which jog lines reach the controller and are cancelled.
// Every jog line ("$J=" followed by the text) goes through the send queue in
// one jog context of its own, so a jog context that is not empty means that
// a jog line still waits for its answer (isJogging). The jog cancel 0x85 is
// a real-time byte, written straight to the connection. Continuous
// increments are paced, and the cancel followed to its end, by the flow
// (JogFlow): every jog line is reported to it.
class JogCmdSender : public controller::command::CommandSender
{
public:
    // The executor may be null (a window without one): then nothing runs.
    JogCmdSender(controller::Controller *controller, IMainExecutor *executor);
    ~JogCmdSender() override;

    // Connected with the host in control (the pendant's MPG mode off), the
    // machine in Idle or Jog, and the main executor runs nothing.
    bool canJog() const;
    // canJog, or else connected, in Run, Home or Hold:0, with nothing running.
    bool canStop() const;
    // "$J=" and the text, in the jog context.
    controller::command::TCommand sendJog(const QString &text);
    // A continuous increment, whose move in machine axes X to C is given;
    // sent when flow()->mayQueueIncrement() says so.
    controller::command::TCommand sendIncrement(const QString &text, const Vector6D &move);
    // sendJog of each line in order; the commands are not kept.
    void sendJogAll(const QStringList &lines);
    // When canJog: 0x85, and the jog lines not yet written leave the send
    // queue. Those written stay until the board answers them: the answer
    // tells the flow whether one was planned after the cancel, and the
    // board's receive buffer holds them until then. Otherwise nothing.
    void stopJog();
    bool isJogging() const;
    // A jog was not sent because its feed is 0: logged, and the operator is
    // told (one message box at a time).
    void reportZeroFeed();
    // Whether a relative jog of the move (machine axes X to C) stays within
    // what the machine can go: no step beyond the jog panel's range, and
    // on X, Y and Z none longer than the machine's travel ("$130" to
    // "$132", where the board has given a known value; an unknown travel
    // checks nothing more). A longer jog runs into the machine's end, or
    // past it where nothing stops it: it is not sent, and the operator is
    // told as for a feed of 0. Where the machine is along its travel is
    // left to the board (its soft limits refuse a jog beyond them).
    bool isWithinTravel(const Vector6D &move);

    const controller::command::TCommandContext &jogContext() const { return m_jogContext; }
    IMainExecutor *executor() const { return m_executor; }
    JogFlow *flow() const { return m_flow.get(); }

protected:
    bool isExecutorRunning() const;

private:
    IMainExecutor *m_executor;
    controller::command::TCommandContext m_jogContext;
    std::unique_ptr<JogFlow> m_flow;
    // The operator is told why a jog was not sent, one box at a time.
    void tellRefused(const QString &text);

    QPointer<ADialog> m_refusedMessage;
};
