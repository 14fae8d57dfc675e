/*
 * Takes PropertiesWrite through a write in the order its calls come: construction with the trigger
 * and page, chainStarted() if lines go out, pagesSaved(), then chainEnded() with the chain's
 * report. The X rate of the base profile is the probe, because each place it can come from holds a
 * different number. The failure text and the channel rule need no rig: the first is drawn from a
 * hand-filled report, the second from a static function of three values.
 */
#include "controller/config/Config.h"
#include "nodes/PropertiesWrite.h"
#include "nodes/WorkProfileManager.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using testsupport::NodeRig;

// The trigger is a column of the data table, and QTest keeps column values by meta type; without
// this declaration addColumn and QFETCH would not compile for it.
Q_DECLARE_METATYPE(PropertiesWrite::Trigger)

// A write of the controller properties dialog, without the dialog: whether
// the base work profile follows it, what the operator is told when the
// board did not take every setting, and the rule of the control channels.
class TestPropertiesWrite : public QObject
{
    Q_OBJECT
private slots:
    void baseProfileFollows_data();
    void baseProfileFollows();
    void failureIsTold_data();
    void failureIsTold();
    void controlChannels_data();
    void controlChannels();
};

// Three rates tell the sources apart: 500 is the profile's own, 700 the board configuration's, 900
// the confirmed line's. Apply on another page therefore ends at 500 whether or not lines were
// sent.
void TestPropertiesWrite::baseProfileFollows_data()
{
    QTest::addColumn<PropertiesWrite::Trigger>("trigger");
    QTest::addColumn<bool>("fromStepMotorsPage");
    QTest::addColumn<bool>("chainStarted");
    QTest::addColumn<int>("rateX"); // the base profile's once the write is over
    const auto ok = PropertiesWrite::Trigger::Ok;
    const auto apply = PropertiesWrite::Trigger::Apply;
    // The board confirmed "$110=900": the base profile follows it.
    QTest::newRow("OK, lines sent") << ok << false << true << 900;
    QTest::newRow("Apply on the step motors page, lines sent") << apply << true << true << 900;
    QTest::newRow("Apply on another page, lines sent") << apply << false << true << 500;
    // Nothing sent: the base profile takes the board's values ($110=700).
    QTest::newRow("OK, nothing sent") << ok << false << false << 700;
    QTest::newRow("Apply on the step motors page, nothing sent") << apply << true << false << 700;
    QTest::newRow("Apply on another page, nothing sent") << apply << false << false << 500;
}

void TestPropertiesWrite::baseProfileFollows()
{
    QFETCH(PropertiesWrite::Trigger, trigger);
    QFETCH(bool, fromStepMotorsPage);
    QFETCH(bool, chainStarted);
    QFETCH(int, rateX);
    NodeRig rig;
    WorkProfile *base = rig.openBaseProfile();
    QVERIFY(base);
    // The profile has to start away from 700 and 900, or a row that expects no change could not be
    // told from one that follows.
    QCOMPARE(base->maxRate(0), 500);
    // The board's configuration as the dialog's pages left it.
    rig.config()->merge(controller::config::Config(true, nullptr, {{110, "700.000"}}), false);

    PropertiesWrite write(trigger, fromStepMotorsPage);
    // OK follows from any page, Apply only from the step motors page.
    QCOMPARE(write.followsProfile(), trigger == PropertiesWrite::Trigger::Ok || fromStepMotorsPage);
    if (chainStarted)
        write.chainStarted();
    // With a chain under way this call must leave the profile alone, which is why chainStarted()
    // comes before it. With none, it is the last step: for OK with nothing sent, it alone takes
    // the rate from 500 to 700.
    write.pagesSaved(&rig.profiles);
    if (chainStarted) {
        QCOMPARE(base->maxRate(0), 500); // the chain's end decides
        ConfigApplyChain::Report report;
        // The merged configuration says 700, so a final 900 shows that the value came from this
        // confirmed line.
        report.confirmed = QStringList{"$110=900.000000"};
        QVERIFY(write.chainEnded(report, nullptr, &rig.profiles).isEmpty());
    }
    QCOMPARE(base->maxRate(0), rateX);
}

void TestPropertiesWrite::failureIsTold_data()
{
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<bool>("linkLost");
    QTest::addColumn<QString>("told"); // empty: nothing
    QTest::newRow("every setting taken") << QStringList() << false << QString();
    QTest::newRow("a setting refused") << QStringList{"$110=8000.000000 (error:3)"} << false
                                       << "$110=8000.000000 (error:3)";
    QTest::newRow("the link lost") << QStringList() << true << "";
}

void TestPropertiesWrite::failureIsTold()
{
    QFETCH(QStringList, refused);
    QFETCH(bool, linkLost);
    QFETCH(QString, told);
    ConfigApplyChain::Report report;
    // One setting is confirmed in each row, so a partly successful write still has to be reported.
    report.confirmed = QStringList{"$111=500.000000"};
    report.refused = refused;
    report.linkLost = linkLost;
    // Told whether or not the base profile follows; no manager, nothing follows.
    for (const auto trigger : {PropertiesWrite::Trigger::Ok, PropertiesWrite::Trigger::Apply}) {
        // The object is fresh, with neither chainStarted() nor pagesSaved() called, so the text
        // can depend only on the report. The loop repeats it for both triggers.
        const QString text = PropertiesWrite(trigger, false).chainEnded(report, nullptr, nullptr);
        if (report.isClean()) {
            QVERIFY(text.isEmpty());
            continue;
        }
        // The message is a fixed heading followed by the report's own text, so both ends are
        // checked.
        QVERIFY2(text.startsWith(QStringLiteral("The controller did not take every setting.\n")), qPrintable(text));
        QVERIFY2(text.endsWith(report.text()), qPrintable(text));
        QVERIFY2(text.contains(told), qPrintable(text));
    }
}

void TestPropertiesWrite::controlChannels_data()
{
    QTest::addColumn<bool>("hasEthernet");
    QTest::addColumn<int>("mainChannel");
    QTest::addColumn<int>("backupChannel");
    QTest::addColumn<bool>("refused");
    // Channels 1 and 1 are equal here and still accepted: without Ethernet the comparison does not
    // apply.
    QTest::newRow("a board without Ethernet has no backup channel") << false << 1 << 1 << false;
    QTest::newRow("two channels") << true << 0 << 1 << false;
    QTest::newRow("the same channel twice") << true << 2 << 2 << true;
}

void TestPropertiesWrite::controlChannels()
{
    QFETCH(bool, hasEthernet);
    QFETCH(int, mainChannel);
    QFETCH(int, backupChannel);
    QFETCH(bool, refused);
    // An empty answer means the pair is accepted; otherwise it is the text of the refusal.
    const QString refusal = PropertiesWrite::channelRefusal(hasEthernet, mainChannel, backupChannel);
    QCOMPARE(!refusal.isEmpty(), refused);
    if (refused)
        QCOMPARE(refusal, QStringLiteral("Main and backup control channels should not match!"));
}

QCNC_TEST(TestPropertiesWrite)
#include "TestPropertiesWrite.moc"
