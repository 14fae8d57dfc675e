#include "core/IKeyPress.h"
#include "tests/machine/JogRig.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

using namespace machinetest;

// A continuous jog held on a key, against the fake board over a
// pseudo-terminal opened as a serial port: the board moves while the key is
// held, the release stops it, and flow control never overfills its buffer.
class TestJogAgainstBoard : public QObject
{
    Q_OBJECT
private slots:
    void heldKeyJogsUntilReleased();
};

void TestJogAgainstBoard::heldKeyJogsUntilReleased()
{
    JogRig rig;
    testsupport::FakeController &fake = rig.board.fake;
    fake.setSetting(110, QStringLiteral("3000.000"));
    QVERIFY(rig.board.openPty());
    QVERIFY(rig.fence());
    QVERIFY(rig.report(QStringLiteral("Idle")));
    fake.clearRecord();

    JogController *jog = rig.jogController.get();
    jog->setFeeds(Vector6D(1200, 1200, 600, 360, 360, 360));
    IKeyPress key;
    jog->attachXRight(&key);

    // What the board has done when the cancel reaches it.
    int plannedAtCancel = -1;
    double xAtCancel = 0.0;
    connect(&fake, &testsupport::FakeFirmware::realTimeReceived, this, [&](int byte) {
        if (byte == 0x85 && plannedAtCancel < 0) {
            plannedAtCancel = fake.jogLinesPlanned();
            xAtCancel = fake.position().at(0);
        }
    });

    emit key.pressed();
    QVERIFY(rig.waitFor([&]() { return fake.position().at(0) >= 5.0; }));
    QVERIFY(rig.waitFor([&]() { return rig.status()->isJog(); }));
    // The increment still in flight at the release is all that may run after it.
    const QString inFlight = rig.writtenJogLines().last();
    emit key.released();

    QVERIFY(rig.waitFor([&]() { return fake.state() == QLatin1String("Idle") && rig.status()->isIdle(); }));
    QVERIFY(plannedAtCancel >= 0);
    QVERIFY2(fake.jogLinesPlanned() - plannedAtCancel <= 1,
             qPrintable(QStringLiteral("%1 jog lines ran after the cancel").arg(fake.jogLinesPlanned() - plannedAtCancel)));
    const QRegularExpressionMatch x = QRegularExpression(QStringLiteral("X([0-9.]+)")).match(inFlight);
    QVERIFY(x.hasMatch());
    QVERIFY(fake.position().at(0) - xAtCancel <= x.captured(1).toDouble() + 0.001);
    // Many short increments, one at a time, each within 0.5 s of motion.
    QVERIFY(rig.writtenJogLines().size() >= 3);
    QCOMPARE(rig.maxJogLinesInFlight, 1);
    for (const QString &line : rig.writtenJogLines()) {
        const double length = QRegularExpression(QStringLiteral("X([0-9.]+)")).match(line).captured(1).toDouble();
        QVERIFY2(length > 0.0 && length <= 10.0, qPrintable(line));
    }
    QVERIFY2(!fake.overflowed(), qPrintable(fake.overflowDetail()));
    QVERIFY(!jog->linearVector()->isContinuous());
}

QCNC_TEST(TestJogAgainstBoard)
#include "TestJogAgainstBoard.moc"
