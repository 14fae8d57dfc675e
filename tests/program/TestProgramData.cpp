/*
 * Checks how program text gets in and out of ProgramData: splitting and decoding, the signals of a
 * load, edits, saves, swaps, and deletion while a worker still reads. Two helpers serve many of
 * the tests: linesOf reads the lines back as strings, and watchLines writes the data's signals
 * into a recorder. The recorded list is compared whole, so an extra, missing or reordered signal
 * fails the test. The log is attached or cleared just before the step under test, which keeps the
 * signals of the preparation out of it. The test class has no fields, so nothing passes from one
 * test to the next.
 */
#include "core/AsyncTask.h"
#include "program/ProgramData.h"
#include "program/ProgramHelpers.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTextCodec>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <limits>

namespace {

// toString() copies the characters, so the list stays valid after the program is edited, unloaded
// or swapped. The views that line() hands out offer no such promise by themselves.
QStringList linesOf(const ProgramData &data)
{
    QStringList lines;
    for (int i = 0; i < data.lineCount(); ++i)
        lines << data.line(i)->toString();
    return lines;
}

// A child data set that reads its parent's lines while it loads, as the
// program table and the 3D view do.
class LineCounterData : public AProgramData
{
    Q_OBJECT
public:
    using AProgramData::AProgramData;
    // Stays -1 until loadImpl has run, which tells "never loaded" apart from a parent with no
    // lines, where the count would be 0.
    int seenLines = -1;

protected:
    // The cast holds only because this child is created by ensureChild on a ProgramData. Counting
    // here, in the middle of the parent's load, shows whether the lines are in place before the
    // children start.
    void loadImpl() override { seenLines = static_cast<ProgramData *>(parentData())->lineCount(); }
    void unloadImpl() override {}
};

// Insertions, removals and line changes are noted with their arguments, so a wrong index or count
// shows up as well as a wrong order. The recorder is the context object of the lambdas: they hold
// it by reference, and Qt drops the connections when it is destroyed. The load signals and
// hasLoadedLinesChanged are not watched, so the expected lists leave them out.
void watchLines(testsupport::SignalRecorder &log, ProgramData &data)
{
    log.watch(&data, &AProgramDataLines::resetStart, "resetStart");
    log.watch(&data, &AProgramDataLines::resetEnd, "resetEnd");
    QObject::connect(&data, &AProgramDataLines::insertStart, &log,
                     [&log](int i, int n) { log.note(QStringLiteral("insertStart(%1,%2)").arg(i).arg(n)); });
    log.watch(&data, &AProgramDataLines::insertEnd, "insertEnd");
    QObject::connect(&data, &AProgramDataLines::removeStart, &log,
                     [&log](int i, int n) { log.note(QStringLiteral("removeStart(%1,%2)").arg(i).arg(n)); });
    log.watch(&data, &AProgramDataLines::removeEnd, "removeEnd");
    QObject::connect(&data, &AProgramDataLines::lineChanged, &log,
                     [&log](int i) { log.note(QStringLiteral("lineChanged(%1)").arg(i)); });
    log.watch(&data, &ProgramData::fileNameChanged, "fileNameChanged");
    log.watch(&data, &ProgramData::contentSavedChanged, "contentSavedChanged");
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name, which then runs once per
// row.
class TestProgramData : public QObject
{
    Q_OBJECT
private slots:
    void splitsIntoLines_data();
    void splitsIntoLines();
    void readsEncodings_data();
    void readsEncodings();
    void openMissingFileFails();
    void readErrorFailsLoad();
    void loadSignalOrderWithChild();
    void editsThenSaveWithCrlf();
    void sameTextIsNoEdit();
    void blockerKeepsContentSaved();
    void afterLoadHookEditsSilently();
    void otherLinesStayPutWhileEditing();
    void clearLeavesEmptyUntitledProgram_data();
    void clearLeavesEmptyUntitledProgram();
    void failedSaveChangesNothing();
    void saveReplacesExistingFile();
    void reloadReadsFileAgain();
    void textProgramNeedsItsTextAgain();
    void swapDataExchangesContents();
    void swapLinesKeepsTheNames();
    void failedSaveKeepsTheOldFile();
    void fileNameHelpers_data();
    void fileNameHelpers();
    void nanHelpers();
    void destroyingDataStopsItsJobsFirst();
};

// A line ends at LF, and a single CR directly before that LF belongs to the line end; any other CR
// is content. So "a\r\r\nb" gives "a\r" and "b". A line end closes a line and does not open
// another: "a\nb\n" is two lines, "\n" is one empty line, and the empty text has none.
void TestProgramData::splitsIntoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("lone LF") << "\n" << QStringList({""});
    QTest::newRow("two LF") << "\n\n" << QStringList({"", ""});
    QTest::newRow("lone CRLF") << "\r\n" << QStringList({""});
    QTest::newRow("no line end") << "G0 X1" << QStringList({"G0 X1"});
    QTest::newRow("CRLF") << "a\r\nb" << QStringList({"a", "b"});
    QTest::newRow("trailing LF") << "a\nb\n" << QStringList({"a", "b"});
    QTest::newRow("trailing CRLF") << "a\r\nb\r\n" << QStringList({"a", "b"});
    QTest::newRow("empty line inside") << "a\n\nb" << QStringList({"a", "", "b"});
    QTest::newRow("lone CR kept") << "a\rb\n" << QStringList({"a\rb"});
    QTest::newRow("CR at the end kept") << "a\nb\r" << QStringList({"a", "b\r"});
    QTest::newRow("CR before CRLF") << "a\r\r\nb" << QStringList({"a\r", "b"});
    QTest::newRow("mixed") << "G21\r\nG0 X1\nG1 Y2\r\n\r\nM30" << QStringList({"G21", "G0 X1", "G1 Y2", "", "M30"});

    // Long texts are cut in pieces of a million characters: lines and CRLF
    // pairs across their borders, a line longer than a piece, pieces with no
    // line end, millions of empty lines.
    QString pieces;
    QStringList piecesLines;
    // The first 10,001 lines take about 600,000 characters. The long line that follows therefore
    // runs from there to about 2,100,000 and covers the whole second million, which leaves that
    // piece without a line end.
    for (int i = 0; pieces.size() < 3200000; ++i) {
        // The padding of 0 to 96 spaces keeps the line lengths changing, so line ends fall at
        // shifting offsets. It is also part of the expected line: trailing spaces must survive the
        // split.
        const QString line = QStringLiteral("G1 X%1 Y%2").arg(i).arg(i % 7) + QString(i % 97, QLatin1Char(' '));
        pieces += line + (i % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        piecesLines << line;
        if (i == 10000) {
            const QString longLine(1500000, QLatin1Char('x'));
            pieces += longLine + QStringLiteral("\r\n");
            piecesLines << longLine;
        }
    }
    QTest::newRow("millions of characters") << pieces << piecesLines;
    // The row above keeps its own value of the string and the list, so appending here changes the
    // second row only.
    pieces += QStringLiteral("M30");
    piecesLines << QStringLiteral("M30");
    QTest::newRow("millions of characters, no line end at the end") << pieces << piecesLines;
    // The expected list holds default-constructed strings. QString compares a null string equal to
    // an empty one, so they match the empty lines read back.
    QTest::newRow("millions of empty lines") << QString(2200000, QLatin1Char('\n'))
                                             << QStringList(QVector<QString>(2200000).toList());
}

// Each text goes in twice, once directly and once through a file, and both ways must give the same
// lines. A null result means success.
void TestProgramData::splitsIntoLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    ProgramData fromText;
    QSignalSpy hasLines(&fromText, &ProgramData::hasLoadedLinesChanged);
    QVERIFY(fromText.setText(text).isNull());
    QCOMPARE(linesOf(fromText), lines);
    QCOMPARE(fromText.hasLoadedLines(), !lines.isEmpty());
    // The signal reports a change of hasLoadedLines, not a finished load: a program without lines
    // stays at false and sends nothing.
    QCOMPARE(hasLines.count(), lines.isEmpty() ? 0 : 1);
    // The length counts the whole text with its line ends, not the sum of the lines: "a\r\nb"
    // counts 4.
    QCOMPARE(fromText.textLength(), text.size());
    QVERIFY(fromText.fileName().isEmpty());

    testsupport::TempDir dir;
    QVERIFY(dir.write("p.nc", text.toUtf8()));
    ProgramData fromFile;
    QVERIFY(fromFile.open(dir.filePath("p.nc")).isNull());
    QCOMPARE(linesOf(fromFile), lines);
    QCOMPARE(fromFile.fileName(), dir.filePath("p.nc"));
}

void TestProgramData::readsEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QString accented = QStringLiteral("(Fr\u00e4se \u00f8 6)");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + accented.toUtf8() + "\nG0"
                                     << QStringList({accented, "G0"});
    QByteArray utf16("\xFF\xFE");
    const QString utf16Text = accented + "\r\nG0";
    // After the FF FE mark the low byte of each unit comes first.
    for (QChar c : utf16Text) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    QTest::newRow("UTF-16 with mark") << utf16 << QStringList({accented, "G0"});

    // A two-byte character cut by the reader's chunk boundary.
    QByteArray big(1 << 20, 'x');
    // The line end at 1048573 closes a line of as many x. One x follows, then C3 as the last byte
    // of the first MiB, while its partner A9 opens the next. The second line must come out as x,
    // é, Z, which needs the decoder to carry its state over the border.
    big[(1 << 20) - 3] = '\n';
    big[(1 << 20) - 1] = '\xC3';
    big += QByteArray("\xA9Z\n");
    QStringList bigLines{QString((1 << 20) - 3, QLatin1Char('x')), QStringLiteral("x\u00e9Z")};
    QTest::newRow("character across chunks") << big << bigLines;

    // Files of several MiB: plain ASCII is read in pieces side by side; a
    // file with other bytes anywhere is decoded in order, its plain chunks
    // widened as they are.
    const auto program = [](int bytes, QByteArray &text, QStringList &lines) {
        // Fills up to a total size, counting what the text already holds, so it can also extend
        // one that was started elsewhere. The text ends with a line end and may exceed the
        // requested size by part of a line.
        for (int i = 0; text.size() < bytes; ++i) {
            const QByteArray line = "G1 X" + QByteArray::number(i % 977) + " Y" + QByteArray::number(i);
            text += line + (i % 5 == 0 ? "\r\n" : "\n");
            lines << QString::fromLatin1(line);
        }
    };
    QByteArray plain;
    QStringList plainLines;
    program(5 << 20, plain, plainLines);
    plain += "M30";
    plainLines << "M30";
    QTest::newRow("plain ASCII in pieces") << plain << plainLines;

    QByteArray marked("\xEF\xBB\xBF");
    QStringList markedLines;
    program(5 << 20, marked, markedLines);
    QTest::newRow("big file with a mark") << marked << markedLines;

    // A two-byte character cut by the border of the third chunk, after two
    // plain ones; and the first byte of one, cut short there by a plain
    // chunk (the decoder tells what is left of it).
    const auto lateCut = [&](const char *name, const QByteArray &cut, const QString &decoded) {
        QByteArray late;
        QStringList lateLines;
        program((3 << 20) - 40, late, lateLines);
        // Cuts to an exact length so that the bytes added next land where they should: 39 x bring
        // the text to 3 MiB less one, so the first byte of the cut character is the last of the
        // third chunk. With C3 A9 the A9 starts the fourth chunk; with C3 alone, the Z does.
        late.truncate((3 << 20) - 40);
        lateLines.clear();
        // The cut may fall inside a line, so the list is built anew from the shortened text. Its
        // last entry is the unfinished line, taken off here and completed with the x, the decoded
        // character and the Z.
        for (const QByteArray &line : late.split('\n'))
            lateLines << QString::fromLatin1(line).remove('\r');
        const QString tail = lateLines.takeLast();
        late += QByteArray(39, 'x') + cut + "Z\n";
        lateLines << tail + QString(39, 'x') + decoded + "Z";
        program(6 << 20, late, lateLines);
        QTest::newRow(name) << late << lateLines;
    };
    lateCut("character across a later chunk", "\xC3\xA9", QStringLiteral("\u00e9"));
    // The lone C3 must become one replacement character, and the Z after it must not be swallowed.
    lateCut("character cut short by a plain chunk", "\xC3", QString(QChar::ReplacementCharacter));
}

void TestProgramData::readsEncodings()
{
    // Several rows hold non-ASCII bytes with no mark and expect them read as UTF-8, which depends
    // on the codec of the system locale. The check skips every row, also those with a mark.
    if (QTextCodec::codecForLocale()->mibEnum() != 106)
        QSKIP("needs a UTF-8 system locale");
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    testsupport::TempDir dir;
    QVERIFY(dir.write("e.nc", bytes));
    ProgramData data;
    QVERIFY(data.open(dir.filePath("e.nc")).isNull());
    QCOMPARE(linesOf(data), lines);
}

// The message has two lines, the program's own text with the file name and the system's reason. A
// failed load still sends loadEnd once, with false, and leaves the data unloaded without lines.
void TestProgramData::openMissingFileFails()
{
    testsupport::TempDir dir;
    const QString name = dir.filePath("missing.nc");
    ProgramData data;
    QSignalSpy ends(&data, &AProgramData::loadEnd);
    const QString result = data.open(name);
    const QStringList parts = result.split('\n');
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0], "Can't open file: " + name);
    // The reason is compared with what a plain QFile reports for the same name, so the test does
    // not depend on the wording or language of the system's messages.
    QFile probe(name);
    QVERIFY(!probe.open(QIODevice::ReadOnly));
    QCOMPARE(parts[1], probe.errorString());
    // Without this, two empty reasons would pass as equal.
    QVERIFY(!parts[1].isEmpty());
    QVERIFY(data.isUnloaded());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toBool(), false);
    QCOMPARE(data.lineCount(), 0);
    QVERIFY(!data.hasLoadedLines());

    // The file appears: the next load reads it.
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("G0 X1\n");
    file.close();
    // No name is given here: the failed open has kept it, so a plain load() can try again.
    QVERIFY(data.load().isNull());
    QCOMPARE(linesOf(data), QStringList({"G0 X1"}));
}

namespace {
// Delivers some text, then fails as a disk or network share can.
class FailingDevice : public QIODevice
{
public:
    // A sequential device has no position to seek to and no total size to ask for, so the reader
    // finds the failure only by reading on.
    bool isSequential() const override { return true; }

protected:
    // The first call hands over ten bytes that stop inside the second line; later calls report an
    // error with -1. A reader that took the error for the end of the data would load a program cut
    // short at "G1 Y".
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_done) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        m_done = true;
        const QByteArray part("G0 X1\nG1 Y");
        const qint64 n = qMin<qint64>(maxSize, part.size());
        memcpy(data, part.constData(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool m_done = false;
};

// Puts the failing device in place of the opened file by overriding read(), while the rest of the
// load runs as usual. The file must still exist, or open() would fail before it gets this far.
class DeviceProgramData : public ProgramData
{
public:
    QString read(QIODevice *) override
    {
        FailingDevice device;
        device.open(QIODevice::ReadOnly);
        return ProgramData::read(&device);
    }
};
} // namespace

void TestProgramData::readErrorFailsLoad()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("p.nc", "G0 X1\n"));
    DeviceProgramData data;
    const QString result = data.open(dir.filePath("p.nc"));
    QCOMPARE(result, QStringLiteral("Can't read file: \nInput/output error"));
    QVERIFY(data.isUnloaded());
    QCOMPARE(data.lineCount(), 0);
}

// The child's load runs whole inside the parent's, between dataLoad and hasLoadedLinesChanged, and
// the parent's loadEnd comes last. A listener to loadEnd can thus count on loaded children.
// Unloading also finishes the child first, before the parent reports that its lines are gone.
void TestProgramData::loadSignalOrderWithChild()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("p.nc", "G0 X1\nG1 Y2\nM30\n"));
    ProgramData data;
    testsupport::SignalRecorder log;
    log.watch(&data, &AProgramData::loadStart, "loadStart");
    log.watch(&data, &AProgramData::dataLoad, "dataLoad");
    connect(&data, &AProgramData::loadEnd, &log, [&log](bool ok) { log.note(ok ? "loadEnd(true)" : "loadEnd(false)"); });
    log.watch(&data, &ProgramData::fileNameChanged, "fileNameChanged");
    log.watch(&data, &ProgramData::hasLoadedLinesChanged, "hasLoadedLinesChanged");
    auto *child = data.ensureChild<LineCounterData>();
    QVERIFY(child->isUnloaded());
    log.watch(child, &AProgramData::loadStart, "child:loadStart");
    connect(child, &AProgramData::loadEnd, &log, [&log](bool ok) { log.note(ok ? "child:loadEnd(true)" : "child:loadEnd(false)"); });

    QVERIFY(data.open(dir.filePath("p.nc")).isNull());
    QCOMPARE(log.events(), QStringList({"loadStart", "fileNameChanged", "dataLoad", "child:loadStart",
                                        "child:loadEnd(true)", "hasLoadedLinesChanged", "loadEnd(true)"}));
    QCOMPARE(child->seenLines, 3);

    log.clear();
    log.watch(&data, &AProgramData::unloadEnd, "unloadEnd");
    log.watch(child, &AProgramData::unloadEnd, "child:unloadEnd");
    data.unload();
    QCOMPARE(log.events(), QStringList({"child:unloadEnd", "hasLoadedLinesChanged", "unloadEnd"}));
    QCOMPARE(data.lineCount(), 0);
    QCOMPARE(data.fileName(), dir.filePath("p.nc")); // still knows where its text comes from
}

// Indexes refer to the program as the steps before left it: the two lines inserted at 1 move M30
// from 2 to 4, where it is removed. The last step sets an empty line to empty text and sends
// nothing. contentSavedChanged comes once, ahead of the first lineChanged, and not again for later
// edits.
void TestProgramData::editsThenSaveWithCrlf()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("in.nc", "G0 X1\nG1 Y2\rZ3\nM30")); // no final line end
    ProgramData data;
    QVERIFY(data.open(dir.filePath("in.nc")).isNull());
    testsupport::SignalRecorder log;
    watchLines(log, data);

    data.setLineText(0, QStringLiteral("G0 X5"));
    data.insertLines(1, 2);
    data.setLineText(2, QStringLiteral("M3 S1000"));
    data.removeLines(4, 1);
    data.setLineText(1, QString());
    QVERIFY(!data.contentSaved());
    QCOMPARE(linesOf(data), QStringList({"G0 X5", "", "M3 S1000", "G1 Y2\rZ3"}));
    QCOMPARE(log.events(), QStringList({"contentSavedChanged", "lineChanged(0)", "insertStart(1,2)", "insertEnd",
                                        "lineChanged(2)", "removeStart(4,1)", "removeEnd"}));

    log.clear();
    const QString out = dir.filePath("out.nc");
    QVERIFY(data.save(out));
    // Saving ends each line with CRLF, the last one too, whatever the source had. The CR inside a
    // line is content and is written unchanged.
    QCOMPARE(dir.read("out.nc"), QByteArray("G0 X5\r\n\r\nM3 S1000\r\nG1 Y2\rZ3\r\n"));
    QCOMPARE(data.fileName(), out);
    QVERIFY(data.contentSaved());
    QCOMPARE(log.events(), QStringList({"fileNameChanged", "contentSavedChanged"}));
    QCOMPARE(dir.read("in.nc"), QByteArray("G0 X1\nG1 Y2\rZ3\nM30"));

    // What was saved loads back as the same lines.
    ProgramData again;
    QVERIFY(again.open(out).isNull());
    QCOMPARE(linesOf(again), linesOf(data));
}

// Covers both a line with text and an empty one, which is set here with a null string: the two
// count as the same text.
void TestProgramData::sameTextIsNoEdit()
{
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G0 X1\n\nM30")).isNull());
    testsupport::SignalRecorder log;
    watchLines(log, data);
    data.setLineText(0, QStringLiteral("G0 X1"));
    data.setLineText(1, QString());
    QVERIFY(log.events().isEmpty());
    QVERIFY(data.contentSaved());
}

// The guard stops only the tracking of the saved state; the line signals still go out, so views
// stay in step. The inner block matters because tracking resumes when the guard is destroyed.
// Inserting at 2 in a program of two lines appends.
void TestProgramData::blockerKeepsContentSaved()
{
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G1 X1 F100\nG1 X2")).isNull());
    testsupport::SignalRecorder log;
    watchLines(log, data);
    {
        const ScopeGuard blocker = data.contentSavedChangeBlocker();
        data.setLineText(0, QStringLiteral("G1 X1 F500"));
        data.insertLines(2, 1);
    }
    QVERIFY(data.contentSaved());
    QCOMPARE(log.events(), QStringList({"lineChanged(0)", "insertStart(2,1)", "insertEnd"}));
    data.setLineText(1, QStringLiteral("G1 X3")); // tracked again
    QVERIFY(!data.contentSaved());
}

// The hook runs when the lines exist but the state is still LOADING. An edit made there sends no
// line signals, and the blocker keeps it from marking the program as changed.
void TestProgramData::afterLoadHookEditsSilently()
{
    ProgramData data;
    data.setAfterLoadHook([&data]() {
        QCOMPARE(data.state(), AProgramData::LOADING);
        const ScopeGuard blocker = data.contentSavedChangeBlocker();
        data.setLineText(0, QStringLiteral("G1 X1 F900"));
    });
    testsupport::SignalRecorder log;
    watchLines(log, data);
    QVERIFY(data.setText(QStringLiteral("G1 X1 F100")).isNull());
    QCOMPARE(linesOf(data), QStringList({"G1 X1 F900"}));
    QVERIFY(log.events().isEmpty());
    QVERIFY(data.contentSaved());
}

void TestProgramData::otherLinesStayPutWhileEditing()
{
    ProgramData data;
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("G1 X%1\n").arg(i);
    QVERIFY(data.setText(text).isNull());
    // Keeps the address of the view and that of its characters. Code that holds such pointers
    // relies on both staying the same while other lines are edited.
    const QStringView *held = data.line(500);
    const QChar *chars = held->data();
    // A round adds three lines at the top and removes two: the third new one and the one that was
    // first before the round. The net gain is one line, so after 100 rounds there are 1100, and
    // the line from index 500 is at 600. The first round removes "G1 X0"; later ones remove the
    // empty line the round before left on top.
    for (int i = 0; i < 100; ++i) {
        data.insertLines(0, 3);
        data.setLineText(1, QStringLiteral("edited %1").arg(i));
        data.removeLines(2, 2);
    }
    QCOMPARE(data.lineCount(), 1100);
    QCOMPARE(data.line(600), held); // the same view, moved in the index only
    QCOMPARE(held->data(), chars);
    QCOMPARE(held->toString(), QStringLiteral("G1 X500"));
    // Each round left an empty line on top and its edited line below it.
    QCOMPARE(data.line(100)->toString(), QStringLiteral("edited 0"));
    QCOMPARE(data.line(1)->toString(), QStringLiteral("edited 99"));
    QCOMPARE(data.line(0)->toString(), QString());
}

// The name signal appears only in the file row, since a program set from text has no name to lose.
// Both rows have contentSavedChanged because the test edits a line before it clears.
void TestProgramData::clearLeavesEmptyUntitledProgram_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("file") << true << QStringList({"resetStart", "fileNameChanged", "contentSavedChanged", "resetEnd"});
    QTest::newRow("text") << false << QStringList({"resetStart", "contentSavedChanged", "resetEnd"});
}

void TestProgramData::clearLeavesEmptyUntitledProgram()
{
    QFETCH(bool, fromFile);
    QFETCH(QStringList, events);
    testsupport::TempDir dir;
    QVERIFY(dir.write("p.nc", "G0 X1\nG1 Y1\n"));
    ProgramData data;
    QVERIFY((fromFile ? data.open(dir.filePath("p.nc")) : data.setText(QStringLiteral("G0 X1\nG1 Y1"))).isNull());
    data.setLineText(0, QStringLiteral("G0 X2"));
    testsupport::SignalRecorder log;
    watchLines(log, data);
    data.clear();
    QCOMPARE(log.events(), events);
    QCOMPARE(data.lineCount(), 0);
    QVERIFY(data.fileName().isEmpty());
    // A cleared program counts as loaded, with zero lines, and so can be filled by insertLines
    // without a load first.
    QVERIFY(data.isLoaded());

    // The program table fills it line by line.
    data.insertLines(0, 1);
    data.setLineText(0, QStringLiteral("G0 Z5"));
    QCOMPARE(linesOf(data), QStringList({"G0 Z5"}));
    QVERIFY(data.hasLoadedLines());
}

// Tries an empty name, a folder that does not exist and a folder in place of a file. After each
// the program must keep its old name and its unsaved mark, or the edit would look as if it were
// stored.
void TestProgramData::failedSaveChangesNothing()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("p.nc", "G0 X1\n"));
    ProgramData data;
    QVERIFY(data.open(dir.filePath("p.nc")).isNull());
    data.setLineText(0, QStringLiteral("G0 X2"));
    QSignalSpy names(&data, &ProgramData::fileNameChanged);
    QVERIFY(!data.save(QString()));
    QVERIFY(!data.save(dir.filePath("no/such/folder/p.nc")));
    QVERIFY(!data.save(dir.path())); // a folder
    QCOMPARE(names.count(), 0);
    QCOMPARE(data.fileName(), dir.filePath("p.nc"));
    QVERIFY(!data.contentSaved());
}

// The new text is shorter than the old file, so bytes left over from the old one would show up in
// the comparison.
void TestProgramData::saveReplacesExistingFile()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("p.nc", "a much longer original program text\nthat must not survive\n"));
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G0")).isNull());
    QVERIFY(data.save(dir.filePath("p.nc")));
    QCOMPARE(dir.read("p.nc"), QByteArray("G0\r\n"));
}

// The unsaved edit is dropped without a question, so a caller that wants to keep it must save
// before reload().
void TestProgramData::reloadReadsFileAgain()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("p.nc", "G0 X1\n"));
    ProgramData data;
    QVERIFY(data.open(dir.filePath("p.nc")).isNull());
    data.setLineText(0, QStringLiteral("G0 X9"));
    QVERIFY(dir.write("p.nc", "G0 X2\nG0 X3\n"));
    data.reload();
    QCOMPARE(linesOf(data), QStringList({"G0 X2", "G0 X3"}));
    QVERIFY(data.contentSaved()); // the lines equal the file again
}

// The text given to setText is not kept for later loads. After unload(), load() succeeds and gives
// zero lines, with no error to tell the caller.
void TestProgramData::textProgramNeedsItsTextAgain()
{
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G0 X1")).isNull());
    data.unload();
    QVERIFY(data.load().isNull());
    QCOMPARE(data.lineCount(), 0);
    data.unload();
    QVERIFY(data.setText(QStringLiteral("G0 X2")).isNull());
    QCOMPARE(linesOf(data), QStringList({"G0 X2"}));
}

// Names go along with the lines here, yet the recorded object sends only the reset pair and no
// fileNameChanged. A listener must therefore read the name again at resetEnd.
void TestProgramData::swapDataExchangesContents()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("a.nc", "G0 X1\n"));
    ProgramData a;
    ProgramData b;
    QVERIFY(a.open(dir.filePath("a.nc")).isNull());
    QVERIFY(b.setText(QStringLiteral("G1 Z-1\nG1 Z-2")).isNull());
    testsupport::SignalRecorder log;
    watchLines(log, a);
    a.swapData(&b);
    QCOMPARE(log.events(), QStringList({"resetStart", "resetEnd"}));
    QCOMPARE(linesOf(a), QStringList({"G1 Z-1", "G1 Z-2"}));
    QCOMPARE(linesOf(b), QStringList({"G0 X1"}));
    QVERIFY(a.fileName().isEmpty());
    QCOMPARE(b.fileName(), dir.filePath("a.nc"));

    // Each private part now speaks through its new owner.
    log.clear();
    // An edit of one object must be signalled by that object alone, even though its contents came
    // from the other.
    QSignalSpy bChanged(&b, &AProgramDataLines::lineChanged);
    a.setLineText(0, QStringLiteral("G1 Z-3"));
    QCOMPARE(log.events(), QStringList({"contentSavedChanged", "lineChanged(0)"}));
    QCOMPARE(bChanged.count(), 0);
    a.swapData(&b);
    QCOMPARE(linesOf(b), QStringList({"G1 Z-3", "G1 Z-2"}));
}

// Unlike swapData, only the lines change places. Afterwards a still reports itself as saved under
// a.nc while it shows the lines of b, until the next load brings back its own file.
void TestProgramData::swapLinesKeepsTheNames()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("a.nc", "G0 X1\n"));
    ProgramData a;
    ProgramData b;
    QVERIFY(a.open(dir.filePath("a.nc")).isNull());
    QVERIFY(b.setText(QStringLiteral("G1 Z-1\nG1 Z-2")).isNull());
    b.setLineText(1, QStringLiteral("G1 Z-5"));
    QVERIFY(!b.contentSaved());
    testsupport::SignalRecorder log;
    watchLines(log, a);
    a.swapLines(&b);
    QCOMPARE(log.events(), QStringList({"resetStart", "resetEnd"}));
    QCOMPARE(linesOf(a), QStringList({"G1 Z-1", "G1 Z-5"}));
    QCOMPARE(linesOf(b), QStringList({"G0 X1"}));
    // The names and saved states stay where they were.
    QCOMPARE(a.fileName(), dir.filePath("a.nc"));
    QVERIFY(b.fileName().isEmpty());
    QVERIFY(a.contentSaved());
    QVERIFY(!b.contentSaved());
    // Loading again reads each object's own source.
    a.unload();
    QVERIFY(a.load().isNull());
    QCOMPARE(linesOf(a), QStringList({"G0 X1"}));
}

// The text takes 720 bytes when saved, 40 lines of 16 characters with CRLF, so the write breaks
// off under the limit. The old 200 bytes must still be there afterwards, and the failed target
// must not become the program's name.
void TestProgramData::failedSaveKeepsTheOldFile()
{
    testsupport::TempDir dir;
    const QByteArray old(200, 'o');
    QVERIFY(dir.write("part.nc", old));
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G1 X1 Y2 Z3 F400\n").repeated(40)).isNull());
    // Files of this process may not grow beyond 64 bytes while the limit holds.
    rlimit previous{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
    rlimit small = previous;
    // Only the soft limit is lowered. A process may raise that again up to its hard limit, which
    // the restore below depends on.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
    // save() can report.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool saved = data.save(dir.filePath("part.nc"));
    // Limit and handler are put back before the result is checked: a failing QVERIFY returns at
    // once and would leave the limit on for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    QVERIFY(!saved);
    QCOMPARE(dir.read("part.nc"), old);
    QVERIFY(data.fileName().isEmpty());
}

// Case does not matter, and only the last suffix of the file's own name counts: "part.nc.bak" is
// none of the three kinds, and the folder "drawings.dxf" does not make its content a drawing.
void TestProgramData::fileNameHelpers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("gcode");
    QTest::addColumn<bool>("heightMap");
    QTest::addColumn<bool>("drawing");
    QTest::newRow("nc") << "part.nc" << true << false << false;
    QTest::newRow("upper NGC") << "C:/jobs/PART.NGC" << true << false << false;
    QTest::newRow("gcode") << "a.gcode" << true << false << false;
    QTest::newRow("tap") << "a.Tap" << true << false << false;
    QTest::newRow("ncc") << "a.ncc" << true << false << false;
    QTest::newRow("cnc, as the file dialogs list it") << "a.cnc" << true << false << false;
    QTest::newRow("upper CNC") << "A.CNC" << true << false << false;
    QTest::newRow("txt") << "a.txt" << true << false << false;
    QTest::newRow("dxf") << "drawing.dxf" << false << false << true;
    QTest::newRow("upper DXF") << "DRAWING.DXF" << false << false << true;
    QTest::newRow("in a dxf folder") << "drawings.dxf/part.nc" << true << false << false;
    QTest::newRow("backup") << "part.nc.bak" << false << false << false;
    QTest::newRow("map") << "bed.MAP" << false << true << false;
}

void TestProgramData::fileNameHelpers()
{
    QFETCH(QString, name);
    QFETCH(bool, gcode);
    QFETCH(bool, heightMap);
    QFETCH(bool, drawing);
    QCOMPARE(isGcodeFile(name), gcode);
    QCOMPARE(isHeightMapFile(name), heightMap);
    QCOMPARE(isDxfFile(name), drawing);
}

// NaN stands for "no value": the other operand wins, and only two NaN give NaN. Vectors follow the
// rule in each component, so the minimum of (NaN, 1, 5) and (2, NaN, 3) is (2, 1, 3). The maximum
// is checked one component at a time, since NaN does not compare equal to itself.
void TestProgramData::nanHelpers()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QCOMPARE(nanMin(nan, 3.0), 3.0);
    QCOMPARE(nanMin(3.0, nan), 3.0);
    QCOMPARE(nanMin(2.0, -1.0), -1.0);
    QVERIFY(std::isnan(nanMax(nan, nan)));
    QCOMPARE(nanMax(nan, -4.0), -4.0);
    QCOMPARE(nanMax(2.0, 5.0), 5.0);
    QCOMPARE(nanOr(nan, 7.0), 7.0);
    QCOMPARE(nanOr(1.5, 7.0), 1.5);
    const float nf = std::numeric_limits<float>::quiet_NaN();
    const Vector3D lo = nanMin(Vector3D(nf, 1, 5), Vector3D(2, nf, 3));
    QCOMPARE(lo, Vector3D(2, 1, 3));
    const Vector3D hi = nanMax(Vector3D(nf, nf, 5), Vector3D(2, nf, 3));
    QCOMPARE(hi[0], 2.0f);
    QVERIFY(std::isnan(hi[1]));
    QCOMPARE(hi[2], 5.0f);
}

void TestProgramData::destroyingDataStopsItsJobsFirst()
{
    auto *data = new ProgramData();
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("G1 X%1\n").arg(i);
    QVERIFY(data->setText(text).isNull());
    QCOMPARE(data->lineCount(), 1000);

    // A worker that keeps reading the lines until it is cancelled, as a model
    // build or a time estimate does.
    std::atomic<bool> started{false};
    std::atomic<bool> readAfterFree{false};
    std::atomic<bool> dataAlive{true};
    ThreadTask task(10);
    // The data must know the task before it starts, as its destructor can stop only the jobs it
    // has been told of.
    data->addTask(&task);
    // The pointer is captured by value, the flags by reference. The worker must be finished before
    // this function returns, or it would write to flags that are gone.
    task.start([&, data](AsyncTask *self) {
        started = true;
        int sum = 0;
        while (!self->isCancelled()) {
            for (int i = 0; i < data->lineCount(); ++i) {
                if (!dataAlive)
                    readAfterFree = true;
                sum += data->line(i)->size();
            }
        }
        Q_UNUSED(sum)
    });
    // Waits until the worker is running; otherwise the deletion could cancel it before it had read
    // a line, and the test would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(started, 10000);

    // QObject sends destroyed from its own destructor, after those of the derived classes have
    // run. A worker that is still reading by then finds the flag false and records it.
    QObject::connect(data, &QObject::destroyed, [&dataAlive]() { dataAlive = false; });
    delete data;
    // Cancelling alone is not enough: the task must also have finished by the time delete returns,
    // since it looks at its cancel flag only between passes over all the lines.
    QVERIFY(task.isCancelled());
    QVERIFY(task.isFinished());
    QVERIFY(!readAfterFree);
}

// The moc output is included below because classes with Q_OBJECT are defined in this source file
// and not in a header.
QCNC_TEST(TestProgramData)
#include "TestProgramData.moc"
