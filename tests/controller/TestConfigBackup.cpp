/*
 * Checks the backup format from both ends: a configuration becomes setting lines, then bytes
 * headed by an MD5 digest, and reading must give the same lines back. Reading first judges the
 * bytes as valid, damaged or empty. A separate check then decides whether the lines are settings
 * that may be sent, and refuses all of them if one is not. The table rows build their own digests,
 * so that a single part of the file can be altered at a time.
 */
#include "controller/config/Config.h"
#include "controller/config/ConfigBackup.h"
#include "tests/support/TestRegistry.h"

#include <QCryptographicHash>
#include <QTest>

using namespace controller::config;

namespace {

// Gives 32 lowercase hex digits, the form the file must have.
QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// A file with the given digest line (its line end included) over the data.
QByteArray file(const QByteArray &digestLine, const QByteArray &data)
{
    return digestLine + data;
}

} // namespace

// The backup file and the check of the lines a restore or upload would
// send, without a dialog: what is written, what is taken, what is refused.
class TestConfigBackup : public QObject
{
    Q_OBJECT
private slots:
    void writtenFileReadsBack();
    void read_data();
    void read();
    void settingLines_data();
    void settingLines();
};

void TestConfigBackup::writtenFileReadsBack()
{
    // Keys in numeric order (2 before 10), values exactly as reported.
    const Config config(true, nullptr, {{10, "1"}, {2, "0.500"}, {100, " 71.1"}});
    // The order is by number; sorted as text, "$10" and "$100" would come before "$2". The leading
    // blank in " 71.1" has to survive, because values are stored as reported.
    const QStringList lines = backupLines(config);
    QCOMPARE(lines, (QStringList{"$2=0.500", "$10=1", "$100= 71.1"}));
    const QByteArray bytes = backupFileData(lines);
    const int end = bytes.indexOf("\r\n");
    // The first line is the digest alone: 32 hex digits, then CR LF.
    QCOMPARE(end, 32);
    const QByteArray digest = bytes.left(end);
    QCOMPARE(digest, digest.toLower());
    // Skips the two bytes of the line end, so the data starts at byte 34. The digest covers
    // everything from there on, including the last line end, but not its own line.
    const QByteArray data = bytes.mid(end + 2);
    QCOMPARE(data, QByteArray("$2=0.500\r\n$10=1\r\n$100= 71.1\r\n"));
    QCOMPARE(digest, md5(data));

    const BackupContents contents = readBackupFile(bytes);
    QCOMPARE(contents.result, BackupContents::Valid);
    QCOMPARE(contents.lines, lines);
}

void TestConfigBackup::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("lines");

    const QByteArray crlf = "$0=10\r\n$1=25\r\n";
    const QByteArray lf = "$0=10\n$1=25\n";
    const QStringList both{"$0=10", "$1=25"};
    QTest::newRow("as written") << file(md5(crlf) + "\r\n", crlf) << int(BackupContents::Valid) << both;
    QTest::newRow("data edited to LF, digest over it")
        << file(md5(lf) + "\r\n", lf) << int(BackupContents::Valid) << both;
    // The lines read the same, but the digest is taken over raw bytes, so changed line ends alone
    // make the file damaged. The row before passes because its digest was made from the LF data.
    QTest::newRow("data edited to LF, old digest")
        << file(md5(crlf) + "\r\n", lf) << int(BackupContents::Damaged) << QStringList();
    // The line end after the digest is outside the digested data, so either form is accepted
    // there.
    QTest::newRow("digest line ended by LF alone") << file(md5(crlf) + "\n", crlf) << int(BackupContents::Valid) << both;
    QTest::newRow("last line without line end")
        << file(md5("$0=10\r\n$1=25") + "\r\n", "$0=10\r\n$1=25") << int(BackupContents::Valid) << both;
    QTest::newRow("blank line kept for the check")
        << file(md5("$0=10\r\n\r\n") + "\r\n", "$0=10\r\n\r\n") << int(BackupContents::Valid)
        << QStringList{"$0=10", ""};
    QTest::newRow("uppercase digest")
        << file(md5(crlf).toUpper() + "\r\n", crlf) << int(BackupContents::Damaged) << QStringList();
    QTest::newRow("blank after the digest")
        << file(md5(crlf) + " \r\n", crlf) << int(BackupContents::Damaged) << QStringList();
    QTest::newRow("changed value") << file(md5(crlf) + "\r\n", "$0=11\r\n$1=25\r\n") << int(BackupContents::Damaged)
                                   << QStringList();
    // A file without a digest is damaged, while a correct digest over no data is empty. Only the
    // second is known to be complete.
    QTest::newRow("no bytes at all") << QByteArray() << int(BackupContents::Damaged) << QStringList();
    QTest::newRow("digest of no data, no line end") << md5(QByteArray()) << int(BackupContents::Empty) << QStringList();
    QTest::newRow("digest of no data") << file(md5(QByteArray()) + "\r\n", QByteArray()) << int(BackupContents::Empty)
                                       << QStringList();
}

void TestConfigBackup::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QStringList, lines);
    const BackupContents contents = readBackupFile(bytes);
    // The enum is carried through the table as an int, which needs no metatype registration.
    QCOMPARE(int(contents.result), result);
    QCOMPARE(contents.lines, lines);
}

void TestConfigBackup::settingLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("trimmed, blank lines dropped")
        << QStringList{" $0=10 ", "", "\t", "$110=500.000\r\n"} << QStringList{"$0=10", "$110=500.000"}
        << QStringList();
    QTest::newRow("nothing but blanks") << QStringList{"", "  "} << QStringList() << QStringList();
    // Commands would move or stop the machine: one of them keeps the whole
    // file from the board, and its line number (the first line given is
    // line 2, after the digest) is named.
    QTest::newRow("homing command") << QStringList{"$0=10", "$H", "$1=25"} << QStringList() << QStringList{"3"};
    QTest::newRow("motion and real-time")
        << QStringList{"G0X10", "$0=10", "!"} << QStringList() << QStringList{"2", "4"};
    QTest::newRow("setting without a value") << QStringList{"$1="} << QStringList() << QStringList{"2"};
    QTest::newRow("value the key does not take") << QStringList{"$110=fast"} << QStringList() << QStringList{"2"};
    // The number does not fit a 32-bit int, whose largest value is 2147483647. It must be refused,
    // not wrapped round to some other key.
    QTest::newRow("number beyond any setting")
        << QStringList{"$99999999999=1"} << QStringList() << QStringList{"2"};
}

void TestConfigBackup::settingLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, refused);
    const SettingLinesCheck check = checkSettingLines(lines, 2);
    QCOMPARE(check.settings, settings);
    QCOMPARE(check.refused, refused);
    // Clean means that nothing was refused, not that there is something to send: a list of blanks
    // is clean and has no settings.
    QCOMPARE(check.isClean(), refused.isEmpty());
}

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QCNC_TEST(TestConfigBackup)
#include "TestConfigBackup.moc"
