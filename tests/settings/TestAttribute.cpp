/*
 * Checks when attributes, and the storages that group them, signal a change. A member signals from
 * inside setValue(), assign() or reset(), and only if the new value counts as different; a storage
 * gathers the changes of its members and signals once, later, from the event loop. The tests
 * therefore compare member counts at once and let the event loop run before they judge a storage's
 * count. On storages, assign() and equals() work only between equal layouts.
 */
#include "settings/Attribute.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

// Qt Test carries table values as meta types, so the type must be declared, at global scope and
// before the first addColumn() that uses it.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Three plain members, as the settings classes declare them.
struct Three : AttributeStorage
{
    // The storage base is built before the members, so they can pass this as their owner and
    // register in the order a, b, c. That order is part of the layout compared by assign() and
    // equals().
    explicit Three(AttributeStorage *owner = nullptr) : AttributeStorage(owner) {}
    BaseAttribute<int> a{this, 1};
    BaseAttribute<double> b{this, 2.0};
    BaseAttribute<QString> c{this, QStringLiteral("c")};
};
} // namespace

class TestAttribute : public QObject
{
    Q_OBJECT
private slots:
    void isEqualRule_data();
    void isEqualRule();
    void doubleChangesOnlyBeyondTolerance_data();
    void doubleChangesOnlyBeyondTolerance();
    void optionalDouble_data();
    void optionalDouble();
    void listOfDoublesWithNaN();
    void resetAssignEqualsEmitOnlyOnChange();
    void storageSignalsOncePerBurstAfterLoopTurns();
    void nestedStorageSignalsLater();
    void storageDestroyedBeforeNotificationNeverEmits();
    void storageAssignAndEquals();
    void storageAssignVisitsEveryMember();
    void storageResetAtDefaultsEmitsNothing();
    void subsetViewTellsWhetherItsMembersChanged();
};

void TestAttribute::isEqualRule_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << 1.5 << 1.5 << true;
    QTest::newRow("below tolerance") << 1.0 << 1.00000009 << true;
    QTest::newRow("beyond tolerance") << 1.0 << 1.0000002 << false;
    QTest::newRow("both NaN") << kNaN << kNaN << true;
    QTest::newRow("NaN and number") << kNaN << 0.0 << false;
    QTest::newRow("number and NaN") << 0.0 << kNaN << false;
    QTest::newRow("opposite infinities") << kInf << -kInf << false;
    QTest::newRow("signed zeros") << -0.0 << 0.0 << true;
}

// The float check leaves out finite pairs closer than 1e-3: floats near 1 are about 1.2e-7 apart,
// so rounding could move such a pair across the tolerance. Of the present rows, the four with NaN
// or infinity reach it.
void TestAttribute::isEqualRule()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, equal);
    QCOMPARE(isEqual(a, b), equal);
    QCOMPARE(isEqual(b, a), equal);
    // The float overload widens and applies the same rule.
    if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a - b) > 1e-3)
        QCOMPARE(isEqual(float(a), float(b)), equal);
}

void TestAttribute::doubleChangesOnlyBeyondTolerance_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("next");
    QTest::addColumn<bool>("emits");
    QTest::newRow("1.0 to 1.00000005") << 1.0 << 1.00000005 << false;
    QTest::newRow("1.0 to 1.0000002") << 1.0 << 1.0000002 << true;
    QTest::newRow("NaN to NaN") << kNaN << kNaN << false;
    QTest::newRow("NaN to 0") << kNaN << 0.0 << true;
    QTest::newRow("0 to NaN") << 0.0 << kNaN << true;
}

void TestAttribute::doubleChangesOnlyBeyondTolerance()
{
    QFETCH(double, start);
    QFETCH(double, next);
    QFETCH(bool, emits);
    BaseAttribute<double> attribute(nullptr, start);
    QSignalSpy spy(attribute.events(), &AttrEvents::changed);
    attribute.setValue(next);
    QCOMPARE(spy.count(), emits ? 1 : 0);
    // Without a signal the old value must stay exactly as it was. 1.00000005 is not stored, so the
    // next value is compared with 1.0 again and small steps cannot add up unnoticed. NaN needs
    // std::isnan because it never equals itself.
    if (emits)
        QVERIFY(std::isnan(next) ? std::isnan(attribute.value()) : attribute.value() == next);
    else
        QVERIFY(std::isnan(start) ? std::isnan(attribute.value()) : attribute.value() == start);
}

void TestAttribute::optionalDouble_data()
{
    QTest::addColumn<std::optional<double>>("start");
    QTest::addColumn<std::optional<double>>("next");
    QTest::addColumn<bool>("emits");
    QTest::newRow("absent to absent") << std::optional<double>() << std::optional<double>() << false;
    QTest::newRow("absent to 0") << std::optional<double>() << std::optional<double>(0.0) << true;
    QTest::newRow("2 to 2") << std::optional<double>(2.0) << std::optional<double>(2.0) << false;
    QTest::newRow("2 to absent") << std::optional<double>(2.0) << std::optional<double>() << true;
    // The NaN rule for plain doubles does not reach into an optional: two NaN count as different
    // here, so setting the same value again signals.
    QTest::newRow("NaN to NaN") << std::optional<double>(kNaN) << std::optional<double>(kNaN) << true;
}

void TestAttribute::optionalDouble()
{
    QFETCH(std::optional<double>, start);
    QFETCH(std::optional<double>, next);
    QFETCH(bool, emits);
    BaseAttribute<std::optional<double>> attribute(nullptr, start);
    QSignalSpy spy(attribute.events(), &AttrEvents::changed);
    attribute.setValue(next);
    QCOMPARE(spy.count(), emits ? 1 : 0);
    QCOMPARE(attribute.value().has_value(), (emits ? next : start).has_value());
}

// The NaN rule does not reach into lists either, so the result depends on sharing: the same
// content gives no signal as a copy of the stored list and one signal as a new list.
void TestAttribute::listOfDoublesWithNaN()
{
    BaseAttribute<QList<double>> attribute(nullptr, QList<double>{kNaN});
    QSignalSpy spy(attribute.events(), &AttrEvents::changed);
    const QList<double> shared = attribute.value();
    attribute.setValue(shared); // shares the data: equal without looking at the NaN
    QCOMPARE(spy.count(), 0);
    attribute.setValue(QList<double>{kNaN}); // built apart: NaN elements never compare equal
    QCOMPARE(spy.count(), 1);
}

// assign() returns whether the value changed, and it takes over the current value only. After
// taking "x" from b, a still has its own default, and reset() goes back to that.
void TestAttribute::resetAssignEqualsEmitOnlyOnChange()
{
    BaseAttribute<QString> a(nullptr, QStringLiteral("default"));
    BaseAttribute<QString> b(nullptr, QStringLiteral("other default"));
    QSignalSpy spyA(a.events(), &AttrEvents::changed);

    a.reset(); // already at its default
    QCOMPARE(spyA.count(), 0);

    b.setValue(QStringLiteral("default"));
    QVERIFY(a.equals(b)); // current values only; the defaults differ
    QVERIFY(!a.assign(b));
    QCOMPARE(spyA.count(), 0);

    b.setValue(QStringLiteral("x"));
    QVERIFY(!a.equals(b));
    QVERIFY(a.assign(b));
    QCOMPARE(a.value(), QStringLiteral("x"));
    QCOMPARE(spyA.count(), 1);

    a.reset(); // the assigned value did not replace the default
    QCOMPARE(a.value(), QStringLiteral("default"));
    QCOMPARE(spyA.count(), 2);

    a.setValue(QStringLiteral("default"));
    QCOMPARE(spyA.count(), 2);
}

void TestAttribute::storageSignalsOncePerBurstAfterLoopTurns()
{
    Three storage;
    QSignalSpy storageSpy(storage.events(), &AttrEvents::changed);
    QSignalSpy spyA(storage.a.events(), &AttrEvents::changed);
    QSignalSpy spyB(storage.b.events(), &AttrEvents::changed);
    QSignalSpy spyC(storage.c.events(), &AttrEvents::changed);

    storage.a.setValue(10);
    storage.b.setValue(20.0);
    storage.c.setValue(QStringLiteral("thirty"));
    // Members signal at once, the storage never from inside a member's change.
    QCOMPARE(spyA.count(), 1);
    QCOMPARE(spyB.count(), 1);
    QCOMPARE(spyC.count(), 1);
    QCOMPARE(storageSpy.count(), 0);

    QTRY_COMPARE(storageSpy.count(), 1);
    // The three changes have led to one storage signal; these further turns show that no second
    // one is queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(storageSpy.count(), 1);

    storage.a.setValue(11);
    QTRY_COMPARE(storageSpy.count(), 2);
}

void TestAttribute::nestedStorageSignalsLater()
{
    AttributeStorage outer;
    Three inner(&outer);
    // The inner storage registers with its owner as a single attribute, so the outer one counts 1
    // and not the three members.
    QCOMPARE(outer.attributes().size(), 1);
    QSignalSpy innerSpy(inner.events(), &AttrEvents::changed);
    QSignalSpy outerSpy(outer.events(), &AttrEvents::changed);

    inner.a.setValue(5);
    inner.c.setValue(QStringLiteral("x"));
    // Two changes inside give one signal on each level. The outer signal is awaited separately, as
    // it may need a further turn of the event loop.
    QTRY_COMPARE(innerSpy.count(), 1);
    QTRY_COMPARE(outerSpy.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(innerSpy.count(), 1);
    QCOMPARE(outerSpy.count(), 1);
}

// The storage goes out of scope with its signal still pending, and the pending signal must end
// with it. The watcher, the context of the connection, outlives the storage, so a late signal
// would still be counted.
void TestAttribute::storageDestroyedBeforeNotificationNeverEmits()
{
    int emitted = 0;
    QObject watcher;
    {
        Three storage;
        QObject::connect(storage.events(), &AttrEvents::changed, &watcher, [&emitted]() { ++emitted; });
        storage.a.setValue(7);
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(emitted, 0);
}

void TestAttribute::storageAssignAndEquals()
{
    AttributeStorage emptyA;
    AttributeStorage emptyB;
    QVERIFY(!emptyA.assign(emptyB));
    QVERIFY(emptyA.equals(emptyB));

    Three three;
    BaseAttribute<int> x(nullptr, 100);
    BaseAttribute<double> y(nullptr, 200.0);
    // This storage holds pointers to x and y, whose types match the first two members of three. If
    // assign() copied pair by pair before comparing layouts, three.a would become 100 instead of
    // staying 1.
    AttributeStorage two(QList<Attribute *>{&x, &y});
    QSignalSpy spy(three.a.events(), &AttrEvents::changed);
    QVERIFY(!three.assign(two)); // different layouts: nothing happens
    QVERIFY(!three.equals(two));
    QCOMPARE(three.a.value(), 1);
    QCOMPARE(spy.count(), 0);
}

void TestAttribute::storageAssignVisitsEveryMember()
{
    Three target;
    Three source;
    QVERIFY(target.equals(source));
    source.a.setValue(9); // first member changes ...
    source.c.setValue(QStringLiteral("z")); // ... and the walk goes on to the last
    QSignalSpy spyA(target.a.events(), &AttrEvents::changed);
    QSignalSpy spyB(target.b.events(), &AttrEvents::changed);
    QSignalSpy spyC(target.c.events(), &AttrEvents::changed);
    // The value of b is equal on both sides, so it stays silent, and c must still be reached. A
    // walk that ended at the first change would leave c at its default.
    QVERIFY(target.assign(source));
    QCOMPARE(target.a.value(), 9);
    QCOMPARE(target.c.value(), QStringLiteral("z"));
    QCOMPARE(spyA.count(), 1);
    QCOMPARE(spyB.count(), 0);
    QCOMPARE(spyC.count(), 1);
    QVERIFY(target.equals(source));
    QVERIFY(!target.assign(source));
}

void TestAttribute::storageResetAtDefaultsEmitsNothing()
{
    Three storage;
    QSignalSpy spy(storage.events(), &AttrEvents::changed);
    storage.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);

    storage.b.setValue(-1.0);
    // Within one burst b goes to -1.0 and back to 2.0. The storage signals all the same: it
    // reports that a member changed, not that the final value differs.
    storage.reset();
    QCOMPARE(storage.b.value(), 2.0);
    QTRY_COMPARE(spy.count(), 1);
}

void TestAttribute::subsetViewTellsWhetherItsMembersChanged()
{
    Three all;
    Three before;
    // all.a and all.b now belong to two storages, their own and this view. The view holds
    // pointers, so equals() sees the current values and not those of this moment.
    AttributeStorage subset(QList<Attribute *>{&all.a, &all.b});
    AttributeStorage subsetBefore(QList<Attribute *>{&before.a, &before.b});
    QSignalSpy subsetSpy(subset.events(), &AttrEvents::changed);

    all.c.setValue(QStringLiteral("outside the subset"));
    QVERIFY(subset.equals(subsetBefore));
    all.b.setValue(3.0);
    QVERIFY(!subset.equals(subsetBefore));
    // Both storages that list the member hear of its change.
    QTRY_COMPARE(subsetSpy.count(), 1);
}

QCNC_TEST(TestAttribute)
#include "TestAttribute.moc"
