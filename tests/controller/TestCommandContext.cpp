/*
 * Checks that a context turns busy with its first command or child context and empty again once
 * the last is gone. A command leaves its context as soon as its last reference is dropped, a child
 * context only when the event loop deletes it, so the checks on deletion drain the posted events
 * first. Commands and posted calls hold a reference to their context and keep it alive; the
 * QPointers here only watch.
 */
#include "controller/command/Command.h"
#include "controller/command/CommandContext.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using controller::command::Command;
using controller::command::CommandContext;
using controller::command::InternalContext;
using controller::command::TCommand;
using controller::command::TCommandContext;

namespace {

// Counts the calls of the virtual hook, so a case can compare them with the emptyChanged signal.
class CountingContext : public CommandContext
{
public:
    using CommandContext::CommandContext;
    int emptyCalls = 0;

protected:
    void onEmpty() override { ++emptyCalls; }
};

} // namespace

// Contexts know when every command they made has been released and every
// child context is gone.
class TestCommandContext : public QObject
{
    Q_OBJECT
private slots:
    void busyOnceAndEmptyOnce();
    void commandsListedUntilReleased();
    void childContextKeepsOwnerBusyUntilDeleted();
    void commandWithoutContextWorks();
    void commandsKeepTheirContextAlive();
    void postedCallKeepsContextAlive();
};

// The signal marks changes of state, not commands. Command a makes the context busy (1), b adds
// nothing, releasing a adds nothing, and releasing b makes it empty (2) and calls the hook once.
void TestCommandContext::busyOnceAndEmptyOnce()
{
    auto context = SharedPtrDelayedDelete::create<CountingContext>();
    QSignalSpy changed(context.data(), &CommandContext::emptyChanged);
    QVERIFY(context->isEmpty());
    TCommand a = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G0"), context);
    TCommand b = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G1"), context);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!context->isEmpty());
    a.reset();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(context->emptyCalls, 0);
    b.reset();
    QCOMPARE(changed.count(), 2);
    QVERIFY(context->isEmpty());
    QCOMPARE(context->emptyCalls, 1);
}

void TestCommandContext::commandsListedUntilReleased()
{
    auto context = SharedPtrDelayedDelete::create<InternalContext>();
    TCommand a = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G0"), context);
    TCommand b = SharedPtrDelayedDelete::create<Command>(char(0x18), QStringLiteral("[CTRL+X]"), context);
    TCommand c = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G2"), context);
    QCOMPARE(context->commands(), (QList<Command *>{a.data(), b.data(), c.data()}));
    Command *second = b.data();
    Q_UNUSED(second);
    b.reset();
    // No events are drained before this check: the command leaves the list during the reset, and
    // the others keep their order of creation.
    QCOMPARE(context->commands(), (QList<Command *>{a.data(), c.data()}));
    QCOMPARE(a->context(), TCommandContext(context));
}

void TestCommandContext::childContextKeepsOwnerBusyUntilDeleted()
{
    auto owner = SharedPtrDelayedDelete::create<CountingContext>();
    QSignalSpy changed(owner.data(), &CommandContext::emptyChanged);
    TCommandContext child = SharedPtrDelayedDelete::create<InternalContext>(TCommandContext(owner));
    QVERIFY(!owner->isEmpty());
    QCOMPARE(child->owner(), TCommandContext(owner));
    QCOMPARE(changed.count(), 1);
    QPointer<CommandContext> watch = child.data();
    child.reset(); // released: deleted on the event loop, the owner waits for that
    QVERIFY(!owner->isEmpty());
    testsupport::drainPostedEvents();
    QVERIFY(watch.isNull());
    QVERIFY(owner->isEmpty());
    // One signal for becoming busy and one for becoming empty, the second sent only after the
    // child was really deleted.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(owner->emptyCalls, 1);
}

// A null context is allowed, and sending, answering and releasing must all work without one.
void TestCommandContext::commandWithoutContextWorks()
{
    TCommand command = SharedPtrDelayedDelete::create<Command>(QStringLiteral("g0"), TCommandContext());
    QVERIFY(!command->context());
    QSignalSpy done(command.data(), &Command::done);
    command->markSent();
    command->addResponse(QStringLiteral("ok"));
    command.reset();
    QCOMPARE(done.count(), 1);
}

void TestCommandContext::commandsKeepTheirContextAlive()
{
    TCommandContext context = SharedPtrDelayedDelete::create<InternalContext>();
    QPointer<CommandContext> watch = context.data();
    TCommand command = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G0"), context);
    context.reset();
    // Deletion is delayed, so the context would still exist here even if nothing held it. Draining
    // makes the next check prove that the command holds a reference.
    testsupport::drainPostedEvents();
    QVERIFY(!watch.isNull());
    command.reset();
    testsupport::drainPostedEvents();
    QVERIFY(watch.isNull());
}

void TestCommandContext::postedCallKeepsContextAlive()
{
    TCommandContext context = SharedPtrDelayedDelete::create<InternalContext>();
    QPointer<CommandContext> watch = context.data();
    bool ranAlive = false;
    // A bare pointer check would also pass for an object merely waiting for deletion.
    // sharedFromThis gives null once the last strong reference is gone, so it proves that the call
    // holds one. The lambda captures locals by reference and must run before this method returns.
    context->post([&]() { ranAlive = !watch.isNull() && watch->sharedFromThis(); });
    context.reset(); // the posted call holds the last reference
    QCoreApplication::processEvents();
    QVERIFY(ranAlive);
    testsupport::drainPostedEvents();
    QVERIFY(watch.isNull());
}

QCNC_TEST(TestCommandContext)
#include "TestCommandContext.moc"
