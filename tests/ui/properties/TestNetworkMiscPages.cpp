/*
 * Checks how the network and miscellaneous property pages turn numbered configuration keys into
 * widget values and back. A typical test gives a BoardRig keys written as "number=value", attaches
 * a page to the rig's provider, edits child widgets found by object name and inspects what a save
 * leaves in a Config. While a Boxes object exists it answers the message boxes, so a refused save
 * can be examined without a dialog. The pages are not shown on screen, which is why visibility is
 * asked relative to the page.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/properties/PropertyRig.h"
#include "ui/FileDialog.h"
#include "ui/properties/CncIpProperties.h"
#include "ui/properties/CncMiscProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using controller::config::ConfigKeys;
using proptest::BoardRig;
using proptest::Config;

namespace {

template<typename T>
T *child(QWidget *form, const char *name)
{
    // Yields null when no descendant has both this type and this object name, so a widget renamed
    // in a form has to be renamed in the tests too.
    return form->findChild<T *>(QLatin1String(name));
}

// Splits each entry at its first "=", so "302=5" becomes key 302 with the text "5". A later
// duplicate replaces an earlier one, and a key that is no number ends up as 0.
QMap<int, QString> keysOf(const QStringList &list)
{
    QMap<int, QString> keys;
    for (const QString &key : list)
        keys.insert(key.section(QLatin1Char('='), 0, 0).toInt(), key.section(QLatin1Char('='), 1));
    return keys;
}

// Records the message boxes as "title|text".
struct Boxes
{
    QStringList shown;
    Boxes()
    {
        // The handler captures this and stays installed until the destructor clears it, so a Boxes
        // object has to outlive every save whose messages it records.
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons) {
            shown << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
    }
    ~Boxes() { FileDialog::setAskFunction({}); }
};

// The keys a save writes into a copy of the configuration, whatever their values.
QList<int> writtenKeys(CncPropPage &page, BoardRig &board)
{
    // The target starts without keys, so whatever it holds after the save was put there by the
    // page, even where the value equals the board's.
    std::unique_ptr<Config> target = BoardRig::difference({});
    page.save(target.get());
    Q_UNUSED(board)
    return target->values().keys();
}

} // namespace

// The network and miscellaneous pages of the controller properties.
class TestNetworkMiscPages : public QObject
{
    Q_OBJECT
private slots:
    void octetsMerge_data();
    void octetsMerge();
    void networkNeedsEthernet();
    void dhcpStillWritesTheAddresses();
    void incompleteAddressWritesNothing_data();
    void incompleteAddressWritesNothing();
    void miscBits();
    void miscArcDirectionWritesTwice();
    void miscPwmFrequency();
    void miscWithoutItsBitSet();
};

void TestNetworkMiscPages::octetsMerge_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("difference");
    QTest::addColumn<QString>("merged");

    QTest::newRow("one octet into an address") << "192.168.1.10" << QStringList{"302=5"} << "192.5.1.10";
    // Octets still missing after the first are filled with 0, but a missing first octet stays
    // empty: 302=5 alone gives ".5.0.0", an address that a later save refuses.
    QTest::newRow("first octet into nothing") << "" << QStringList{"301=10"} << "10.0.0.0";
    QTest::newRow("second octet into nothing") << "" << QStringList{"302=5"} << ".5.0.0";
    QTest::newRow("a text that is no number") << "192.168.1.10" << QStringList{"303=x"} << "192.168.0.10";
    QTest::newRow("all four") << "1.2.3.4" << QStringList{"301=10", "302=0", "303=0", "304=1"} << "10.0.0.1";
}

void TestNetworkMiscPages::octetsMerge()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, difference);
    QFETCH(QString, merged);

    CncIpProperties page;
    QLineEdit *ip = child<QLineEdit>(&page, "leIp");
    ip->setText(shown);
    // The differences hold address keys only, so the mask must come through the load untouched.
    child<QLineEdit>(&page, "leMask")->setText(QStringLiteral("255.255.255.0"));
    const std::unique_ptr<Config> source = BoardRig::difference(keysOf(difference));
    page.load(source.get());
    QCOMPARE(ip->text(), merged);
    QCOMPARE(child<QLineEdit>(&page, "leMask")->text(), QStringLiteral("255.255.255.0"));
}

void TestNetworkMiscPages::networkNeedsEthernet()
{
    BoardRig board;
    // The port 70000 lies above the field's range and is shown as 65535, the value that the save
    // further down writes back.
    board.setKeys(keysOf({"300=0", "317=70000", "301=192", "302=168", "303=1", "304=10"}));
    CncIpProperties page;
    page.attach(board.provider());
    QCOMPARE(child<QLineEdit>(&page, "leIp")->text(), QStringLiteral("192.168.1.10"));
    QCOMPARE(child<QSpinBox>(&page, "spbTCPPort")->value(), 65535);
    // Mask and gateway have no keys on this board. They are completed here so that the missing
    // Ethernet is the one reason left for writing nothing.
    child<QLineEdit>(&page, "leMask")->setText(QStringLiteral("255.255.0.0"));
    child<QLineEdit>(&page, "leGateway")->setText(QStringLiteral("192.168.1.1"));
    // Without Ethernet nothing is written, not even the protocol and the port.
    QCOMPARE(writtenKeys(page, board), QList<int>());

    // The same page saves differently now without being attached again, so the flag has to be read
    // at the time of the save.
    board.info().setEthernet(true);
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    QCOMPARE(batch.working->value(ConfigKeys::IP_PORT), QStringLiteral("65535"));
    QCOMPARE(batch.working->value(ConfigKeys::IP_MASK_ADDRESS_B), QStringLiteral("255"));
    QCOMPARE(batch.working->value(ConfigKeys::IP_MASK_ADDRESS_C), QStringLiteral("0"));
    QCOMPARE(batch.working->value(ConfigKeys::IP_GATEWAY_D), QStringLiteral("1"));
}

void TestNetworkMiscPages::dhcpStillWritesTheAddresses()
{
    BoardRig board;
    board.info().setEthernet(true);
    board.setKeys(keysOf({"300=1"}));
    CncIpProperties page;
    page.attach(board.provider());
    // isVisibleTo() tells whether the widget would show if the page did; isVisible() would be
    // false for all widgets of a page that is not shown.
    QVERIFY(!child<QWidget>(&page, "staticIpWidget")->isVisibleTo(&page));
    QVERIFY(child<QSpinBox>(&page, "spbTCPPort")->isVisibleTo(&page));
    child<QLineEdit>(&page, "leIp")->setText(QStringLiteral("10.1.2.3"));
    child<QLineEdit>(&page, "leMask")->setText(QStringLiteral("255.0.0.0"));
    child<QLineEdit>(&page, "leGateway")->setText(QStringLiteral("10.0.0.1"));
    const QList<int> keys = writtenKeys(page, board);
    // Protocol and port make 2 keys, and address, mask and gateway add 4 octets each: 2 + 3 * 4 =
    // 14. The hidden address fields are therefore written under DHCP as well.
    QCOMPARE(keys.size(), 14);
    QVERIFY(keys.contains(ConfigKeys::IP_PROTOCOL) && keys.contains(ConfigKeys::IP_PORT));
    child<QComboBox>(&page, "cboProtocol")->setCurrentIndex(0);
    QVERIFY(child<QWidget>(&page, "staticIpWidget")->isVisibleTo(&page));
}

void TestNetworkMiscPages::incompleteAddressWritesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    QTest::newRow("three octets") << "leIp" << "192.168.1" << "IP address";
    // This is the text the octet merge produces when the second octet arrives before the first.
    QTest::newRow("an empty first octet") << "leIp" << ".5.0.0" << "IP address";
    QTest::newRow("a mask beyond 255") << "leMask" << "255.256.0.0" << "Subnet mask";
    QTest::newRow("an empty gateway") << "leGateway" << "" << "Default gateway";
}

void TestNetworkMiscPages::incompleteAddressWritesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, name);

    BoardRig board;
    board.info().setEthernet(true);
    Boxes boxes;
    CncIpProperties page;
    page.attach(board.provider());
    // All three fields get a valid address first, so the single box that follows can only be about
    // the field broken next.
    for (const char *edit : {"leIp", "leMask", "leGateway"})
        child<QLineEdit>(&page, edit)->setText(QStringLiteral("10.0.0.1"));
    page.findChild<QLineEdit *>(field)->setText(text);
    QCOMPARE(writtenKeys(page, board), QList<int>());
    QCOMPARE(boxes.shown.size(), 1);
    // Just the beginning is compared: the title, the field's name and the rejected text in quotes.
    // The rest of the sentence may change freely.
    QVERIFY2(boxes.shown.first().startsWith(QStringLiteral("IP settings|%1 \"%2\"").arg(name, text)),
             qPrintable(boxes.shown.first()));
}

void TestNetworkMiscPages::miscBits()
{
    BoardRig board;
    // 37 is 32 + 4 + 1, so bits 0, 2 and 5 of $457 are set. Bit 0 is the G43 check box, and the
    // clear bit 1 is the inverted direction.
    board.setKeys(keysOf({"457=37", "461=1", "455=2"}));
    CncMiscProperties page;
    page.attach(board.provider());
    QVERIFY(child<QCheckBox>(&page, "turnOnG43Chk")->isChecked());
    QCOMPARE(child<QComboBox>(&page, "g4DelayCbx")->currentText(), QStringLiteral("Milliseconds"));
    QCOMPARE(child<QComboBox>(&page, "g82DelayCbx")->currentText(), QStringLiteral("Seconds"));
    QVERIFY(!child<QCheckBox>(&page, "chkInvertDir")->isChecked());
    QVERIFY(!child<QCheckBox>(&page, "chkReverseSpindleRotation")->isChecked());
    // Unedited: bit 5, which no widget shows, comes back too.
    QCOMPARE(proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); }).reports.size(), 0);

    // A difference of $455 changes its combo only.
    child<QCheckBox>(&page, "turnOnG43Chk")->setChecked(false);
    board.setKeys(keysOf({"455=0"}));
    QCOMPARE(child<QComboBox>(&page, "cbxSpindleAndLaserControl")->currentText(), QStringLiteral("Standard"));
    // The box unchecked above is an unsaved edit. It would be checked again if the arrival of $455
    // made the page reload $457 too.
    QVERIFY(!child<QCheckBox>(&page, "turnOnG43Chk")->isChecked());
    QCOMPARE(child<QComboBox>(&page, "cutterRadiusCbx")->currentText(), QStringLiteral("G41"));
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    // Clearing bit 0 turns 37 into 36 while bit 5 survives. $455 is absent because the page writes
    // the value the board already has.
    QCOMPARE(batch.changes(), QStringList{"457=36"});
}

void TestNetworkMiscPages::miscArcDirectionWritesTwice()
{
    BoardRig board;
    board.setKeys(keysOf({"457=0"}));
    CncMiscProperties page;
    page.attach(board.provider());
    child<QCheckBox>(&page, "chkInvertDir")->setChecked(true);
    // Outside a batch: the first write of $457 changes nothing, the second gives 2.
    const proptest::Batch single = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); }, false);
    QStringList reports;
    for (const Config::SPtr &report : single.reports)
        reports << report->toCommands();
    QCOMPARE(reports, QStringList{"$457=2"});
    // Inside a batch the two writes merge into a single difference from 0 to 2.
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    QCOMPARE(batch.changes(), QStringList{"457=2"});
}

void TestNetworkMiscPages::miscPwmFrequency()
{
    BoardRig board;
    board.setKeys(keysOf({"33=12000.5"}));
    CncMiscProperties page;
    page.attach(board.provider());
    QSpinBox *frequency = child<QSpinBox>(&page, "sboxPwmFreq");
    // The field holds whole numbers, so 12000.5 loses its fraction; the save then writes 12000 in
    // the six-decimal form of a double.
    QCOMPARE(frequency->value(), 12000);
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    QCOMPARE(batch.working->value(ConfigKeys::PWM_FREQUENCY), QStringLiteral("12000.000000"));

    testsupport::MessageCapture log;
    board.setKeys(keysOf({"33=15000"}));
    QCOMPARE(frequency->value(), 15000);
    // "15000" has no decimal point and is logged as not being a double, yet its value still
    // reaches the field.
    QVERIFY(log.contains(QStringLiteral("Config variable is not double")));
    board.setKeys(keysOf({"33=0.000000"}));
    // Zero lies below the field's range and is raised to its minimum of 1.
    QCOMPARE(frequency->value(), 1);
}

void TestNetworkMiscPages::miscWithoutItsBitSet()
{
    BoardRig board;
    CncMiscProperties page;
    page.attach(board.provider());
    child<QComboBox>(&page, "cutterRadiusCbx")->setCurrentIndex(2);
    child<QCheckBox>(&page, "chkInvertDir")->setChecked(true);
    std::unique_ptr<Config> target = board.clone();
    // The key is taken out of the save's target, not off the board. The page must not create $457
    // from its widgets alone; it logs the lack and still writes its other keys.
    target->remove(ConfigKeys::MISC_SETTINGS);
    testsupport::MessageCapture log;
    page.save(target.get());
    QVERIFY(!target->contains(ConfigKeys::MISC_SETTINGS));
    QVERIFY(log.contains(QStringLiteral("lacks")));
    QCOMPARE(target->value(ConfigKeys::TOOL_COMP_MODE), QStringLiteral("2"));
    QVERIFY(target->contains(ConfigKeys::PWM_FREQUENCY) && target->contains(ConfigKeys::SPINDLE_AND_LASER_CONTROL));
}

// Q_OBJECT in a .cpp file needs the generated moc code included after the class, hence the include
// at the end.
QCNC_TEST(TestNetworkMiscPages)
#include "TestNetworkMiscPages.moc"
