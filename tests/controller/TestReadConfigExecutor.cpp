#include "controller/config/Config.h"
#include "controller/run/ReadConfigExecutor.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cctype>

using testsupport::ControllerBoard;

// The configuration read on its own, against the fake board: the answer,
// the retries of a silent board and the end of a failed or aborted read.
class TestReadConfigExecutor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answeredAtOnce();
    void silentBoardGetsFourAttempts();
    void errorReplyIsNotRetried();
    void abortedReadEndsWithoutConfiguration();

private:
    // Starts a read in a context of the rig's controller; the configuration
    // it ends with is copied into m_values (and m_ended set).
    QPointer<ReadConfigExecutor> start(const ConfigReadTimings &timings = ConfigReadTimings());

    std::unique_ptr<ControllerBoard> m_rig;
    bool m_ended = false;
    bool m_gotConfig = false;
    controller::config::ConfigValues m_values;
};

void TestReadConfigExecutor::init()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->controller->isReadingConfig(); }));
    m_ended = m_gotConfig = false;
    m_values.clear();
}

void TestReadConfigExecutor::cleanup()
{
    m_rig.reset();
}

QPointer<ReadConfigExecutor> TestReadConfigExecutor::start(const ConfigReadTimings &timings)
{
    auto executor = SharedPtrDelayedDelete::create<ReadConfigExecutor>();
    executor->setTimings(timings);
    connect(executor.data(), &ReadConfigExecutor::done, this, [this](controller::config::Config *config) {
        m_ended = true;
        m_gotConfig = config != nullptr;
        if (config)
            m_values = config->values();
    });
    executor->start(m_rig->newContext());
    return executor.data();
}

void TestReadConfigExecutor::answeredAtOnce()
{
    QPointer<ReadConfigExecutor> executor = start();
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 15000);
    QVERIFY(m_gotConfig);
    QCOMPARE(m_values.size(), m_rig->fake.settings().size());
    QCOMPARE(m_values.value(376), QStringLiteral("8"));
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList{"$$"});
}

void TestReadConfigExecutor::silentBoardGetsFourAttempts()
{
    m_rig->fake.dropReplies(10, QStringLiteral("^\\$\\$$"));
    QElapsedTimer clock;
    QList<qint64> sentAt;
    // Timed where the program hands each attempt on: the board reads them
    // on the test's thread, which a loaded machine may delay one and not
    // the next.
    QObject watch;
    connect(m_rig->queue(), &controller::SendQueue::handOn, &watch, [&](const QByteArray &bytes) {
        if (bytes.startsWith("$$") && (bytes.size() == 2 || !std::isalnum(static_cast<unsigned char>(bytes.at(2)))))
            sentAt << clock.elapsed();
    });
    testsupport::MessageCapture log;
    const ConfigReadTimings timings{100, 50, 3};
    clock.start();
    start(timings);
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 15000);
    QVERIFY(!m_gotConfig);
    QCOMPARE(sentAt.size(), 4);
    // Each attempt waits the time-out for the answer, then the retry delay before the next.
    for (int i = 1; i < sentAt.size(); ++i)
        QVERIFY2(sentAt[i] - sentAt[i - 1] >= 140, qPrintable(QString::number(sentAt[i] - sentAt[i - 1])));
    for (int attempt = 0; attempt <= 3; ++attempt)
        QVERIFY(log.messages().contains(QStringLiteral("[config_prog] State: READING ( Retries %1 )").arg(attempt)));
    QVERIFY(log.contains(QStringLiteral("[config_prog] Configuration read error! Max attempts acheived:  3")));
    QVERIFY(log.contains(QStringLiteral("[config_prog] Command timeout:  $$")));
}

void TestReadConfigExecutor::errorReplyIsNotRetried()
{
    m_rig->fake.failCommands(3, 1, QStringLiteral("^\\$\\$$"));
    const ConfigReadTimings timings{2000, 10, 3};
    QPointer<ReadConfigExecutor> executor = start(timings);
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 15000);
    QVERIFY(!m_gotConfig);
    QVERIFY(m_rig->waitPolls(5)); // longer than a retry would take
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList{"$$"});
}

void TestReadConfigExecutor::abortedReadEndsWithoutConfiguration()
{
    m_rig->fake.holdReplies(1, QStringLiteral("^\\$\\$$"));
    QPointer<ReadConfigExecutor> executor = start();
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->fake.receivedCommands(), QStringList{"$$"}, 15000);
    executor->abort(true);
    m_rig->fake.release(); // the answer comes after the abort
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 15000);
    QVERIFY(!m_gotConfig);
    QTRY_VERIFY_WITH_TIMEOUT(executor.isNull(), 15000);
}

QCNC_TEST(TestReadConfigExecutor)
#include "TestReadConfigExecutor.moc"
