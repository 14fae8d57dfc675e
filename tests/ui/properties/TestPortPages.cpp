/*
 * Tests the feed rate and plasma pages together, because a port chosen on one may be taken on the
 * other. PortPages puts both on one BoardRig, makes each known to the other and attaches them once
 * keys and board information are in place. Its save helpers return the keys in writing order,
 * which covers both the set of keys per mode and a refusal that must write nothing. Other tests
 * change single keys or board features after attaching and watch ranges, port lists and selections
 * follow.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/properties/PropertyRig.h"
#include "ui/FileDialog.h"
#include "ui/properties/FeedRateCtrl.h"
#include "ui/properties/PlasmaSettings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

using controller::config::ConfigKeys;
using proptest::BoardRig;
using proptest::Config;

namespace {

// The board identified, with its analog inputs and axes.
void identify(BoardRig &board, int adc = 2, int axes = 4, int outputs = 4)
{
    // The fields are filled one by one and updateState() is called last, when all of them are set.
    controller::CncInfo &info = board.info();
    info.setDeviceId(4);
    info.setDeviceType(4);
    info.setAxesCount(axes);
    info.setOutputFeatures(QStringLiteral("SRMF"));
    info.setDigitalOutputsCount(outputs);
    info.setAdcChannelsCount(adc);
    info.setPlasma(true);
    info.setVersion(QStringLiteral("1.1h"));
    info.setFirmwareVersion(4, 4, 40);
    info.setRevision(QStringLiteral("g1a2b3c4"));
    info.setBuildDate(QStringLiteral("2024-03-15"));
    info.setBuildTime(QStringLiteral("10:20:30UTC"));
    info.updateState();
}

// Turns "367=3" into key 367 with the text "3"; a repeated key keeps its last value.
QMap<int, QString> keysOf(const QStringList &list)
{
    QMap<int, QString> keys;
    for (const QString &key : list)
        keys.insert(key.section(QLatin1Char('='), 0, 0).toInt(), key.section(QLatin1Char('='), 1));
    return keys;
}

// Both port pages on one board, each the other's, with a null entry besides
// that the checks skip; the message boxes recorded as "title|text".
struct PortPages
{
    // Declared before the pages and so destroyed after them: the pages are attached to the
    // provider of this board.
    BoardRig board;
    FeedRateCtrl feed;
    PlasmaSettings plasma;
    QStringList boxes;

    explicit PortPages(const QStringList &keys, int adc = 2, int axes = 4)
    {
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons) {
            boxes << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
        // Keys and board information come first, so the pages find both when they attach. The
        // pages are introduced to each other before that, too.
        board.setKeys(keysOf(keys));
        identify(board, adc, axes);
        feed.setOtherPages({nullptr, &plasma});
        plasma.setOtherPages({&feed, nullptr});
        feed.attach(board.provider());
        plasma.attach(board.provider());
    }
    ~PortPages() { FileDialog::setAskFunction({}); }

    // The keys a save writes, in the order written: every key the page may
    // write first holds a value no widget shows, so each write is a change.
    QStringList writtenKeys(const std::function<bool(Config *)> &save, bool *accepted = nullptr)
    {
        std::unique_ptr<Config> target = board.clone();
        QMap<int, QString> odd;
        for (int key = ConfigKeys::PLASMA_MODE; key <= ConfigKeys::PLASMA_PORT_CUTTER_UP; ++key)
            odd.insert(key, QStringLiteral("-7"));
        for (int key = ConfigKeys::FEED_RATE_MODE; key <= ConfigKeys::FEED_RATE_FEEDBACK_VOLTAGE_PORT; ++key)
            odd.insert(key, QStringLiteral("-7"));
        // The odd values go in before the signal is connected, so they are not listed as writes of
        // the page. Without them a key whose value stays the same would cause no change and be
        // missing from the list.
        target->merge(Config(false, nullptr, odd), true);
        QStringList keys;
        // A signal may carry several keys; they are listed in ascending order within it, and the
        // signals in the order they come.
        QObject::connect(target.get(), &Config::changed, [&keys](const Config::SPtr &difference) {
            for (int key : difference->values().keys())
                keys << QString::number(key);
        });
        // The save's own answer is handed on separately, because an empty list of keys alone does
        // not tell whether the page refused.
        const bool ok = save(target.get());
        if (accepted)
            *accepted = ok;
        return keys;
    }
    QStringList saveFeed(bool *accepted = nullptr)
    {
        return writtenKeys([this](Config *c) { return feed.save(c); }, accepted);
    }
    QStringList savePlasma(bool *accepted = nullptr)
    {
        return writtenKeys([this](Config *c) { return plasma.save(c); }, accepted);
    }
};

QStringList items(QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

template<typename T>
T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

} // namespace

// The feed rate control and plasma pages: their port checks within and
// across the two pages, the keys each mode writes, their values and ports.
class TestPortPages : public QObject
{
    Q_OBJECT
private slots:
    void portChecks_data();
    void portChecks();
    void keysPerMode_data();
    void keysPerMode();
    void feedRateValues();
    void feedbackPortsFollowTheBoard_data();
    void feedbackPortsFollowTheBoard();
    void heightRange();
    void inputPortsFollowTheOverrides();
    void noOutputInGeneralUse();
    void modesAndPortsNotOffered();
};

void TestPortPages::portChecks_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("box");

    // Inputs 3 and 7 in general-purpose use ($374 bits 2 and 6).
    const QString gp = QStringLiteral("374=68");
    const QString same = QStringLiteral("Ports are the same|");
    // Feed control is on (470=1) with feedback port 1, and plasma mode 1 uses arc voltage port 1,
    // so the two pages clash. The row after it saves the other page, whose message names its own
    // port first.
    QTest::newRow("feed rate against the arc voltage")
        << QStringList{gp, "470=1", "480=1", "350=1", "366=1", "367=3"} << "feed"
        << same + "Feedback voltage port and Arc voltage port (Plasma) the same!";
    QTest::newRow("arc voltage against the feed rate")
        << QStringList{gp, "470=1", "480=1", "350=1", "366=1", "367=3"} << "plasma"
        << same + "Arc voltage port and Feedback voltage port (Feed rate) the same!";
    // Both cutter ports are 0, that is, not assigned. The message lists cutter up ($369) before
    // cutter down ($368).
    QTest::newRow("cutter ports not assigned")
        << QStringList{gp, "350=2", "367=3", "368=0", "369=0"} << "plasma"
        << "Port not assigned|Cutter up port, Cutter down port not assigned!";
    QTest::newRow("three at one port") << QStringList{gp, "350=2", "367=3", "368=3", "369=3"} << "plasma"
                                       << same + "Cutter up port and Cutter down port and Arc ok port are the same!";
    QTest::newRow("two at one port") << QStringList{gp, "350=2", "367=7", "368=3", "369=3"} << "plasma"
                                     << same + "Cutter up port and Cutter down port are the same!";
    // Cutter down and arc ok share input 3 while cutter up is missing. The missing port is
    // reported and the clash is left for the next attempt.
    QTest::newRow("missing and a clash: the first only") << QStringList{gp, "350=2", "367=3", "368=3", "369=0"}
                                                         << "plasma" << "Port not assigned|Cutter up port not assigned!";
    QTest::newRow("no THC without arc ok") << QStringList{gp, "350=3", "367=0"} << "plasma"
                                           << "Port not assigned|Arc ok port not assigned!";
    // Port 1 is named by both $480 and $366, yet plasma mode 2 does not use the arc voltage port,
    // so nothing clashes.
    QTest::newRow("feed rate against THC up-down") << QStringList{gp, "470=1", "480=1", "350=2", "366=1", "367=3", "368=7", "369=3"}
                                                   << "feed" << "";
    // The same equal ports do no harm while both controls are off.
    QTest::newRow("both off") << QStringList{"470=0", "480=1", "350=0", "366=1"} << "plasma" << "";
}

void TestPortPages::portChecks()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, saved);
    QFETCH(QString, box);

    PortPages pages(keys);
    // Overwritten by the save helper; the start value plays no part in the result.
    bool accepted = true;
    const QStringList written = saved == QLatin1String("feed") ? pages.saveFeed(&accepted) : pages.savePlasma(&accepted);
    if (box.isEmpty()) {
        QVERIFY(accepted);
        QCOMPARE(pages.boxes, QStringList());
        // Guards against a save that reports success without having written a key.
        QVERIFY(!written.isEmpty());
    } else {
        // A refusal writes nothing, not even the mode.
        QVERIFY(!accepted);
        QCOMPARE(pages.boxes, QStringList{box});
        QCOMPARE(written, QStringList());
    }
}

void TestPortPages::keysPerMode_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("plasma off") << "plasma" << 0 << QStringList{"350"};
    // The lists are compared in order, so they fix the sequence of writes as well. THC by voltage
    // writes $366 and $352 to $355, which the up-down mode leaves out in favour of the cutter
    // ports $368 and $369.
    QTest::newRow("THC voltage") << "plasma" << 1
                                 << QStringList{"350", "351", "353", "354", "355", "358", "359", "366", "360", "352",
                                                "367", "357", "362", "364", "365", "361"};
    QTest::newRow("THC up-down") << "plasma" << 2
                                 << QStringList{"350", "351", "358", "359", "360", "367", "369", "368", "357", "362",
                                                "364", "365", "361"};
    QTest::newRow("no THC") << "plasma" << 3 << QStringList{"350", "358", "359", "360", "367", "361"};
    // Switched off, a page writes its mode and leaves the other settings on the board alone.
    QTest::newRow("feed rate off") << "feed" << 0 << QStringList{"470"};
    QTest::newRow("feed rate on") << "feed" << 1
                                  << QStringList{"470", "480", "471", "472", "473", "474", "475", "477", "478", "479",
                                                 "476"};
}

void TestPortPages::keysPerMode()
{
    QFETCH(QString, page);
    QFETCH(int, mode);
    QFETCH(QStringList, keys);

    // Every port assigned and distinct: inputs 3, 7 and 8, output 1 free.
    PortPages pages({"374=196", "375=1", "350=0", "470=0", "367=3", "368=7", "369=8", "361=1", "366=1", "480=2"});
    if (page == QLatin1String("plasma")) {
        // The board starts with both modes at 0, so the mode under test comes from the combo box,
        // as a user would choose it.
        child<QComboBox>(&pages.plasma, "cb_plasmaMode")->setCurrentIndex(mode);
        QCOMPARE(pages.savePlasma(), keys);
    } else {
        child<QComboBox>(&pages.feed, "cb_controlMode")->setCurrentIndex(mode);
        QCOMPARE(pages.saveFeed(), keys);
    }
    QCOMPARE(pages.boxes, QStringList());
}

void TestPortPages::feedRateValues()
{
    PortPages pages({"470=1", "480=1", "472=0.12345", "473=12", "471=1.000000"});
    // Clamped and rounded as the fields take them, the warning logged.
    QCOMPARE(child<QDoubleSpinBox>(&pages.feed, "dsb_gainP")->value(), 10.0);
    // Key 472 is rounded from 0.12345 to three decimals, and key 473 is cut from 12 to the field's
    // maximum of 10.
    QCOMPARE(child<QDoubleSpinBox>(&pages.feed, "dsb_threshold")->value(), 0.123);
    testsupport::MessageCapture log;
    // Sent again because the first load took place before the capture began. "12" has no decimal
    // point, which is what the warning is about.
    pages.board.setKeys({{ConfigKeys::FEED_RATE_GAIN_P, "12"}});
    QVERIFY(log.contains(QStringLiteral("Config variable is not double")));

    const proptest::Batch batch = proptest::runBatch(pages.board.config(), [&pages](Config *c) { pages.feed.save(c); });
    // The save writes what the field shows, so the limit of 10 replaces the board's 12 although
    // nobody edited the field.
    QCOMPARE(batch.working->value(ConfigKeys::FEED_RATE_GAIN_P), QStringLiteral("10.000000"));
    QCOMPARE(batch.working->value(ConfigKeys::FEED_RATE_THRESHOLD), QStringLiteral("0.123000"));
    child<QDoubleSpinBox>(&pages.feed, "dsb_threshold")->setValue(0.2);
    const proptest::Batch again = proptest::runBatch(pages.board.config(), [&pages](Config *c) { pages.feed.save(c); });
    QCOMPARE(again.working->value(ConfigKeys::FEED_RATE_THRESHOLD), QStringLiteral("0.200000"));
    // A difference of one key changes one field.
    pages.board.setKeys({{ConfigKeys::FEED_RATE_PERCENT_PER_VOLT, "25"}});
    QCOMPARE(child<QSpinBox>(&pages.feed, "sb_percentPerVolt")->value(), 25);
    // The edited threshold stays as it is, because the difference did not contain its key.
    QCOMPARE(child<QDoubleSpinBox>(&pages.feed, "dsb_threshold")->value(), 0.2);
}

void TestPortPages::feedbackPortsFollowTheBoard_data()
{
    QTest::addColumn<int>("adc");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("current");
    QTest::newRow("two channels") << 2 << QStringList{"AIN1", "AIN2"} << "AIN2";
    // The selected port 2 is not among the items, so the combo box shows no text instead of
    // falling back to AIN1.
    QTest::newRow("one channel") << 1 << QStringList{"AIN1"} << "";
    // Two ports are offered for exactly two channels; any other count tried here, even three,
    // gives AIN1 alone.
    QTest::newRow("three channels") << 3 << QStringList{"AIN1"} << "";
}

void TestPortPages::feedbackPortsFollowTheBoard()
{
    QFETCH(int, adc);
    QFETCH(QStringList, offered);
    QFETCH(QString, current);
    PortPages pages({"470=1", "480=2"}, adc);
    QComboBox *port = child<QComboBox>(&pages.feed, "cb_feedbackVoltagePort");
    QCOMPARE(items(port), offered);
    QCOMPARE(port->currentText(), current);
    // The plasma page's arc voltage list follows the same channel count.
    QCOMPARE(items(child<QComboBox>(&pages.plasma, "cb_arcVoltagePort")).size(), adc == 2 ? 2 : 1);
    // The board's state changes: the chosen port stays when still offered.
    emit pages.board.info().stateChanged(true);
    QCOMPARE(items(port), offered);
    // A port still on offer is kept when the list is rebuilt. Where nothing was selected before,
    // the rebuild settles on AIN1, unlike the load above, which left the selection empty.
    QCOMPARE(port->currentText(), current.isEmpty() ? QStringLiteral("AIN1") : current);
}

void TestPortPages::heightRange()
{
    PortPages pages({"132=120.700000", "364=0"});
    QSpinBox *minimum = child<QSpinBox>(&pages.plasma, "sb_htcMinHeight");
    // The travel in $132 sets the range to both sides of zero without its fraction: 120.7 gives
    // -120 to 120.
    QCOMPARE(minimum->minimum(), -120);
    QCOMPARE(minimum->maximum(), 120);
    pages.board.setKeys({{ConfigKeys::THC_OFF_MIN_HEIGHT, "-150"}});
    // -150 lies outside that range and is raised to its lower end.
    QCOMPARE(minimum->value(), -120);
    // A difference without $132 keeps the range.
    pages.board.setKeys({{ConfigKeys::THC_OFF_MAX_HEIGHT, "10"}});
    QCOMPARE(child<QSpinBox>(&pages.plasma, "sb_htcMaxHeight")->maximum(), 120);
}

void TestPortPages::inputPortsFollowTheOverrides()
{
    // Inputs 3 and 5 in general-purpose use on a six-axis board.
    PortPages pages({"374=20", "367=5", "369=3", "368=3"}, 2, 6);
    // 374=20 is 16 + 4, so bits 2 and 4 are set, which stand for inputs 3 and 5. Input n belongs
    // to bit n - 1.
    QComboBox *arcOk = child<QComboBox>(&pages.plasma, "cb_portArcOk");
    QComboBox *cutterUp = child<QComboBox>(&pages.plasma, "cb_portCutterUp");
    QComboBox *cutterDown = child<QComboBox>(&pages.plasma, "cb_portCutterDown");
    QCOMPARE(items(arcOk), (QStringList{"-", "I3", "I5"}));
    QCOMPARE(arcOk->currentText(), QStringLiteral("I5"));

    // A difference of $374 alone rebuilds the three lists and chooses the
    // ports again from the whole configuration; one it lacks stays at "-".
    arcOk->setCurrentIndex(0);
    cutterUp->setCurrentIndex(0);
    // Removed from the board's configuration so that the rebuild finds no value for cutter down.
    pages.board.config().remove(ConfigKeys::PLASMA_PORT_CUTTER_DOWN);
    pages.board.setKeys({{ConfigKeys::IOPORT_INPUTS_OVERRIDE, "4"}});
    for (QComboBox *combo : {arcOk, cutterUp, cutterDown})
        QCOMPARE(items(combo), (QStringList{"-", "I3"}));
    // Mask 4 leaves input 3 alone. Arc ok is still 5 on the board, which no item offers now, so
    // nothing is selected; cutter up is 3 and returns to I3 although "-" was picked by hand.
    QCOMPARE(arcOk->currentIndex(), -1);
    QCOMPARE(cutterUp->currentText(), QStringLiteral("I3"));
    QCOMPARE(cutterDown->currentText(), QStringLiteral("-"));
}

void TestPortPages::noOutputInGeneralUse()
{
    PortPages pages({"375=0", "350=3", "361=2", "374=4", "367=3"});
    QComboBox *disable = child<QComboBox>(&pages.plasma, "cb_portHtcDisable");
    QCOMPARE(items(disable), QStringList{"-"});
    // 361=2 names an output the list does not offer. Picking "-" makes a deliberate choice, which
    // the save writes as 0 in place of the 2.
    disable->setCurrentIndex(0);
    const proptest::Batch batch = proptest::runBatch(pages.board.config(), [&pages](Config *c) { pages.plasma.save(c); });
    QCOMPARE(batch.working->value(ConfigKeys::THC_DISABLE_OUTPUT), QStringLiteral("0"));
    // Output 1 in general-purpose use: offered by its port name.
    pages.board.setKeys({{ConfigKeys::IOPORT_OUTPUTS_OVERRIDE, "1"}});
    QCOMPARE(items(disable), (QStringList{"-", "O1"}));
}

void TestPortPages::modesAndPortsNotOffered()
{
    // A mode beyond the items: nothing written, the board keeps its settings.
    PortPages pages({"350=5", "470=4", "374=4", "367=3"});
    // Items are counted from 0 to 3 in the plasma modes, so 5 selects nothing. A save without a
    // selected mode must not guess one, hence the empty lists of keys below.
    QCOMPARE(child<QComboBox>(&pages.plasma, "cb_plasmaMode")->currentIndex(), -1);
    QCOMPARE(pages.savePlasma(), QStringList());
    QCOMPARE(pages.saveFeed(), QStringList());

    // A port no item offers keeps its key: arc ok 9 is no input in use.
    pages.board.setKeys({{ConfigKeys::PLASMA_MODE, "3"}, {ConfigKeys::PLASMA_PORT_ARC_OK, "9"},
                         {ConfigKeys::FEED_RATE_MODE, "1"}, {ConfigKeys::FEED_RATE_FEEDBACK_VOLTAGE_PORT, "4"}});
    QCOMPARE(child<QComboBox>(&pages.plasma, "cb_portArcOk")->currentIndex(), -1);
    // QVERIFY works in this lambda because it returns nothing; on failure it leaves the lambda,
    // not the test, which is then marked as failed.
    const proptest::Batch plasma =
        proptest::runBatch(pages.board.config(), [&pages](Config *c) { QVERIFY(pages.plasma.save(c)); });
    // Writing 0 here would take the port off the board just because the page cannot show it, so
    // the 9 must stay.
    QCOMPARE(plasma.working->value(ConfigKeys::PLASMA_PORT_ARC_OK), QStringLiteral("9"));
    const proptest::Batch feed =
        proptest::runBatch(pages.board.config(), [&pages](Config *c) { QVERIFY(pages.feed.save(c)); });
    // Likewise for the feed rate page: port 4 is beyond the two channels offered and keeps its
    // key.
    QCOMPARE(feed.working->value(ConfigKeys::FEED_RATE_FEEDBACK_VOLTAGE_PORT), QStringLiteral("4"));
    // A port that cannot be shown does not count as missing, so the checks raise no message.
    QCOMPARE(pages.boxes, QStringList());
}

QCNC_TEST(TestPortPages)
#include "TestPortPages.moc"
