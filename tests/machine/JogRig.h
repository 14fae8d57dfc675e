#pragma once

// The jog controller as the main window sets it up, against the fake board:
// the machine rig with a real JogController in place of the recording one,
// the feed lists of the default settings, and a record of every line the
// send queue wrote, with how many jog lines were unanswered at the worst.

#include "controller/ISendQueue.h"
#include "controller/SendQueue.h"
#include "controller/command/Command.h"
#include "machine/JogController.h"
#include "machine/JogDelegate.h"
#include "machine/JogVector.h"
#include "tests/machine/MachineRig.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace machinetest {

// A delegate whose answer the test sets.
class FixedJogDelegate : public JogDelegate
{
public:
    JogType kind = NORMAL;
    JogType jogType() const override { return kind; }
};

class JogRig : public MachineRig
{
public:
    std::unique_ptr<JogController> jogController;
    QPointer<FixedJogDelegate> delegate;
    // The lines the send queue wrote, oldest first.
    QStringList written;
    int maxJogLinesInFlight = 0;

    JogRig()
    {
        jogController = std::make_unique<JogController>(controller(), &executor);
        jogController->setFeedLists(settings->jogFeeds, settings->jogFeedsRotary);
        delegate = new FixedJogDelegate;
        jogController->setDelegate(delegate);
        QObject::connect(controller()->sendQueue()->events(), &controller::QueueEvents::commandSent,
                         jogController.get(), [this](const controller::command::TCommand &command) {
                             written << command->text();
                             if (command->text().startsWith(QLatin1String("$J=")))
                                 maxJogLinesInFlight = qMax(maxJogLinesInFlight, jogLinesInFlight());
                         });
    }

    // Jog lines written and not yet answered, as the send queue holds them:
    // a line written while the answer before it is being handled counts
    // alone, whichever handler of that answer sent it.
    int jogLinesInFlight() const
    {
        int count = 0;
        for (const controller::command::TCommand &c : board.queue()->sentCommands()) {
            if (c->text().startsWith(QLatin1String("$J=")) && !c->isOk() && !c->isError())
                ++count;
        }
        return count;
    }

    ~JogRig()
    {
        // The controller is the jog controller's parent in the program; here
        // the rig owns both, the jog controller going first.
        jogController.reset();
    }

    // The jog lines the board received, in order.
    QStringList jogLines() const { return lines().filter(QRegularExpression(QStringLiteral("^\\$J="))); }
    // The jog lines the queue wrote from the index on.
    QStringList writtenJogLines(int from = 0) const
    {
        return written.mid(from).filter(QRegularExpression(QStringLiteral("^\\$J=")));
    }

    // Waits until the board has received at least n jog lines.
    bool waitJogLines(int n)
    {
        return waitFor([this, n]() { return jogLines().size() >= n; });
    }

    // Waits until the board has received the real-time byte.
    bool waitRealTime(uchar byte)
    {
        return waitFor([this, byte]() { return realTimeBytes().contains(char(byte)); });
    }

    void setMaxRate(int axis, double rate) { config()->setValue(110 + axis, rate); }
    void setAcceleration(int axis, double rate) { config()->setValue(120 + axis, rate); }
    // So brisk that a continuous increment lasts the least time, 0.02 s of
    // motion, while the round trip is short.
    void setStiffAxes()
    {
        for (int axis = 0; axis < 6; ++axis)
            setAcceleration(axis, 100000);
    }
    JogVector *linear() const { return jogController->linearVector(); }
    JogVector *rotary() const { return jogController->rotaryVector(); }
};

} // namespace machinetest
