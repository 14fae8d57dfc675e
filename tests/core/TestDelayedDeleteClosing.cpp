#include "core/SharedPtrDelayedDelete.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

namespace {
bool g_probeDeleted = false;

class Probe : public SharedPtrDelayedDelete
{
    Q_OBJECT
public:
    ~Probe() override { g_probeDeleted = true; }
};

// Drops the last reference from its destructor, which runs while the
// application object is being destroyed.
class Holder : public QObject
{
    Q_OBJECT
public:
    Holder(QObject *parent, QSharedPointer<Probe> probe) : QObject(parent), m_probe(std::move(probe)) {}
    ~Holder() override
    {
        m_probe.reset();
        deletedDuringClosing = g_probeDeleted;
    }
    static bool deletedDuringClosing;

private:
    QSharedPointer<Probe> m_probe;
};
bool Holder::deletedDuringClosing = false;
} // namespace

// Runs without a test-runner application: it builds and destroys its own.
class TestDelayedDeleteClosing : public QObject
{
    Q_OBJECT
private slots:
    void releaseDeletesAtOnceWhileClosingDown()
    {
        int argc = 1;
        char name[] = "tst";
        char *argv[] = {name, nullptr};
        auto *app = new QCoreApplication(argc, argv);
        new Holder(app, SharedPtrDelayedDelete::create<Probe>());
        QVERIFY(!g_probeDeleted);
        delete app; // no event loop will ever run a deferred delete now
        QVERIFY(Holder::deletedDuringClosing);
    }
};

QCNC_TEST_NOAPP(TestDelayedDeleteClosing)
#include "TestDelayedDeleteClosing.moc"
