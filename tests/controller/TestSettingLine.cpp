/*
 * Runs each sample line through the parser twice, once requiring a value and once allowing an
 * empty one, and compares acceptance in both modes before looking at the parts. A separate test
 * builds a line from key and value and parses it back, so that writer and reader stay in
 * agreement.
 */
#include "controller/config/SettingLine.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using controller::config::parseSettingLine;
using controller::config::SettingValue;

// The one reading of "$N=V": what is a setting line, with and without a
// value, and what its parts are.
class TestSettingLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void writtenLineReadsBack();
};

void TestSettingLine::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("required");  // a setting line where a value is required
    QTest::addColumn<bool>("mayBeEmpty"); // ... where it may be empty
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("setting") << "$110=500.000" << true << true << 110 << "500.000";
    QTest::newRow("leading zeros") << "$0010=1" << true << true << 10 << "1";
    QTest::newRow("value kept as written") << "$1= 25 " << true << true << 1 << " 25 ";
    QTest::newRow("value with equals") << "$100=a=b" << true << true << 100 << "a=b";
    // The one row where the two modes disagree.
    QTest::newRow("empty value") << "$32=" << false << true << 32 << "";
    // Still a setting line although the key does not fit an int: the key becomes -1, while the
    // digits stay available as text.
    QTest::newRow("number beyond any int") << "$99999999999=1" << true << true << -1 << "1";
    QTest::newRow("blanks around the line") << " $1=2" << false << false << -1 << "";
    QTest::newRow("no number") << "$=1" << false << false << -1 << "";
    QTest::newRow("letters") << "$RST=*" << false << false << -1 << "";
    QTest::newRow("number and letters") << "$1a=2" << false << false << -1 << "";
    QTest::newRow("signed number") << "$-1=2" << false << false << -1 << "";
    QTest::newRow("no equals") << "$110" << false << false << -1 << "";
    QTest::newRow("no dollar") << "110=5" << false << false << -1 << "";
    QTest::newRow("line break in the value") << "$1=2\n$2=3" << false << false << -1 << "";
    // U+0661 is a digit to Unicode, and so to QChar::isDigit, but only ASCII digits may form a
    // key.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("$\u0661=1") << false << false << -1 << "";
}

void TestSettingLine::parse()
{
    QFETCH(QString, line);
    QFETCH(bool, required);
    QFETCH(bool, mayBeEmpty);
    QFETCH(int, key);
    QFETCH(QString, value);
    const auto strict = parseSettingLine(line, SettingValue::Required);
    const auto lenient = parseSettingLine(line, SettingValue::MayBeEmpty);
    QCOMPARE(bool(strict), required);
    QCOMPARE(bool(lenient), mayBeEmpty);
    // A rejected line has no parts to read, so the -1 and empty text in those rows are mere
    // fillers.
    if (!lenient)
        return;
    QCOMPARE(lenient->key, key);
    QCOMPARE(lenient->value, value);
    // The number keeps its leading zeros: "$0010=1" has its first equals sign at index 5, so the
    // four characters "0010" are expected beside key 10.
    QCOMPARE(lenient->number, line.mid(1, line.indexOf(QLatin1Char('=')) - 1));
}

void TestSettingLine::writtenLineReadsBack()
{
    // The value contains a QString::arg place marker, which must come through literally; a further
    // arg() call after inserting the value would replace it.
    const QString line = controller::config::settingLine(130, QStringLiteral("%1.5"));
    QCOMPARE(line, QStringLiteral("$130=%1.5"));
    const auto setting = parseSettingLine(line);
    QVERIFY(setting);
    QCOMPARE(setting->key, 130);
    QCOMPARE(setting->value, QStringLiteral("%1.5"));
}

QCNC_TEST(TestSettingLine)
#include "TestSettingLine.moc"
