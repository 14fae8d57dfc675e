/*
 * Saves interrupted-run records through one RestoreProgramState keeper and compares what a second
 * keeper, made from the same state file, gives back. setKey chooses the connection and
 * currentState hands out its record by reference, so the key has to be set before a record is
 * filled; saveState then puts the records on disk. Two tables of hand-written files go the other
 * way and check which ones load and which are refused, with the log text and window expected for
 * each refusal. The last tests cover when saving writes nothing, what forget leaves behind, and a
 * save that fails. All tests share one state folder and one recording user interface, which init
 * resets before each of them.
 */
#include "tasks/ProgramState.h"
#include "tasks/RestoreProgramState.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/StateFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <cmath>
#include <memory>

using testsupport::StateFolder;

namespace {

// Both keys end up as group names in the INI file, so their braces, spaces, comma and dots must
// come back unchanged or the record is not found again.
const QString kSerial = QStringLiteral("{ COM3, 115200 }");
const QString kTcp = QStringLiteral("{ 192.168.0.10, 23 }");

// A record with every field away from its default.
ProgramState fullRecord(int seed)
{
    ProgramState s;
    // The comma and the equals sign have a meaning of their own in an INI file: unless the writer
    // quotes or escapes the name, it comes back as a list or cut apart.
    s.file = QStringLiteral("C:/jobs/part %1, rev=2.nc").arg(seed);
    s.lastLine = 1200 + seed;
    s.mode = QStringLiteral("laser");
    // The first three values are exact in binary, 0.1 is not, so the last one comes back equal
    // only if enough digits are written.
    s.wco = Vector4D(-120.5, -80.25, -35.125, 0.1);
    s.bufSize = 15;
    s.coordSystem = QStringLiteral("G59.1");
    // Above 4294967295, so a 32-bit step anywhere between the record and the file would change the
    // value. The file size below is chosen past the same limit.
    s.timeSpent = 5000000000LL + seed;
    s.tasksSpentTime = QStringList{QStringLiteral("1000"), QStringLiteral("0"), QStringLiteral("73000")};
    s.status = ProgramState::Paused;
    // A bare semicolon starts a comment in an INI file, so this path is lost from there on unless
    // it is quoted.
    s.tasklist = QStringLiteral("/lists/cut; all.ini");
    s.tasklistIndex = 3;
    // The length is given because the second byte is zero: without it the array would end after
    // the first byte.
    s.tasklistEnableStates = QByteArray("\x01\x00\x01\xff", 4);
    s.toolNumber = 7;
    s.standaloneRun = true;
    s.cloneCurrentStep = 4;
    s.useHeightMap = true;
    s.heightMapFile = QStringLiteral("/maps/bed.map");
    s.offsetsKnown = true;
    s.storedOffsets = {{QStringLiteral("G54"), Vector4D(-100, -50, -20, 0)},
                       {QStringLiteral("G59.1"), Vector4D(-122, -82.5, -47.75, 0.1f)}};
    s.g92 = Vector4D(1.5, -2.25, 0.125, 0);
    s.tlo = 12.5f;
    s.startPosition = Vector4D(10, 20.5, 3, 0);
    s.fileSize = 123456789012LL + seed;
    s.fileModified = 1700000000123LL;
    return s;
}

// A complete group as the file holds it, with the given lines replaced or
// added (an empty value removes the key).
QByteArray group(const QString &name, const QMap<QString, QString> &changes = {})
{
    // The values together make a record that loads and counts as unfinished: status inProgress, a
    // tool number, and a stored offset for G54, the system the run uses. A row therefore fails or
    // passes through its own changes alone. The thirty keys are twenty basic ones and ten for the
    // offsets: the stored offset, four G92 values, the tool length and four start coordinates.
    QMap<QString, QString> keys{{"gcodeProgramFile", "/jobs/a.nc"},
                                {"gcodeProgramLastLine", "10"},
                                {"gcodeProgramBufSize", "15"},
                                {"gcodeProgramMode", "milling"},
                                {"gcodeProgramValueWcoX", "-1.5"},
                                {"gcodeProgramValueWcoY", "-2.5"},
                                {"gcodeProgramValueWcoZ", "-3.5"},
                                {"gcodeProgramValueWcoA", "0"},
                                {"gcodeProgramCoordSystem", "G54"},
                                {"gcodeProgramTimeSpent", "1000"},
                                {"gcodeProgramStatus", "inProgress"},
                                {"gcodeProgramTasklist", "/lists/l.ini"},
                                {"gcodeProgramStandaloneRun", "false"},
                                {"gcodeProgramTasklistIndex", "0"},
                                {"gcodeProgramTasksSpentTime", "@Invalid()"},
                                {"gcodeProgramTasklistEnableStates", "@ByteArray(\\x1)"},
                                {"gcodeProgramToolNumber", "2"},
                                {"gcodeProgramCloneCurrentStep", "1"},
                                {"gcodeProgramUseHeightMap", "false"},
                                {"gcodeProgramHeightMapFile", ""},
                                {"gcodeProgramStoredOffsetG54", "-1.5,-2.5,-3.5,0"},
                                {"gcodeProgramValueG92X", "0"},
                                {"gcodeProgramValueG92Y", "0"},
                                {"gcodeProgramValueG92Z", "0"},
                                {"gcodeProgramValueG92A", "0"},
                                {"gcodeProgramValueTlo", "0"},
                                {"gcodeProgramStartPositionX", "0"},
                                {"gcodeProgramStartPositionY", "0"},
                                {"gcodeProgramStartPositionZ", "0"},
                                {"gcodeProgramStartPositionA", "0"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // Only a null QString() takes the key out. An "" is empty but not null, so the key stays
        // in the file with nothing after its equals sign, which the row for an unfinished run
        // without its system relies on.
        if (it.value().isNull())
            keys.remove(it.key());
        else
            keys.insert(it.key(), it.value());
    }
    // Name and values go in raw, without the quoting or escaping QSettings would add. A name must
    // therefore be plain, and a comma in a value makes QSettings read a list.
    QByteArray text = "[" + name.toUtf8() + "]\n";
    // QMap iterates in key order, so the lines come out sorted whatever the order above, and
    // gcodeProgramValueWcoZ is the last one of the default group.
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        text += it.key().toUtf8() + "=" + it.value().toUtf8() + "\n";
    // The blank line closes the group, so that two results can simply be joined into one file.
    return text + "\n";
}

} // namespace

// The records of interrupted runs and their file "state.dat": what is
// written, what is read back, and what a file that cannot be trusted gives.
class TestProgramState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // while initTestCase runs once at the start.
    void init();

    void recordsRoundTripEveryField();
    void fileHoldsOneGroupPerConnection();
    void newRecordReadsBackWithItsDefaults();
    void equalityIsFuzzyOnOffsetsOnly();
    // Qt Test pairs the two by name: the function ending in _data fills the table, and the test of
    // the same name then runs once per row.
    void missingOrOddValuesLoad_data();
    void missingOrOddValuesLoad();
    void untrustedFileOffersNothing_data();
    void untrustedFileOffersNothing();
    void unchangedRecordsLeaveTheFileAlone();
    void forgettingRewritesTheOtherConnection();
    void failedWriteKeepsThePreviousFile();

private:
    // The caller owns the keeper and its scope ends it. Several tests put the writing keeper in an
    // inner block, so that it is gone before the reading one is made and nothing but the file
    // connects the two.
    std::unique_ptr<RestoreProgramState> newKeeper() { return std::make_unique<RestoreProgramState>(nullptr); }

    std::unique_ptr<StateFolder> m_folder;
    testsupport::TestMainProvider m_provider;
    testsupport::RecordingUserInterface m_ui;
};

void TestProgramState::initTestCase()
{
    m_folder = std::make_unique<StateFolder>(QStringLiteral("TestProgramState"));
    // The provider keeps only the address, so m_ui has to stay alive while keepers are in use. As
    // a member of the test object it outlives the keepers, which are local to the tests.
    m_provider.userInterfaceObject = &m_ui;
}

void TestProgramState::init()
{
    m_folder->clear();
    // The tests compare the number of dialogs with 0 or 1, so one left over from an earlier row
    // would make the next one fail.
    m_ui.dialogs.clear();
}

void TestProgramState::recordsRoundTripEveryField()
{
    {
        auto keeper = newKeeper();
        // Makes sure the keeper works in the test's own folder. The other tests write, remove and
        // block files there and would prove nothing if the keeper used another path.
        QCOMPARE(keeper->statePath(), m_folder->statePath());
        keeper->setKey(kSerial);
        // currentState returns a reference to the record of the key set last, so this assignment
        // fills the record of kSerial and the next one, after setKey, that of kTcp.
        keeper->currentState() = fullRecord(1);
        keeper->setKey(kTcp);
        // Empty lists survive as such, a list of one as a list.
        ProgramState sparse = fullRecord(2);
        sparse.tasklistEnableStates.clear();
        // As INI text a list of one item looks just like a plain string, and an empty list has no
        // item to write, so both could change their kind on the way through the file.
        sparse.tasksSpentTime = QStringList{QStringLiteral("42")};
        keeper->currentState() = sparse;
        keeper->setKey(QStringLiteral("{ /dev/ttyUSB0, 9600 }"));
        ProgramState none = fullRecord(3);
        none.tasksSpentTime.clear();
        keeper->currentState() = none;
        keeper->setKey(QString());
        // The record under the empty key is given a status, so it is not left out merely for
        // holding nothing but defaults.
        keeper->currentState().status = ProgramState::TerminatedRemembered;
        QVERIFY(keeper->saveState());
    }
    auto reread = newKeeper();
    // The record of no link stays in memory.
    QCOMPARE(reread->states().size(), 3);
    QCOMPARE(reread->states().value(QStringLiteral("{ /dev/ttyUSB0, 9600 }")).tasksSpentTime, QStringList());
    QVERIFY(reread->states().value(kSerial) == fullRecord(1));
    QCOMPARE(reread->states().value(kSerial).tasklistEnableStates, QByteArray("\x01\x00\x01\xff", 4));
    QCOMPARE(reread->states().value(kTcp).tasksSpentTime, QStringList{QStringLiteral("42")});
    QCOMPARE(reread->states().value(kTcp).tasklistEnableStates, QByteArray());
    QSettings file(m_folder->statePath(), QSettings::IniFormat);
    // Keys written under an empty group name would land at the top level of the file, outside
    // every group. There must be none.
    QCOMPARE(file.childKeys(), QStringList());
}

void TestProgramState::fileHoldsOneGroupPerConnection()
{
    {
        auto keeper = newKeeper();
        keeper->setKey(kSerial);
        keeper->currentState() = fullRecord(1);
        keeper->setKey(kTcp);
        // A record without the offsets and the file's identity has the twenty
        // keys an older version reads and writes.
        ProgramState older = fullRecord(2);
        // The record still holds the stored offsets, shift, tool length and start position that
        // fullRecord gave it; the flag alone keeps them out of the file. The two -1 values do the
        // same for the size and the time of the file.
        older.offsetsKnown = false;
        older.fileSize = -1;
        older.fileModified = -1;
        keeper->currentState() = older;
        QVERIFY(keeper->saveState());
    }
    QSettings file(m_folder->statePath(), QSettings::IniFormat);
    QCOMPARE(file.childKeys(), QStringList());
    QCOMPARE(file.childGroups().size(), 2);
    QVERIFY(file.childGroups().contains(kSerial));
    file.beginGroup(kTcp);
    QCOMPARE(file.childKeys().size(), 20);
    file.endGroup();
    file.beginGroup(kSerial);
    // The twenty basic keys, two stored offsets (G54 and G59.1), four G92 values, the tool length,
    // four start coordinates, and the size and time of the file: 20 + 2 + 4 + 1 + 4 + 2 = 33.
    QCOMPARE(file.childKeys().size(), 33);
    // An offset is one key holding a list of four numbers. The float nearest to 0.1 shows as
    // 0.100000001 with nine significant digits, which is enough to read the very same float back.
    QCOMPARE(file.value(QStringLiteral("gcodeProgramStoredOffsetG59.1")).toStringList(),
             (QStringList{"-122", "-82.5", "-47.75", "0.100000001"}));
    QCOMPARE(file.value(QStringLiteral("gcodeProgramValueG92Y")).toDouble(), -2.25);
    QCOMPARE(file.value(QStringLiteral("gcodeProgramValueTlo")).toDouble(), 12.5);
    // Compared as text, so that a rounded or exponent form of the number would show. The value is
    // 123456789012 plus the seed 1.
    QCOMPARE(file.value(QStringLiteral("gcodeProgramFileSize")).toString(), QStringLiteral("123456789013"));
    QCOMPARE(file.value(QStringLiteral("gcodeProgramValueWcoX")).toDouble(), -120.5);
    QCOMPARE(file.value(QStringLiteral("gcodeProgramStandaloneRun")).toString(), QStringLiteral("true"));
    QCOMPARE(file.value(QStringLiteral("gcodeProgramTimeSpent")).toString(), QStringLiteral("5000000001"));
    // The temporary file of the write does not stay behind.
    QVERIFY(!QFile::exists(m_folder->statePath() + QStringLiteral(".tmp")));
}

void TestProgramState::newRecordReadsBackWithItsDefaults()
{
    {
        auto keeper = newKeeper();
        keeper->setKey(kSerial);
        // Asked before currentState is called: a key without a record has an empty status.
        QCOMPARE(keeper->currentStatus(), QString());
        // Nothing is assigned through the reference, so the record is saved with the values it was
        // made with.
        keeper->currentState();
        QVERIFY(keeper->saveState());
    }
    auto reread = newKeeper();
    reread->setKey(kSerial);
    const ProgramState s = reread->currentState();
    QCOMPARE(s.status, QString());
    // A -1 here is a value written out and read back. That is different from a key absent from the
    // file: the rows further down expect 0 for a missing list row or iteration.
    QCOMPARE(s.lastLine, -1);
    QCOMPARE(s.toolNumber, -1);
    QCOMPARE(s.tasklistIndex, -1);
    QCOMPARE(s.cloneCurrentStep, -1);
    QVERIFY(!reread->hasUnfinishedProgram());
}

void TestProgramState::equalityIsFuzzyOnOffsetsOnly()
{
    ProgramState a = fullRecord(1);
    ProgramState b = a;
    b.wco[0] += 1e-9f;
    QVERIFY(a == b);
    // NaN compares unequal to itself with the plain operator, so the comparison has to take two
    // NaNs as the same; otherwise a record holding one would differ from its own copy.
    a.wco[3] = std::nanf("");
    b.wco[3] = std::nanf("");
    QVERIFY(a == b);
    // NaN against a number is still a difference, so the NaN case must not simply skip the axis.
    b.wco[3] = 0.0f;
    QVERIFY(a != b);
    b = a;
    // Changes one byte from 0 to 2 and keeps the length, so the content of the array has to be
    // compared and not just its size.
    b.tasklistEnableStates[1] = '\x02';
    QVERIFY(a != b);
    b = a;
    // The added entry is empty, but the list now has four entries instead of three, and that alone
    // makes the records differ.
    b.tasksSpentTime.append(QString());
    QVERIFY(a != b);
}

// The files here deviate from the default group and still have to load. In one row the ten offset
// keys are absent but gcodeProgramOffsetsUnknown gives the reason; the table of refused files has
// the same ten keys absent without a reason.
void TestProgramState::missingOrOddValuesLoad_data()
{
    QTest::addColumn<QByteArray>("file");
    // Has to be one of the names in the map that missingOrOddValuesLoad builds; another name would
    // compare an invalid QVariant with the expected value.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    const QString link = QStringLiteral("link");
    QTest::newRow("no mode reads milling") << group(link, {{"gcodeProgramMode", QString()}}) << "mode"
                                           << QVariant(QStringLiteral("milling"));
    QTest::newRow("the offsets") << group(link) << "offsetsKnown" << QVariant(true);
    QTest::newRow("a system's stored offset")
        << group(link, {{"gcodeProgramStoredOffsetG55", "-300,-200.5,-30,0"}}) << "storedG55"
        << QVariant(QStringLiteral("-300 -200.5 -30 0"));
    // The run could not follow them: the offer tells why.
    QTest::newRow("offsets not known, with why")
        << group(link, {{"gcodeProgramStoredOffsetG54", QString()}, {"gcodeProgramValueG92X", QString()},
                        {"gcodeProgramValueG92Y", QString()}, {"gcodeProgramValueG92Z", QString()},
                        {"gcodeProgramValueG92A", QString()}, {"gcodeProgramValueTlo", QString()},
                        {"gcodeProgramStartPositionX", QString()}, {"gcodeProgramStartPositionY", QString()},
                        {"gcodeProgramStartPositionZ", QString()}, {"gcodeProgramStartPositionA", QString()},
                        {"gcodeProgramOffsetsUnknown", "line 12 sets a G92 shift"}})
        << "offsetsKnown" << QVariant(false);
    // Neither key of the pair is there, which is accepted and reads as -1. One key without the
    // other is refused.
    QTest::newRow("no file identity") << group(link) << "fileSize" << QVariant(qint64(-1));
    QTest::newRow("the file identity")
        << group(link, {{"gcodeProgramFileSize", "123456789012"}, {"gcodeProgramFileModified", "1700000000000"}})
        << "fileSize" << QVariant(qint64(123456789012LL));
    // The top of the int range is itself still valid.
    QTest::newRow("the largest line") << group(link, {{"gcodeProgramLastLine", "2147483647"}}) << "lastLine"
                                      << QVariant(2147483647);
    // Two changes are needed: a record must hold the stored offset of the system it names, and the
    // default group has only that of G54.
    QTest::newRow("a system of the list")
        << group(link, {{"gcodeProgramCoordSystem", "G59.2"}, {"gcodeProgramStoredOffsetG59.2", "0,0,0,0"}})
        << "coordSystem"
                                          << QVariant(QStringLiteral("G59.2"));
    QTest::newRow("no list row reads 0") << group(link, {{"gcodeProgramTasklistIndex", QString()}})
                                         << "tasklistIndex" << QVariant(0);
    QTest::newRow("no iteration reads 0") << group(link, {{"gcodeProgramCloneCurrentStep", QString()}})
                                          << "cloneCurrentStep" << QVariant(0);
    // QSettings splits the unquoted value at the comma and drops the space after it, hence "10"
    // and "20".
    QTest::newRow("list of times") << group(link, {{"gcodeProgramTasksSpentTime", "10, 20"}})
                                           << "tasksSpentTime" << QVariant(QStringList{"10", "20"});
}

void TestProgramState::missingOrOddValuesLoad()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    // The file has to be in place before the keeper is made, as the checks below look at what that
    // keeper loaded.
    QVERIFY(m_folder->write(QStringLiteral("state.dat"), file));

    auto keeper = newKeeper();
    QVERIFY2(keeper->states().contains(QStringLiteral("link")), qPrintable(keeper->states().keys().join(',')));
    const ProgramState s = keeper->states().value(QStringLiteral("link"));
    // Built in full for each row, though a row compares one entry. Without a G55 record in the
    // file, value() gives a default vector, so the indexing below is valid in the other rows too.
    const QVariantMap fields{{"mode", s.mode},
                             {"lastLine", s.lastLine},
                             {"tasklistIndex", s.tasklistIndex},
                             {"cloneCurrentStep", s.cloneCurrentStep},
                             {"tasksSpentTime", s.tasksSpentTime},
                             {"offsetsKnown", s.offsetsKnown},
                             {"storedG55", QStringLiteral("%1 %2 %3 %4")
                                               .arg(double(s.storedOffsets.value("G55")[0]))
                                               .arg(double(s.storedOffsets.value("G55")[1]))
                                               .arg(double(s.storedOffsets.value("G55")[2]))
                                               .arg(double(s.storedOffsets.value("G55")[3]))},
                             {"coordSystem", s.coordSystem},
                             {"fileSize", s.fileSize}};
    QCOMPARE(fields.value(field), expected);
    // The other values are those of the file.
    QCOMPARE(s.wco, Vector4D(-1.5, -2.5, -3.5, 0));
    keeper->setKey(QStringLiteral("link"));
    QVERIFY(keeper->hasUnfinishedProgram());
}

void TestProgramState::untrustedFileOffersNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    // A piece of a regular expression, not plain text: it is put into a larger pattern, so
    // characters such as $ and * need a backslash, and .* may skip the words in between.
    QTest::addColumn<QString>("warning");
    // The keys of the records that must survive. A bad group costs only itself, and the rows put
    // the good one before the bad one as well as after it.
    QTest::addColumn<QStringList>("kept");
    // The field the window names for the record "bad"; empty: the window
    // says nothing (the file as a whole cannot be read, or the run would not
    // have been offered anyway).
    QTest::addColumn<QString>("told");

    const QByteArray good = group(QStringLiteral("good"));
    const auto bad = [](const QMap<QString, QString> &changes) { return group(QStringLiteral("bad"), changes); };
    QTest::newRow("empty") << QByteArray() << "is empty" << QStringList() << QString();
    QTest::newRow("blank lines") << QByteArray("\n\n") << "is empty" << QStringList() << QString();
    QByteArray cut = group(QStringLiteral("bad"));
    // Keeps the text up to and including "-3" and drops ".5" with the line ends. What remains is a
    // well-formed number, off by 0.5, so the value itself does not show the cut.
    cut.chop(cut.size() - cut.indexOf("gcodeProgramValueWcoZ=-3") - int(qstrlen("gcodeProgramValueWcoZ=-3")));
    QTest::newRow("cut short in a value") << cut << "is cut short" << QStringList() << QString();
    // The length is passed because a zero byte stands in the middle, where a plain string would
    // end.
    QTest::newRow("binary") << QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe\n", 11) << "holds no record"
                            << QStringList() << QString();
    QTest::newRow("text without keys") << QByteArray("this is not a state file\n") << "holds no record"
                                       << QStringList() << QString();
    QTest::newRow("group without an offset") << good + bad({{"gcodeProgramValueWcoZ", QString()}})
                                             << "record bad .*: gcodeProgramValueWcoZ is missing" << QStringList{"good"}
                                             << "gcodeProgramValueWcoZ";
    // The comma makes QSettings read two items, "-2" and "5mm". The warning must still show the
    // value as it stands in the file.
    QTest::newRow("offset that is no number") << bad({{"gcodeProgramValueWcoY", "-2,5mm"}}) + good
                                              << "record bad .* gcodeProgramValueWcoY is \"-2,5mm\": not a number"
                                              << QStringList{"good"} << "gcodeProgramValueWcoY";
    QTest::newRow("offset that is NaN") << bad({{"gcodeProgramValueWcoX", "nan"}}) + good
                                        << "record bad .* gcodeProgramValueWcoX is \"nan\": not a finite number"
                                        << QStringList{"good"} << "gcodeProgramValueWcoX";
    // Finite as a double, infinite as the float it is kept in: written into
    // a line it would be no number (once "X0").
    QTest::newRow("offset beyond a float") << bad({{"gcodeProgramValueWcoX", "1e39"}})
                                           << "gcodeProgramValueWcoX is \"1e39\": not a finite number within"
                                           << QStringList() << "gcodeProgramValueWcoX";
    // The line a resume would start from: no guess, no wrap.
    QTest::newRow("line that is no number") << bad({{"gcodeProgramLastLine", "abc"}})
                                            << "record bad .* gcodeProgramLastLine is \"abc\": not a whole number"
                                            << QStringList() << "gcodeProgramLastLine";
    // Cut down to 32 bits this would be 1215752191, which lies inside the range, so the check has
    // to come before the value is narrowed to an int.
    QTest::newRow("line beyond its range") << bad({{"gcodeProgramLastLine", "99999999999"}})
                                           << "gcodeProgramLastLine is \"99999999999\": outside -1 to 2147483647"
                                           << QStringList() << "gcodeProgramLastLine";
    QTest::newRow("shift that is no number") << bad({{"gcodeProgramValueG92X", "x"}})
                                             << "record bad .* gcodeProgramValueG92X is \"x\": not a number"
                                             << QStringList() << "gcodeProgramValueG92X";
    QTest::newRow("shift that is infinite") << bad({{"gcodeProgramValueG92Y", "inf"}})
                                            << "record bad .* gcodeProgramValueG92Y is \"inf\": not a finite number"
                                            << QStringList() << "gcodeProgramValueG92Y";
    // Finite, and far beyond any machine: once "G10 L2 P1 X1000000015047466219876688855040".
    QTest::newRow("stored offset of 1e30") << bad({{"gcodeProgramStoredOffsetG54", "1e30,0,0,0"}})
                                           << "gcodeProgramStoredOffsetG54 is \"1e30,0,0,0\": not a finite number "
                                              "within -99999.999 to 99999.999"
                                           << QStringList() << "gcodeProgramStoredOffsetG54";
    // Once "G43.1 Z100000002004087734272".
    QTest::newRow("tool length of 1e20") << bad({{"gcodeProgramValueTlo", "1e20"}})
                                         << "gcodeProgramValueTlo is \"1e20\": not a finite number within"
                                         << QStringList() << "gcodeProgramValueTlo";
    QTest::newRow("start position of text") << bad({{"gcodeProgramStartPositionZ", "5 mm"}})
                                            << "gcodeProgramStartPositionZ is \"5 mm\": not a number"
                                            << QStringList() << "gcodeProgramStartPositionZ";
    QTest::newRow("stored offset of three numbers") << bad({{"gcodeProgramStoredOffsetG54", "-1,-2,-3"}})
                                                    << "gcodeProgramStoredOffsetG54 is \"-1,-2,-3\": not four numbers"
                                                    << QStringList() << "gcodeProgramStoredOffsetG54";
    // The system is part of the key name, so the name is checked as well. The valid G54 offset is
    // still there, and the one extra key is enough to refuse the record.
    QTest::newRow("stored offset of no system") << bad({{"gcodeProgramStoredOffsetG60", "0,0,0,0"}})
                                                << "gcodeProgramStoredOffsetG60 is \"0,0,0,0\": names none of"
                                                << QStringList() << "gcodeProgramStoredOffsetG60";
    // The offset keys belong together: with the stored offset and the G92 values present, a
    // missing tool length is not taken as 0.
    QTest::newRow("shift without the tool length offset") << bad({{"gcodeProgramValueTlo", QString()}})
                                                          << "gcodeProgramValueTlo is missing" << QStringList()
                                                          << "gcodeProgramValueTlo";
    // An older record: the offsets of a status report, which cannot tell
    // what the board lost.
    QTest::newRow("record of an older version")
        << bad({{"gcodeProgramStoredOffsetG54", QString()}, {"gcodeProgramValueG92X", QString()},
                {"gcodeProgramValueG92Y", QString()}, {"gcodeProgramValueG92Z", QString()},
                {"gcodeProgramValueG92A", QString()}, {"gcodeProgramValueTlo", QString()},
                {"gcodeProgramStartPositionX", QString()}, {"gcodeProgramStartPositionY", QString()},
                {"gcodeProgramStartPositionZ", QString()}, {"gcodeProgramStartPositionA", QString()}})
        << "gcodeProgramStoredOffsetG54 is missing: the record does not tell" << QStringList()
        << "gcodeProgramStoredOffsetG54";
    // Which stored offset is required follows from the record's own system: with G55 named, the
    // G54 offset in the file does not help.
    QTest::newRow("the system's stored offset missing") << bad({{"gcodeProgramCoordSystem", "G55"}})
                                                        << "gcodeProgramStoredOffsetG55 is missing" << QStringList()
                                                        << "gcodeProgramStoredOffsetG55";
    QTest::newRow("tool that is no number") << bad({{"gcodeProgramToolNumber", "T3"}})
                                            << "record bad .* gcodeProgramToolNumber is \"T3\": not a whole number"
                                            << QStringList() << "gcodeProgramToolNumber";
    // Once read as 1215752191 and sent as "T1215752191".
    QTest::newRow("tool beyond its range") << bad({{"gcodeProgramToolNumber", "99999999999"}})
                                           << "gcodeProgramToolNumber is \"99999999999\": outside" << QStringList()
                                           << "gcodeProgramToolNumber";
    // Once "T2147483647", "T300", "T-1".
    QTest::newRow("tool of the largest int") << bad({{"gcodeProgramToolNumber", "2147483647"}})
                                             << "gcodeProgramToolNumber is \"2147483647\": outside -1 to 255"
                                             << QStringList() << "gcodeProgramToolNumber";
    QTest::newRow("tool 300") << bad({{"gcodeProgramToolNumber", "300"}})
                              << "gcodeProgramToolNumber is \"300\": outside -1 to 255" << QStringList()
                              << "gcodeProgramToolNumber";
    // The same -1 that the general range allows. This record is inProgress, so a tool is needed
    // and the lower limit rises to 0, as the warning shows.
    QTest::newRow("no tool for a run to resume") << bad({{"gcodeProgramToolNumber", "-1"}})
                                                 << "gcodeProgramToolNumber is \"-1\": outside 0 to 255"
                                                 << QStringList() << "gcodeProgramToolNumber";
    // Once stepped back by one: a signed overflow.
    QTest::newRow("repeat counter of the smallest int") << bad({{"gcodeProgramCloneCurrentStep", "-2147483648"}})
                                                        << "gcodeProgramCloneCurrentStep is \"-2147483648\": outside -1 to"
                                                        << QStringList() << "gcodeProgramCloneCurrentStep";
    // Sent to the board after "$H" as they stood.
    QTest::newRow("system that restores the board's defaults")
        << bad({{"gcodeProgramCoordSystem", "$RST=*"}}) << "gcodeProgramCoordSystem is \"\\$RST=\\*\": none of G54"
        << QStringList() << "gcodeProgramCoordSystem";
    QTest::newRow("system that moves to a stored position")
        << bad({{"gcodeProgramCoordSystem", "G28"}}) << "gcodeProgramCoordSystem is \"G28\": none of"
        << QStringList() << "gcodeProgramCoordSystem";
    // Begins with a valid name, so the whole text has to match a system and not just its start.
    QTest::newRow("system torn with the next key")
        << bad({{"gcodeProgramCoordSystem", "G55ueWcoY=-20.25"}}) << "gcodeProgramCoordSystem is \"G55ueWcoY=-20.25\""
        << QStringList() << "gcodeProgramCoordSystem";
    // The key is present with an empty value here.
    QTest::newRow("unfinished run without its system")
        << bad({{"gcodeProgramCoordSystem", ""}}) << "gcodeProgramCoordSystem is \"\": the run's work coordinate system"
        << QStringList() << "gcodeProgramCoordSystem";
    QTest::newRow("mode of no tool") << bad({{"gcodeProgramMode", "drill"}}) << "gcodeProgramMode is \"drill\": none of"
                                     << QStringList() << "gcodeProgramMode";
    QTest::newRow("status of no run") << bad({{"gcodeProgramStatus", "running"}})
                                      << "gcodeProgramStatus is \"running\": none of" << QStringList()
                                      << "gcodeProgramStatus";
    // Dropped at the next write, the question whether the file changed
    // would no longer be asked.
    QTest::newRow("file size that is no number")
        << bad({{"gcodeProgramFileSize", "big"}, {"gcodeProgramFileModified", "1700000000000"}})
        << "gcodeProgramFileSize is \"big\": not a whole number" << QStringList() << "gcodeProgramFileSize";
    QTest::newRow("file time without its size") << bad({{"gcodeProgramFileModified", "1700000000000"}})
                                                << "gcodeProgramFileSize is missing while gcodeProgramFileModified is there"
                                                << QStringList() << "gcodeProgramFileSize";
    QTest::newRow("time spent that is negative") << bad({{"gcodeProgramTimeSpent", "-5"}})
                                                 << "gcodeProgramTimeSpent is \"-5\": outside 0" << QStringList()
                                                 << "gcodeProgramTimeSpent";
    // Converted by QVariant, "yes" would be true, like other text that is not empty, "0" or
    // "false"; so the text is checked before it is converted.
    QTest::newRow("flag that is no flag") << bad({{"gcodeProgramStandaloneRun", "yes"}})
                                          << "gcodeProgramStandaloneRun is \"yes\": neither true nor false"
                                          << QStringList() << "gcodeProgramStandaloneRun";
    QTest::newRow("group without a status") << bad({{"gcodeProgramStatus", QString()}})
                                            << "record bad .*: gcodeProgramStatus is missing" << QStringList()
                                            << "gcodeProgramStatus";
    // A completed run is never offered: nothing to tell in the window.
    QTest::newRow("completed run with a bad field")
        << bad({{"gcodeProgramStatus", "completed"}, {"gcodeProgramValueWcoX", "1e39"}})
        << "gcodeProgramValueWcoX is \"1e39\"" << QStringList() << QString();
}

void TestProgramState::untrustedFileOffersNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, warning);
    QFETCH(QStringList, kept);
    QFETCH(QString, told);
    QVERIFY(m_folder->write(QStringLiteral("state.dat"), file));

    // Set up before the keeper is made, because the warning comes while the file is loaded. It is
    // a check too: Qt Test fails the test when an announced message does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[restore_prog\\] .*%1.*; no interrupted "
                                                                         "program is offered from it")
                                                              .arg(warning)));
    auto keeper = newKeeper();
    QCOMPARE(keeper->states().keys(), kept);
    keeper->setKey(QStringLiteral("bad"));
    QVERIFY(!keeper->hasUnfinishedProgram());
    // The blank after the field name in the pattern makes the whole name match, not just the
    // beginning of a longer one. For an empty field no message is announced and no window is
    // expected.
    if (!told.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be used: %1 ").arg(told)));
    keeper->checkOnStartup();
    // No offer; the field named in the window, once.
    QCOMPARE(m_ui.dialogs.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QCOMPARE(m_ui.dialogs.first().type, int(ADialog::Warning));
        QVERIFY2(m_ui.dialogs.first().text.contains(told), qPrintable(m_ui.dialogs.first().text));
        QVERIFY(m_ui.dialogs.first().text.contains(QLatin1String("It is not continued")));
    }
    // Asking again must not open the window a second time, so the count stays as it was.
    keeper->checkOnStartup();
    QCOMPARE(m_ui.dialogs.size(), told.isEmpty() ? 0 : 1);

    // The next save replaces the file; what was there stays aside.
    keeper->setKey(QStringLiteral("new"));
    keeper->currentState().file = QStringLiteral("/jobs/new.nc");
    QVERIFY(keeper->saveState());
    auto reread = newKeeper();
    QVERIFY(reread->states().contains(QStringLiteral("new")));
    // The backup must equal the refused file byte for byte, including a good group that was in it.
    // The two rows with an empty or blank file hold nothing to keep and are left out.
    if (!file.trimmed().isEmpty())
        QCOMPARE(m_folder->read(QStringLiteral("state.dat.bak")), file);
}

void TestProgramState::unchangedRecordsLeaveTheFileAlone()
{
    auto keeper = newKeeper();
    keeper->setKey(kSerial);
    keeper->currentState() = fullRecord(1);
    QVERIFY(keeper->saveState());
    // With the file taken away by hand, its absence after the next save proves that nothing was
    // written.
    QVERIFY(QFile::remove(m_folder->statePath()));
    // Nothing changed since the write: nothing is written.
    keeper->currentState().wco[0] += 1e-9f;
    // A true result therefore does not mean that a write took place: it also stands for having
    // nothing new to write.
    QVERIFY(keeper->saveState());
    QVERIFY(!QFile::exists(m_folder->statePath()));
    // One step, from 1201 to 1202, makes the record differ from what was last written, and the
    // file is created again.
    keeper->currentState().lastLine += 1;
    QVERIFY(keeper->saveState());
    QVERIFY(QFile::exists(m_folder->statePath()));
}

void TestProgramState::forgettingRewritesTheOtherConnection()
{
    {
        auto keeper = newKeeper();
        keeper->setKey(kSerial);
        keeper->currentState() = fullRecord(1);
        keeper->setKey(kTcp);
        keeper->currentState() = fullRecord(2);
        QVERIFY(keeper->saveState());
        // Acts on the key set last, which is kTcp. No saveState follows, yet the next keeper finds
        // only the record of kSerial.
        keeper->forget();
    }
    {
        auto reread = newKeeper();
        QCOMPARE(reread->states().keys(), QStringList{kSerial});
        reread->setKey(kSerial);
        reread->forget();
    }
    // No record is no file, which is no warning at the next start.
    QVERIFY(!QFile::exists(m_folder->statePath()));
    auto last = newKeeper();
    QVERIFY(last->states().isEmpty());
}

void TestProgramState::failedWriteKeepsThePreviousFile()
{
    auto keeper = newKeeper();
    keeper->setKey(kSerial);
    keeper->currentState() = fullRecord(1);
    QVERIFY(keeper->saveState());
    const QByteArray before = m_folder->read(QStringLiteral("state.dat"));

    // The temporary file cannot be made: a folder is in its place.
    const QString blocker = m_folder->statePath() + QStringLiteral(".tmp");
    // The inner folder keeps the blocker from being empty, so a plain remove of the temporary path
    // cannot clear it away.
    QVERIFY(QDir().mkpath(blocker + QStringLiteral("/inside")));
    // Without a change the save would have nothing to write and would return true without touching
    // the blocked path.
    keeper->currentState().lastLine = 5000;
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("\\[restore_prog\\] The interrupted-program state was not "
                                                           "saved to .*state\\.dat: .*; it is saved again")));
    QVERIFY(!keeper->saveState());
    // The earlier file must come through byte for byte, so a failed save costs the newest change
    // and not the record already stored.
    QCOMPARE(m_folder->read(QStringLiteral("state.dat")), before);

    // Not taken as written: once the folder is gone the same state is written.
    QVERIFY(QDir(blocker).removeRecursively());
    QVERIFY(keeper->saveState());
    auto reread = newKeeper();
    QCOMPARE(reread->states().value(kSerial).lastLine, 5000);
}

QCNC_TEST(TestProgramState)
#include "TestProgramState.moc"
