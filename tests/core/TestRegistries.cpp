/*
 * Exercises two registries: storages whose wrapper slots can forward to another storage, and a
 * factory that creates objects by interface type. Slots get an index as they are constructed, and
 * linking pairs two storages by that index, so both need the same layout. The factory keeps one
 * creator per interface, and its argument types must match the call exactly. Objects placed in
 * slots are locals of the tests, while those the factory creates are owned by the caller.
 */
#include "core/GenericFactory.h"
#include "core/GenericWrapper.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <any>

namespace {
struct Status
{
    int id;
};

// Ten slots, as the controller's provider has.
struct TenSlots : GenericWrapperStorage
{
    // Each wrapper registers itself through the pointer it is given. The base is constructed
    // before the members, and members in declaration order, so reordering these lines changes the
    // indexes; status, the fourth, gets 3.
    GenericWrapper<int> s0{this}, s1{this}, s2{this};
    GenericWrapper<Status> status{this};
    GenericWrapper<int> s4{this}, s5{this}, s6{this}, s7{this}, s8{this}, s9{this};
};

// Matches TenSlots up to index 8, so the two differ in slot count alone.
struct NineSlots : GenericWrapperStorage
{
    GenericWrapper<int> s0{this}, s1{this}, s2{this};
    GenericWrapper<Status> status{this};
    GenericWrapper<int> s4{this}, s5{this}, s6{this}, s7{this}, s8{this};
};

struct Base
{
    // The tests delete implementations through unique_ptr<Base>, which needs a virtual destructor.
    virtual ~Base() = default;
    virtual QString name() const = 0;
};
// Adds nothing to Base; it serves as the key under which the factory registers implementations.
struct Iface : Base
{
};
struct ImplA : Iface
{
    QString name() const override { return QStringLiteral("A"); }
};
struct ImplB : Iface
{
    // The default argument lets the factory build this type both without arguments and with a
    // QString.
    explicit ImplB(QString tag = QString()) : tag(std::move(tag)) {}
    QString name() const override { return QStringLiteral("B") + tag; }
    QString tag;
};
struct Other : Base
{
    QString name() const override { return QStringLiteral("other"); }
};
} // namespace

class TestRegistries : public QObject
{
    Q_OBJECT
private slots:
    void slotsRegisterInDeclarationOrder();
    void linkedStorageSeesReplacedObject();
    void proxyOfProxy();
    void mismatchedLinkChangesNothing();
    void setRejectsForeignIndex();
    void factoryLaterRegistrationWins();
    void factoryCreatorWithArguments();
    void factoryErrors();
};

void TestRegistries::slotsRegisterInDeclarationOrder()
{
    TenSlots storage;
    QCOMPARE(storage.slotCount(), 10);
    QCOMPARE(storage.s0.index(), 0);
    QCOMPARE(storage.status.index(), 3);
    QCOMPARE(storage.s9.index(), 9);
    // Without a storage there is nothing to register with, and the index stays at -1.
    GenericWrapper<int> loose(nullptr);
    QCOMPARE(loose.index(), -1);
}

void TestRegistries::linkedStorageSeesReplacedObject()
{
    TenSlots real;
    TenSlots proxy;
    // Linked before the target holds an object, so get() has to ask the target at each call; a
    // pointer copied at link time would stay null.
    proxy.linkTo(&real);
    Status first{1};
    Status second{2};
    QVERIFY(proxy.status.get() == nullptr);
    QVERIFY(real.set(real.status, &first));
    QCOMPARE(proxy.status.get(), &first);
    real.set(real.status, &second);
    QCOMPARE(proxy.status.get(), &second);
    // The proxy's own object is never returned while it forwards.
    Status own{3};
    proxy.status.setObject(&own);
    QCOMPARE(proxy.status.get(), &second);
}

void TestRegistries::proxyOfProxy()
{
    TenSlots real, middle, outer;
    middle.linkTo(&real);
    outer.linkTo(&middle);
    Status s{7};
    real.set(real.status, &s);
    // The request passes from outer through middle to real, as each storage forwards in turn.
    QCOMPARE(outer.status.get(), &s);
}

void TestRegistries::mismatchedLinkChangesNothing()
{
    NineSlots nine;
    TenSlots ten;
    Status own{1}, theirs{2};
    nine.set(nine.status, &own);
    ten.set(ten.status, &theirs);
    // Nine slots against ten: the link is refused as a whole. Index 3 exists on both sides, yet
    // the slot keeps returning its own object.
    nine.linkTo(&ten);
    QCOMPARE(nine.status.get(), &own);
    nine.linkTo(nullptr);
    QCOMPARE(nine.status.get(), &own);
    GenericWrapperStorage empty, alsoEmpty;
    empty.linkTo(&alsoEmpty); // nothing to link, nothing happens
}

void TestRegistries::setRejectsForeignIndex()
{
    NineSlots nine;
    TenSlots ten;
    int value = 5;
    GenericWrapper<int> unregistered(nullptr);
    // An index must lie between 0 and slotCount() - 1. This one is -1, the next is one past the
    // end.
    QVERIFY(!nine.set(unregistered, &value));
    QVERIFY(!nine.set(ten.s9, &value)); // index 9 == slot count of nine
    QVERIFY(ten.set(ten.s9, &value));
    QCOMPARE(ten.s9.get(), &value);
}

void TestRegistries::factoryLaterRegistrationWins()
{
    GenericFactory<Base> factory;
    factory.registerType<Iface, ImplA>();
    // create() hands over a raw pointer that the caller must delete.
    std::unique_ptr<Base> a(factory.create<Iface>());
    QCOMPARE(a->name(), QStringLiteral("A"));
    // The same key again replaces the creator; the object made earlier is not affected.
    factory.registerType<Iface, ImplB>();
    std::unique_ptr<Base> b(factory.create<Iface>());
    QCOMPARE(b->name(), QStringLiteral("B"));
    // Another interface keeps its own creator.
    factory.registerType<Other, Other>();
    std::unique_ptr<Base> o(factory.create<Other>());
    QCOMPARE(o->name(), QStringLiteral("other"));
}

void TestRegistries::factoryCreatorWithArguments()
{
    GenericFactory<Base> factory;
    // The third type names the argument that the creator takes and passes on to the constructor.
    factory.registerType<Iface, ImplB, QString>();
    std::unique_ptr<Base> b(factory.create<Iface>(QStringLiteral("-typed")));
    QCOMPARE(b->name(), QStringLiteral("B-typed"));

    int calls = 0;
    // Replaces the typed registration above for the same interface. The name is then put together
    // as "B" + "-creator" + "!".
    factory.registerCreator<Iface, QString>(std::function<Base *(QString)>([&calls](QString t) -> Base * {
        ++calls;
        return new ImplB(QStringLiteral("-creator") + t);
    }));
    std::unique_ptr<Base> c(factory.create<Iface>(QStringLiteral("!")));
    QCOMPARE(c->name(), QStringLiteral("B-creator!"));
    QCOMPARE(calls, 1);
}

void TestRegistries::factoryErrors()
{
    GenericFactory<Base> factory;
    try {
        factory.create<Iface>();
        QFAIL("expected a runtime error");
    } catch (const std::runtime_error &e) {
        // The text is compared in full, so rewording the factory's message breaks this test.
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Type does not registered"));
    }

    factory.registerType<Iface, ImplB, QString>();
    // The stored creator takes a QString, while this call looks for one without arguments. The int
    // in the next call fails in the same way, as no conversion is tried.
    QVERIFY_EXCEPTION_THROWN(factory.create<Iface>(), std::bad_any_cast);
    QVERIFY_EXCEPTION_THROWN(factory.create<Iface>(42), std::bad_any_cast);

    // An empty function has the expected type, so the lookup succeeds and only the call itself
    // throws.
    factory.registerCreator<Iface>(std::function<Base *()>());
    QVERIFY_EXCEPTION_THROWN(factory.create<Iface>(), std::bad_function_call);
}

QCNC_TEST(TestRegistries)
#include "TestRegistries.moc"
