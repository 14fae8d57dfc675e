#include "controller/CncStatus.h"
#include "controller/CommandProgress.h"
#include "controller/MainResponseHandler.h"
#include "controller/SendQueue.h"
#include "tests/controller/QueueRig.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace controller;
using command::Command;
using command::TCommand;
using command::TCommandContext;
using testsupport::taggedReply;

namespace {

// Records the lines it is offered; consumes those that begin with its prefix.
class Recorder : public IResponseHandler
{
public:
    explicit Recorder(QString prefix = QString()) : m_prefix(std::move(prefix)) {}
    bool handleResponseLine(const QString &line) override
    {
        seen << line;
        if (m_prefix.isEmpty() || !line.startsWith(m_prefix))
            return false;
        if (leaveOnConsume)
            leaveDispatcher();
        return true;
    }
    QStringList seen;
    bool leaveOnConsume = false;

private:
    QString m_prefix;
};

TCommand tracked(const QString &text, const QVariant &meta)
{
    TCommand c = SharedPtrDelayedDelete::create<Command>(text, TCommandContext());
    if (meta.isValid())
        c->setProperty("program_meta", meta);
    return c;
}

} // namespace

// The chain of response handlers and the record of "run" lines that tells
// which command the machine executes.
class TestResponseDispatch : public QObject
{
    Q_OBJECT
private slots:
    void offersInOrderUntilConsumed();
    void boundHandlerLeavesWhenDestroyedOrDone();
    void dispatcherGoneBeforeItsBoundHandler();
    void progressKeepsTheNewest255();
    void runLineSelectsAndDropsOlderEntries();
    void runLinesThroughTheQueue();
    void runLinesNameLinesLetGoBeforeTheirWrite();
    void linesTheLinkDroppedLeaveNothingKept();
    void untrackedCommands();
    void commandProperties();
};

void TestResponseDispatch::offersInOrderUntilConsumed()
{
    MainResponseHandler dispatcher;
    Recorder last;
    Recorder first("ok");
    Recorder middle("<");
    dispatcher.insert(&last, false);
    dispatcher.insert(&middle, true);
    dispatcher.insert(&first, true);
    QCOMPARE(dispatcher.handlers(), (QList<IResponseHandler *>{&first, &middle, &last}));

    QVERIFY(dispatcher.handleResponseLine("ok"));
    QVERIFY(dispatcher.handleResponseLine("<Idle>"));
    QVERIFY(!dispatcher.handleResponseLine("[MSG:x]"));
    QCOMPARE(first.seen, (QStringList{"ok", "<Idle>", "[MSG:x]"}));
    QCOMPARE(middle.seen, (QStringList{"<Idle>", "[MSG:x]"}));
    QCOMPARE(last.seen, QStringList{"[MSG:x]"});

    dispatcher.unbind(&middle);
    dispatcher.unbind(&middle); // nothing left to take
    QVERIFY(!dispatcher.handleResponseLine("<Idle>"));
    QCOMPARE(middle.seen.size(), 2);
}

void TestResponseDispatch::boundHandlerLeavesWhenDestroyedOrDone()
{
    MainResponseHandler dispatcher;
    Recorder own;
    dispatcher.insert(&own, false);
    {
        Recorder temporary("x");
        dispatcher.bind(&temporary, true);
        QVERIFY(temporary.isBound());
        QVERIFY(dispatcher.handleResponseLine("x1"));
        QVERIFY(own.seen.isEmpty());
    }
    QVERIFY(!dispatcher.handleResponseLine("x2")); // offered to the remaining handler only
    QCOMPARE(own.seen, QStringList{"x2"});

    // A handler that leaves while consuming a line: the next line passes it.
    Recorder once("banner");
    once.leaveOnConsume = true;
    dispatcher.bind(&once, true);
    QVERIFY(dispatcher.handleResponseLine("banner"));
    QVERIFY(!once.isBound());
    QCOMPARE(dispatcher.handlers(), QList<IResponseHandler *>{&own});
    QVERIFY(!dispatcher.handleResponseLine("banner again"));
    QCOMPARE(once.seen.size(), 1);
}

void TestResponseDispatch::dispatcherGoneBeforeItsBoundHandler()
{
    auto dispatcher = std::make_unique<MainResponseHandler>();
    auto handler = std::make_unique<Recorder>("x");
    dispatcher->bind(handler.get(), true);
    dispatcher.reset();
    QVERIFY(!handler->isBound());
    handler.reset(); // must not reach back into the dispatcher
}

void TestResponseDispatch::progressKeepsTheNewest255()
{
    CommandProgress progress;
    testsupport::MessageCapture log;
    QList<TCommand> commands;
    for (int i = 0; i < 256; ++i) {
        commands << tracked(QStringLiteral("G1X%1").arg(i), i);
        progress.addSentCommand(commands.last(), i);
    }
    QCOMPARE(progress.entryCount(), 255);
    QVERIFY(log.contains("[cmd_run] addSentCommand 255 \"G1X255\" 255"));
    progress.setActiveCommand(0); // the oldest went
    QVERIFY(log.contains("active command not found 0"));
    progress.setActiveCommand(1);
    QCOMPARE(progress.activeCommand().value("program_meta").toInt(), 1);
    QCOMPARE(progress.entryCount(), 254);
}

void TestResponseDispatch::runLineSelectsAndDropsOlderEntries()
{
    CommandProgress progress;
    QSignalSpy changed(&progress, &CommandProgress::commandChanged);
    QList<TCommand> commands;
    for (int tag = 3; tag <= 6; ++tag) {
        commands << tracked("G1", tag * 10);
        progress.addSentCommand(commands.last(), tag);
    }
    // The link names the line a report belongs to; its tag is the link's.
    QVERIFY(progress.handleRunLine(taggedReply("run", 1), 5));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(progress.activeCommand().value("program_meta").toInt(), 50);
    QCOMPARE(progress.entryCount(), 1);

    testsupport::MessageCapture log;
    QVERIFY(progress.handleRunLine(taggedReply("run", 1), 5)); // consumed, but no longer known
    QCOMPARE(changed.count(), 1);
    QVERIFY(log.contains("[cmd_run] active command not found 5"));
    QCOMPARE(progress.activeCommand().value("program_meta").toInt(), 50);
    QVERIFY(progress.handleRunLine(taggedReply("run", 2), -1)); // of no line the link knows: consumed
    QCOMPARE(changed.count(), 1);

    QVERIFY(!progress.handleRunLine("run", 6));                     // no tag
    QVERIFY(!progress.handleRunLine(taggedReply("Run", 2), 6));     // case-sensitive
    QVERIFY(!progress.handleRunLine(taggedReply("ok", 2), 6));
    QVERIFY(progress.handleRunLine(taggedReply("running", 2), 6)); // any line that begins with run
    QCOMPARE(progress.activeCommand().value("program_meta").toInt(), 60);
}

void TestResponseDispatch::runLinesThroughTheQueue()
{
    testsupport::QueueRig rig;
    QSignalSpy active(rig.queue.events(), &QueueEvents::activeCommandChanged);
    TCommand a = tracked("G1X1", QStringLiteral("line 1"));
    TCommand b = tracked("G1X2", QStringLiteral("line 2"));
    QVERIFY(rig.queue.send(a));
    QVERIFY(rig.queue.send(b));
    rig.settle();
    QVERIFY(rig.deliver(taggedReply("run", rig.written.at(1).tag)));
    QCOMPARE(active.count(), 1);
    QCOMPARE(rig.queue.activeCommand().value("program_meta").toString(), QString("line 2"));
    QVERIFY(a->responses().isEmpty()); // the run line is not a reply of the command
    QVERIFY(!rig.deliver("run")); // untagged: left to the controller's own handler

    // The active command stays known when the queue is emptied.
    rig.queue.removeCommands(true);
    QCOMPARE(rig.queue.activeCommand().value("program_meta").toString(), QString("line 2"));
}

// The host resets the board while the link's word that it wrote two lines
// is still on its way (gathered during a run): the host lets the lines go
// first, and hears of their write after. The board reports it started them
// before the reset reached it; the reports still name them, so the record
// of the run keeps the line the board reached.
void TestResponseDispatch::runLinesNameLinesLetGoBeforeTheirWrite()
{
    testsupport::QueueRig rig;
    TCommand a = tracked("G1X1", QStringLiteral("line 1"));
    TCommand b = tracked("G1X2", QStringLiteral("line 2"));
    QVERIFY(rig.queue.send(a));
    QVERIFY(rig.queue.send(b));
    // The link writes them; its word waits in the host's queue.
    QCoreApplication::sendPostedEvents(&rig.flow, QEvent::MetaCall);
    QCOMPARE(rig.written.size(), 2);
    QVERIFY(!a->isSent());
    const int tagB = rig.written.at(1).tag;
    rig.queue.removeCommands(true);
    a.reset();
    b.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.settle();
    QVERIFY(rig.deliver(taggedReply("run", tagB)));
    QCOMPARE(rig.queue.activeCommand().value("program_meta").toString(), QString("line 2"));
}

// Lines handed on ahead that the link drops at a stop, and says so before
// the host lets their commands go: no word of theirs is to come, and the
// queue keeps nothing of them (stops after stops would fill what it keeps
// for the lines whose word is still on its way).
void TestResponseDispatch::linesTheLinkDroppedLeaveNothingKept()
{
    testsupport::QueueRig rig;
    QList<TCommand> commands;
    for (int i = 0; i < 40; ++i) {
        commands << tracked(QStringLiteral("G1X%1Y%1").arg(i), i);
        QVERIFY(rig.queue.send(commands.last()));
    }
    rig.settle();
    QVERIFY(rig.written.size() < commands.size()); // the rest wait on the link
    rig.queue.removeCommands(true);
    rig.settle();
    commands.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.settle();
    QCOMPARE(rig.queue.goneLineCount(), 0);
}

void TestResponseDispatch::untrackedCommands()
{
    testsupport::QueueRig rig;
    TCommand setting = tracked("$G", 1);
    TCommand plain = tracked("G0", QVariant());
    QVERIFY(rig.queue.send(setting));
    QVERIFY(rig.queue.send(plain));
    rig.settle();
    QCOMPARE(rig.written.size(), 2);
    QCOMPARE(rig.queue.progress()->entryCount(), 0); // both written, neither is tracked
}

void TestResponseDispatch::commandProperties()
{
    TCommand c = tracked("G1", 7);
    c->setProperty("\xC3\xA9tape", "two");
    const QVariantMap properties = CommandProgress::commandProperties(*c);
    QCOMPARE(properties.size(), 2);
    QCOMPARE(properties.value("program_meta").toInt(), 7);
    QCOMPARE(properties.value(QString::fromUtf8("\xC3\xA9tape")).toString(), QString("two"));

    // The record keeps them all: one held in place, the other beside it.
    CommandProgress progress;
    progress.addSentCommand(c, 4);
    progress.setActiveCommand(4);
    QCOMPARE(progress.activeCommand(), properties);
    QCOMPARE(progress.activeProperty("program_meta").toInt(), 7);
    QCOMPARE(progress.activeProperty(QString::fromUtf8("\xC3\xA9tape")).toString(), QString("two"));
    QVERIFY(!progress.activeProperty("other").isValid());
}

QCNC_TEST(TestResponseDispatch)
#include "TestResponseDispatch.moc"
