/*
 * Calls the report's formatting functions directly and compares the bytes they produce with fixed
 * strings, with no crash and no second process. Most of them write into a ReportBuffer over a
 * small array on the stack, or fill a plain array. Given a file descriptor, the buffer passes its
 * text on; without one it keeps what fits, and the last two tests cover both cases.
 */
#include "crash_report/ReportText.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using crash_report::NamedValue;
using crash_report::ReportBuffer;

// The text of a crash report is made without Qt or the heap; these are its
// formats, checked against what the report promises.
class TestReportText : public QObject
{
    Q_OBJECT
private slots:
    void hex_data();
    void hex();
    void registerColumns();
    void exceptionNames_data();
    void exceptionNames();
    void stamp_data();
    void stamp();
    void bufferWithFileHasNoLimit();
    void bufferWithoutFileDropsTheRest();
};

void TestReportText::hex_data()
{
    QTest::addColumn<quint64>("value");
    // Counts the digits after 0x and is a minimum: 0xab at width 10 gets eight zeros, while
    // 0xdeadbeef at width 4 keeps its eight digits.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no leading zeros") << quint64(0x4011a0) << 0 << "0x4011a0";
    QTest::newRow("zero") << quint64(0) << 0 << "0x0";
    QTest::newRow("padded digits") << quint64(0xab) << 10 << "0x00000000ab";
    QTest::newRow("wider than the field") << quint64(0xdeadbeef) << 4 << "0xdeadbeef";
    QTest::newRow("64 bits") << quint64(0xffffffffffffffffULL) << 0 << "0xffffffffffffffff";
}

void TestReportText::hex()
{
    QFETCH(quint64, value);
    QFETCH(int, width);
    QFETCH(QString, expected);
    char storage[64];
    ReportBuffer out(storage, sizeof(storage));
    crash_report::toHex(out, value, width);
    QCOMPARE(QString::fromLatin1(out.data(), int(out.size())), expected);
}

void TestReportText::registerColumns()
{
    // The widest value has eight digits: every value prints with ten.
    const NamedValue registers[] = {{"edi", 0x1},      {"esi", 0x22},     {"ebx", 0x333},    {"edx", 0x4444},
                                    {"ecx", 0x55555},  {"eax", 0x666666}, {"ebp", 0x7777777}, {"eip", 0x88888888},
                                    {"esp", 0x0}};
    char storage[512];
    ReportBuffer out(storage, sizeof(storage));
    // Nine values in rows of four: a line feed follows the fourth, the eighth and the last, with
    // no blank before it.
    crash_report::formatColumns(out, registers, 9, 4);
    QCOMPARE(QString::fromLatin1(out.data(), int(out.size())),
             QStringLiteral("edi: 0x0000000001 esi: 0x0000000022 ebx: 0x0000000333 edx: 0x0000004444\n"
                            "ecx: 0x0000055555 eax: 0x0000666666 ebp: 0x0007777777 eip: 0x0088888888\n"
                            "esp: 0x0000000000\n"));
}

void TestReportText::exceptionNames_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<QString>("name");
    QTest::newRow("segmentation fault") << SIGSEGV << int(SEGV_MAPERR) << false << "EXCEPTION_ACCESS_VIOLATION";
    QTest::newRow("fault on the stack guard") << SIGSEGV << int(SEGV_ACCERR) << true << "EXCEPTION_STACK_OVERFLOW";
    // The code picks the name within one signal: SIGBUS is a misalignment with BUS_ADRALN and an
    // in-page error with BUS_ADRERR.
    QTest::newRow("misaligned access") << SIGBUS << int(BUS_ADRALN) << false << "EXCEPTION_DATATYPE_MISALIGNMENT";
    QTest::newRow("bus error of a mapped file") << SIGBUS << int(BUS_ADRERR) << false << "EXCEPTION_IN_PAGE_ERROR";
    QTest::newRow("integer division") << SIGFPE << int(FPE_INTDIV) << false << "EXCEPTION_INT_DIVIDE_BY_ZERO";
    QTest::newRow("integer overflow") << SIGFPE << int(FPE_INTOVF) << false << "EXCEPTION_INT_OVERFLOW";
    QTest::newRow("float division") << SIGFPE << int(FPE_FLTDIV) << false << "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    QTest::newRow("float invalid") << SIGFPE << int(FPE_FLTINV) << false << "EXCEPTION_FLT_INVALID_OPERATION";
    QTest::newRow("illegal opcode") << SIGILL << int(ILL_ILLOPC) << false << "EXCEPTION_ILLEGAL_INSTRUCTION";
    QTest::newRow("privileged opcode") << SIGILL << int(ILL_PRVOPC) << false << "EXCEPTION_PRIV_INSTRUCTION";
    // A signal with no name of its own gets the fallback text, which the std::terminate run also
    // expects in its report.
    QTest::newRow("abort") << SIGABRT << 0 << false << "Unrecognized Exception";
}

void TestReportText::exceptionNames()
{
    QFETCH(int, signal);
    QFETCH(int, code);
    QFETCH(bool, overflow);
    QFETCH(QString, name);
    QCOMPARE(QString::fromLatin1(crash_report::exceptionName(signal, code, overflow)), name);
}

void TestReportText::stamp_data()
{
    QTest::addColumn<qint64>("utc");
    // Seconds east of UTC: 1741079702 is 09:15:02 on 4 March 2025, so ten hours back is 23:15:02
    // on the 3rd.
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::newRow("epoch") << qint64(0) << 0 << "19700101-000000";
    QTest::newRow("east of Greenwich") << qint64(1741079702) << 3600 << "20250304-101502";
    QTest::newRow("west, back a day") << qint64(1741079702) << -10 * 3600 << "20250303-231502";
    // One second before midnight plus an offset of 1 lands on 00:00:00, so the date has to be
    // worked out after the offset is added.
    QTest::newRow("into a leap day") << qint64(1709164799) << 1 << "20240229-000000";
    QTest::newRow("out of a leap day") << qint64(1709251199) << 1 << "20240301-000000";
}

void TestReportText::stamp()
{
    QFETCH(qint64, utc);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    // Eight digits, a hyphen, six digits and the closing zero byte fill the 16 exactly.
    char text[16];
    crash_report::formatStamp(text, std::time_t(utc), offset);
    QCOMPARE(QString::fromLatin1(text), expected);
}

void TestReportText::bufferWithFileHasNoLimit()
{
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    char storage[8];
    // The 26 bytes of text are more than three times the storage, so they arrive whole only if the
    // buffer empties itself into the pipe on the way.
    ReportBuffer out(storage, sizeof(storage), pipeEnds[1]);
    out.append("Thread id: ");
    out.appendDecimal(-1234567890123LL);
    out.newLine();
    QVERIFY(out.flush());
    ::close(pipeEnds[1]);
    // With the write end closed, read returns 0 after the last byte and the loop ends; with it
    // open the loop would wait forever.
    QByteArray written;
    char chunk[64];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof(chunk))) > 0;)
        written.append(chunk, int(n));
    ::close(pipeEnds[0]);
    QCOMPARE(written, QByteArray("Thread id: -1234567890123\n"));
    QVERIFY(!out.truncated());
}

void TestReportText::bufferWithoutFileDropsTheRest()
{
    char storage[4];
    ReportBuffer out(storage, sizeof(storage));
    out.append("0123456789");
    // All four bytes hold text, with none set aside for a terminator; the other six characters are
    // dropped and truncated() tells of it.
    QCOMPARE(QByteArray(out.data(), int(out.size())), QByteArray("0123"));
    QVERIFY(out.truncated());
}

QCNC_TEST(TestReportText)
#include "TestReportText.moc"
