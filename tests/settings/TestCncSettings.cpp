/*
 * Checks how the per-board settings survive the trip through "cnc_cfg.ini". A CncSettings object
 * reads the file when built; cncKey selects a board, currentConfig gives a reference to its record
 * for editing, and the records are written by save and once more by the destructor. That is why
 * many tests edit in an inner block and look at the file after it closes. Damaged input must give
 * defaults, a SettingsDamage report and a copy of the old file ending in ".bak". Those reports
 * collect globally until takeReports empties them, so tests that count reports empty the list
 * first.
 */
#include "settings/CncSettings.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A record for the round trip. A field left at its default would compare equal even if it were
// never written or read, so a field added here needs a value that differs from its default.
CncSettings::CncConfig changedRecord()
{
    CncSettings::CncConfig config;
    CncSettings::AtcSettings &atc = config.atcSettings;
    atc.atcEnable = true;
    atc.atcType = 1;
    atc.atcRotaryAxis = QStringLiteral("C");
    atc.atcToolUnloadOffsetX = 1.5;
    atc.atcToolUnloadOffsetY = -2.25;
    atc.atcToolUnloadOffsetZ = 30.125;
    atc.atcFastRateXY = 1500;
    atc.atcSlowRateXY = 900;
    atc.atcFastRateZ = 2200;
    atc.atcSlowRateZ = 450;
    atc.atcRotaryRate = 7200;
    atc.atcReleaseToolCommands = QStringLiteral("M10;G4P0.5");
    atc.atcGrabToolCommands = QStringLiteral("M11;G4P0.5");
    atc.atcMacroName = QStringLiteral("M66");
    // Random on each call, so two calls give unequal records. A test has to keep one record and
    // compare with that.
    atc.atcMacroId = QUuid::createUuid();
    CncSettings::AtcToolMeasure &measure = config.atcToolMeasure;
    measure.atcToolMeasureEnable = true;
    measure.atcToolMeasureXPos = -10.5;
    measure.atcToolMeasureYPos = 20.75;
    measure.atcToolMeasureZPos = -3;
    measure.atcToolMeasureProbeXYSpeed = 2500;
    measure.atcToolMeasureProbeZSpeed = 800;
    measure.atcToolMeasureAxis = 0;
    measure.atcToolMeasureProbeSearchRate = 120;
    measure.atcToolMeasureProbePulloff = 2;
    measure.atcToolMeasureProbeLocateRate = 5;
    measure.atcToolMeasureMacroName = QStringLiteral("M422");
    measure.atcToolMeasureMacroId = QUuid::createUuid();
    CncSettings::ToolEntry first;
    first.length = 42.125;
    first.radius = 3;
    // 0.1 has no exact float, so this value shows whether the way from float to text and back
    // keeps it.
    first.position = Vector4D(0.1f, -20.5f, 3.25f, 90.0f);
    // A semicolon starts a comment in an INI file and quotes delimit a value, so the text comes
    // back whole only if both are escaped. The umlaut does the same for non-ASCII letters.
    first.description = QStringLiteral("Fräse 6 mm; \"flat\"");
    CncSettings::ToolEntry second;
    // The other fields stay at their defaults, so a mostly unset tool is covered too.
    second.length = 0.001;
    config.toolsTable.tools = {first, second};
    // Has to match the length of the list: a larger number is cut down to the list on saving, and
    // the record read back would then differ.
    config.toolsTable.toolTableSize = 2;
    return config;
}

} // namespace

// "cnc_cfg.ini": one group per board, read whole at start, rewritten whole on save.
class TestCncSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyFieldRoundTrips();
    void missingFileGivesDefaultsAndNoBoardWritesNothing();
    void rotaryAxis_data();
    void rotaryAxis();
    void nullMacroIdsLeaveNoKey();
    void damagedValues_data();
    void damagedValues();
    void handWrittenGroupIsWrittenBackInFull();
    void boardKeyWithSeparatorsIsOneGroup_data();
    void boardKeyWithSeparatorsIsOneGroup();
    void sizeBeyondTheListWritesWhatThereIs();
    void malformedFileIsKeptBeforeTheRewrite();
    void layoutFaultsAreTold_data();
    void layoutFaultsAreTold();
    void unwritableFileIsReported();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("cnc_cfg.ini")); }
    // Held by pointer so that init can replace it: each test, and each data row, gets an empty
    // folder.
    std::unique_ptr<testsupport::TempDir> m_dir;
};

// Qt Test calls this before each test function and each of its data rows, and cleanup after each,
// also when the test failed. No file written by one row can reach the next.
void TestCncSettings::init()
{
    m_dir = std::make_unique<testsupport::TempDir>();
}

void TestCncSettings::cleanup()
{
    m_dir.reset();
}

void TestCncSettings::everyFieldRoundTrips()
{
    const CncSettings::CncConfig changed = changedRecord();
    {
        CncSettings settings(path());
        settings.cncKey(QStringLiteral("PAX-16x16"), QStringLiteral("00A1"));
        // Assigns through the reference, so it replaces the stored record of the selected board.
        settings.currentConfig() = changed;
        settings.cncKey(QStringLiteral("NOT_INITIALIZED"), QStringLiteral("Not set"));
        // Selecting a second board must not show or overwrite the first one's values. It starts
        // with a default record, which is written as a group of its own.
        QCOMPARE(settings.currentConfig(), CncSettings::CncConfig());
        QVERIFY(settings.save());
    }
    QSettings file(path(), QSettings::IniFormat);
    // A group is named by the two parts of the key joined with an underscore, here "PAX-16x16" and
    // "00A1".
    QCOMPARE(file.childGroups(), QStringList({"NOT_INITIALIZED_Not set", "PAX-16x16_00A1"}));
    // The braced form of a uuid; a position as the double of its float.
    QCOMPARE(file.value(QStringLiteral("PAX-16x16_00A1/AtcSettings/atcMacroId")).toString(),
             changed.atcSettings.atcMacroId.toString());
    // Compared with double(0.1f), about 0.1000000015, and not with 0.1: the difference is far
    // larger than QCOMPARE tolerates for doubles.
    QCOMPARE(file.value(QStringLiteral("PAX-16x16_00A1/ToolsTable/tool1PositionX")).toDouble(), double(0.1f));

    CncSettings reread(path());
    QCOMPARE(reread.records().keys(), QStringList({"NOT_INITIALIZED_Not set", "PAX-16x16_00A1"}));
    reread.cncKey(QStringLiteral("PAX-16x16"), QStringLiteral("00A1"));
    QCOMPARE(reread.currentConfig(), changed);
    QCOMPARE(reread.currentConfig().toolsTable.tools.at(0).position[0], 0.1f);
}

// cncKey is never called here, so no board is selected. currentConfig must still return something
// usable, and the second call must give the same record, or the flag just set would be lost.
void TestCncSettings::missingFileGivesDefaultsAndNoBoardWritesNothing()
{
    {
        CncSettings settings(path());
        QVERIFY(settings.records().isEmpty());
        // Before any board: the record of no board, never written.
        settings.currentConfig().atcSettings.atcEnable = true;
        QVERIFY(settings.currentConfig().atcSettings.atcEnable);
    }
    // Opened after the block so that the destructor has had its chance to write. A file without
    // groups and keys and no file at all look alike here, and both are fine.
    QSettings file(path(), QSettings::IniFormat);
    QVERIFY(file.childGroups().isEmpty());
    QVERIFY(file.allKeys().isEmpty());
}

// The file takes an axis letter in capitals or the word "EMPTY", which reads back as the default
// "A". So "a" does not return as "A" by being capitalised: it is saved as "EMPTY" like "Q" and the
// empty text.
void TestCncSettings::rotaryAxis_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("axis key") << "B" << "B" << "B";
    QTest::newRow("lower case") << "a" << "EMPTY" << "A";
    QTest::newRow("no axis") << "Q" << "EMPTY" << "A";
    QTest::newRow("empty") << "" << "EMPTY" << "A";
}

void TestCncSettings::rotaryAxis()
{
    QFETCH(QString, axis);
    QFETCH(QString, written);
    QFETCH(QString, readBack);
    {
        CncSettings settings(path());
        settings.cncKey(QStringLiteral("M"), QStringLiteral("1"));
        // The record takes any text. The axis is judged when the file is written, which happens as
        // the block ends.
        settings.currentConfig().atcSettings.atcRotaryAxis = axis;
    }
    QCOMPARE(QSettings(path(), QSettings::IniFormat).value(QStringLiteral("M_1/AtcSettings/atcRotaryAxis")).toString(),
             written);
    CncSettings reread(path());
    reread.cncKey(QStringLiteral("M"), QStringLiteral("1"));
    QCOMPARE(reread.currentConfig().atcSettings.atcRotaryAxis, readBack);
}

void TestCncSettings::nullMacroIdsLeaveNoKey()
{
    {
        CncSettings settings(path());
        settings.cncKey(QStringLiteral("M"), QStringLiteral("1"));
        // Changes nothing, but leaves the board with a default record for the destructor to write.
        settings.currentConfig();
    }
    QSettings file(path(), QSettings::IniFormat);
    // Shows that the group was written, so the two missing ids below are left out on purpose and
    // do not just follow from an empty file.
    QVERIFY(file.contains(QStringLiteral("M_1/AtcSettings/atcMacroName")));
    QVERIFY(!file.contains(QStringLiteral("M_1/AtcSettings/atcMacroId")));
    QVERIFY(!file.contains(QStringLiteral("M_1/AtcToolMeasure/atcToolMeasureMacroId")));
}

using Field = std::function<QVariant(const CncSettings::CncConfig &)>;
// Lets the data table store a function as a column type. The macro has to stand outside any
// namespace, which is why Field is declared here and not among the helpers at the top.
Q_DECLARE_METATYPE(Field)

void TestCncSettings::damagedValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("warning");
    // What the operator is told of the file (empty: nothing).
    QTest::addColumn<QString>("reported");

    // Each row picks the part of the record it compares with one of these functions, so a single
    // test body serves values of different types.
    const Field fastRate = [](const CncSettings::CncConfig &c) { return QVariant(c.atcSettings.atcFastRateXY); };
    const Field enable = [](const CncSettings::CncConfig &c) { return QVariant(c.atcSettings.atcEnable); };
    // The stated size and the length of the list are compared together, because they can differ,
    // as the row with a negative size shows.
    const Field toolCount = [](const CncSettings::CncConfig &c) {
        return QVariant(QList<QVariant>{c.toolsTable.toolTableSize, c.toolsTable.tools.size()});
    };
    // Index 1 is the tool the file calls tool2. value() gives a default entry when the list is
    // shorter, and binding it to a const reference keeps that temporary alive for the next line.
    const Field secondTool = [](const CncSettings::CncConfig &c) {
        const CncSettings::ToolEntry &tool = c.toolsTable.tools.value(1);
        return QVariant(QList<QVariant>{tool.length, tool.radius, tool.position[0], tool.description});
    };
    const Field macroId = [](const CncSettings::CncConfig &c) { return QVariant(c.atcSettings.atcMacroId.isNull()); };
    const Field measureAxis = [](const CncSettings::CncConfig &c) { return QVariant(c.atcToolMeasure.atcToolMeasureAxis); };
    const Field pulloff = [](const CncSettings::CncConfig &c) {
        return QVariant(c.atcToolMeasure.atcToolMeasureProbePulloff);
    };
    const Field rotaryAxis = [](const CncSettings::CncConfig &c) { return QVariant(c.atcSettings.atcRotaryAxis); };
    const Field atcType = [](const CncSettings::CncConfig &c) { return QVariant(c.atcSettings.atcType); };
    const Field spindleTool = [](const CncSettings::CncConfig &c) {
        return QVariant(QList<QVariant>{c.spindleTool.known, c.spindleTool.tool});
    };

    // A value that is no number keeps the default rather than becoming 0.
    QTest::newRow("rate no number") << QByteArray("[M_1]\nAtcSettings\\atcFastRateXY=fast\n") << fastRate
                                    << QVariant(1200.0) << "M_1/AtcSettings/atcFastRateXY"
                                    << "M_1/AtcSettings/atcFastRateXY (\"fast\")";
    // A key with nothing after the equals sign is damage and is reported, whereas a key that is
    // absent takes its default quietly.
    QTest::newRow("rate empty") << QByteArray("[M_1]\nAtcSettings\\atcFastRateXY=\n") << fastRate << QVariant(1200.0)
                                << "M_1/AtcSettings/atcFastRateXY" << "M_1/AtcSettings/atcFastRateXY (\"\")";
    // Qt reads "nan" as a number, so it is the range check that has to catch it. Comparisons with
    // NaN are false, so a check asking whether the value is below the minimum or above the maximum
    // would let it pass.
    QTest::newRow("rate NaN") << QByteArray("[M_1]\nAtcSettings\\atcFastRateXY=nan\n") << fastRate << QVariant(1200.0)
                              << "outside its range" << "M_1/AtcSettings/atcFastRateXY (\"nan\", allowed: 0.001 to 100000)";
    // A finite number that parses without error and fits a double, so nothing but the upper bound
    // of 100000 stops it.
    QTest::newRow("rate 1e308") << QByteArray("[M_1]\nAtcSettings\\atcFastRateXY=1e308\n") << fastRate
                                << QVariant(1200.0) << "outside its range"
                                << "M_1/AtcSettings/atcFastRateXY (\"1e308\", allowed: 0.001 to 100000)";
    // QVariant turns a text into true unless it is empty, "0" or "false". A plain toBool would
    // thus read "maybe" as true and switch the changer on.
    QTest::newRow("flag no flag") << QByteArray("[M_1]\nAtcSettings\\atcEnable=maybe\n") << enable << QVariant(false)
                                  << "M_1/AtcSettings/atcEnable" << "M_1/AtcSettings/atcEnable (\"maybe\")";
    QTest::newRow("measuring axis beyond Z") << QByteArray("[M_1]\nAtcToolMeasure\\atcToolMeasureAxis=7\n")
                                             << measureAxis << QVariant(2) << "outside its range"
                                             << "M_1/AtcToolMeasure/atcToolMeasureAxis (\"7\", allowed: 0 to 2)";
    // Zero is a proper number, but the allowed range starts at 0.001, so the default of 1 is used.
    QTest::newRow("pull-off 0") << QByteArray("[M_1]\nAtcToolMeasure\\atcToolMeasureProbePulloff=0\n") << pulloff
                                << QVariant(1.0) << "outside its range"
                                << "M_1/AtcToolMeasure/atcToolMeasureProbePulloff (\"0\", allowed: 0.001 to 99.999)";
    // One key named after the highest tool lifted the size check, and a loop
    // of two billion tools never let the window show.
    QTest::newRow("size of two billion, one key")
        << QByteArray("[M_1]\nToolsTable\\toolTableSize=2147483647\nToolsTable\\tool2147483647Length=1\n")
        << toolCount << QVariant(QList<QVariant>{0, 0}) << "outside its range"
        << "M_1/ToolsTable/toolTableSize (\"2147483647\", allowed: at most 1000)";
    // One above the bound. The size falls back to 0 and is not cut to 1000, so tool1 is not read
    // although its key is there.
    QTest::newRow("size beyond the bound")
        << QByteArray("[M_1]\nToolsTable\\toolTableSize=1001\nToolsTable\\tool1Length=5\n") << toolCount
        << QVariant(QList<QVariant>{0, 0}) << "outside its range"
        << "M_1/ToolsTable/toolTableSize (\"1001\", allowed: at most 1000)";
    // A size of 1000 is still allowed, so this is no damage, just a warning in the log. The list
    // ends at the highest tool found within the stated size, here tool2, and tool5000 lies beyond
    // it. The key spelling "Raduis" is the one the file uses.
    QTest::newRow("size beyond the entries")
        << QByteArray("[M_1]\nToolsTable\\toolTableSize=1000\nToolsTable\\tool1Length=5\n"
                      "ToolsTable\\tool2Raduis=1\nToolsTable\\tool5000Raduis=1\n")
        << toolCount << QVariant(QList<QVariant>{2, 2}) << "1000 tools but holds 2" << "";
    // Tool 2 has no keys but tool 3 does, so the size of 3 stands. The gap is filled with a
    // default entry, which keeps tool 3 at its own number, and nothing is logged or reported.
    QTest::newRow("size with a gap") << QByteArray("[M_1]\nToolsTable\\toolTableSize=3\nToolsTable\\tool1Length=5\n"
                                                   "ToolsTable\\tool3Length=7\n")
                                     << secondTool << QVariant(QList<QVariant>{0.0, 0.0, 0.0f, QString()}) << "" << "";
    // 1e308 fits a double but is far beyond the float that holds a position, whose largest value
    // is about 3.4e38. The coordinate alone falls back to 0, and the tool keeps its length of 3.
    QTest::newRow("tool position beyond a float")
        << QByteArray("[M_1]\nToolsTable\\toolTableSize=2\nToolsTable\\tool1Length=5\n"
                      "ToolsTable\\tool2Length=3\nToolsTable\\tool2PositionX=1e308\n")
        << secondTool << QVariant(QList<QVariant>{3.0, 0.0, 0.0f, QString()}) << "outside its range"
        << "M_1/ToolsTable/tool2PositionX (\"1e308\", allowed: -100000 to 100000)";
    // Kept as it stands and saved again as -2, since the second reading expects the same pair. It
    // simply yields no tools, without a warning.
    QTest::newRow("negative size") << QByteArray("[M_1]\nToolsTable\\toolTableSize=-2\nToolsTable\\tool1Length=5\n")
                                   << toolCount << QVariant(QList<QVariant>{-2, 0}) << "" << "";
    // Without a readable size the default of 0 applies, and the tool1 key is then not looked at.
    QTest::newRow("size no number") << QByteArray("[M_1]\nToolsTable\\toolTableSize=many\nToolsTable\\tool1Length=5\n")
                                    << toolCount << QVariant(QList<QVariant>{0, 0}) << "toolTableSize"
                                    << "M_1/ToolsTable/toolTableSize (\"many\")";
    // A changer on B must not turn A without a word, nor a macro be lost.
    QTest::newRow("macro id no uuid") << QByteArray("[M_1]\nAtcSettings\\atcMacroId={not-a-uuid}\n") << macroId
                                      << QVariant(true) << "which is no macro id"
                                      << "M_1/AtcSettings/atcMacroId (\"{not-a-uuid}\")";
    QTest::newRow("rotary axis that names none") << QByteArray("[M_1]\nAtcSettings\\atcRotaryAxis=Q\n") << rotaryAxis
                                                 << QVariant("A") << "which names no axis"
                                                 << "M_1/AtcSettings/atcRotaryAxis (\"Q\", allowed: X, Y, Z, A, B or C)";
    // What a save writes for a changer without a rotary axis.
    QTest::newRow("rotary axis as saved without one") << QByteArray("[M_1]\nAtcSettings\\atcRotaryAxis=EMPTY\n")
                                                      << rotaryAxis << QVariant("A") << "" << "";
    // Beyond 32 bits a number wrapped into a valid one: 1 and 2 here.
    QTest::newRow("changer kind of 64 bits") << QByteArray("[M_1]\nAtcSettings\\atcType=4294967297\n") << atcType
                                             << QVariant(0) << "outside its range"
                                             << "M_1/AtcSettings/atcType (\"4294967297\", allowed: 0 to 1)";
    // 4294967298 is 2 to the power of 32 plus 2. Each value is judged on its own, so toolKnown
    // stays true while the tool falls back to 0.
    QTest::newRow("spindle tool of 64 bits") << QByteArray("[M_1]\nSpindle\\toolKnown=true\nSpindle\\tool=4294967298\n")
                                             << spindleTool << QVariant(QList<QVariant>{true, 0}) << "outside its range"
                                             << "M_1/Spindle/tool (\"4294967298\", allowed: -2147483648 to 2147483647)";
}

void TestCncSettings::damagedValues()
{
    QFETCH(QByteArray, content);
    QFETCH(Field, field);
    QFETCH(QVariant, expected);
    QFETCH(QString, warning);
    QFETCH(QString, reported);
    QVERIFY(m_dir->write(QStringLiteral("cnc_cfg.ini"), content));
    // Qt Test fails the test if an announced message does not come, so this checks the warning and
    // does not just silence it. It has to precede the constructor, which reads the file. The text
    // is escaped because braces and brackets mean something in a pattern.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("\\[cnc_cfg\\].*") + QRegularExpression::escape(warning)));
    // Throws away reports left by earlier tests, so that the count below belongs to this file
    // alone.
    SettingsDamage::takeReports();
    {
        CncSettings settings(path());
        settings.cncKey(QStringLiteral("M"), QStringLiteral("1"));
        QCOMPARE(field(settings.currentConfig()), expected);
    }
    // The operator is told which file and which value, and the file as it
    // was is kept beside it before the rewrite.
    const QList<SettingsDamage> reports = SettingsDamage::takeReports();
    if (reported.isEmpty()) {
        QVERIFY(reports.isEmpty());
    } else {
        // One report per file, with the values it reset listed inside.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().file, path());
        // reset is a list of strings, so contains asks for an entry equal to the expected text,
        // not for a part of one.
        QVERIFY2(reports.first().reset.contains(reported), qPrintable(reports.first().reset.join(QStringLiteral("; "))));
        QCOMPARE(m_dir->read(QStringLiteral("cnc_cfg.ini.bak")), content);
    }
    // What was read is what the next run reads: the rewrite lost nothing else.
    CncSettings reread(path());
    // No message is announced for this second reading, and the report list must stay empty: the
    // rewritten file has to be free of the damage found in the first.
    reread.cncKey(QStringLiteral("M"), QStringLiteral("1"));
    QCOMPARE(field(reread.currentConfig()), expected);
    QVERIFY(SettingsDamage::takeReports().isEmpty());
}

void TestCncSettings::handWrittenGroupIsWrittenBackInFull()
{
    QVERIFY(m_dir->write(QStringLiteral("cnc_cfg.ini"),
                         "[by hand]\nAtcSettings\\atcType=1\nAtcSettings\\unknownKey=5\nComment=x\n"));
    {
        // No board is selected here. The records read from the file are nevertheless written back
        // when the object goes.
        CncSettings settings(path());
        // The name has no underscore and so does not look like a board key, yet the group is still
        // taken as a record.
        QCOMPARE(settings.records().keys(), QStringList{"by hand"});
        QCOMPARE(settings.records().value(QStringLiteral("by hand")).atcSettings.atcType, 1);
    }
    QSettings file(path(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("by hand"));
    // The file is written from the records and not patched, so a key that no field stands for
    // disappears.
    QVERIFY(!file.contains(QStringLiteral("AtcSettings/unknownKey")));
    QVERIFY(!file.contains(QStringLiteral("Comment")));
    QCOMPARE(file.value(QStringLiteral("AtcSettings/atcType")).toInt(), 1);
    // The hand-written group never had this key or the two below. They now appear with their
    // default values.
    QCOMPARE(file.value(QStringLiteral("AtcSettings/atcFastRateXY")).toDouble(), 1200.0);
    QCOMPARE(file.value(QStringLiteral("AtcToolMeasure/atcToolMeasureMacroName")).toString(), QStringLiteral("M421"));
    QCOMPARE(file.value(QStringLiteral("ToolsTable/toolTableSize")).toInt(), 0);
}

// QSettings takes both the slash and the backslash as group separators, so a raw serial "AB/12"
// would open a group within a group. The third serial holds a literal "%2F" next to a real slash,
// so the percent sign has to be escaped as well.
void TestCncSettings::boardKeyWithSeparatorsIsOneGroup_data()
{
    QTest::addColumn<QString>("serial");
    QTest::newRow("slash") << "AB/12";
    QTest::newRow("backslash") << "AB\\12";
    QTest::newRow("percent and slash") << "%2F/";
}

void TestCncSettings::boardKeyWithSeparatorsIsOneGroup()
{
    QFETCH(QString, serial);
    {
        CncSettings settings(path());
        settings.cncKey(QStringLiteral("PAX-16x16"), serial);
        // If "/" became "%2F" while "%" were left alone, "AB/12" and "AB%2F12" would both end up
        // as "AB%2F12", and the second name would overwrite the first.
        settings.currentConfig().atcSettings.atcMacroName = QStringLiteral("M77");
        // A board whose key would read the same unescaped stays apart.
        settings.cncKey(QStringLiteral("PAX-16x16"), QStringLiteral("AB%2F12"));
        settings.currentConfig().atcSettings.atcMacroName = QStringLiteral("M33");
    }
    QSettings file(path(), QSettings::IniFormat);
    QCOMPARE(file.childGroups().size(), 2);
    for (const QString &group : file.childGroups()) {
        file.beginGroup(group);
        // AtcSettings has to lie directly below the board's group. A serial split at its separator
        // would put another group in between.
        QVERIFY2(file.childGroups().contains(QStringLiteral("AtcSettings")), qPrintable(group));
        // Without this the next beginGroup would search below the current group and not at the top
        // level.
        file.endGroup();
    }
    CncSettings reread(path());
    reread.cncKey(QStringLiteral("PAX-16x16"), serial);
    QCOMPARE(reread.currentConfig().atcSettings.atcMacroName, QStringLiteral("M77"));
    reread.cncKey(QStringLiteral("PAX-16x16"), QStringLiteral("AB%2F12"));
    QCOMPARE(reread.currentConfig().atcSettings.atcMacroName, QStringLiteral("M33"));
}

// The smaller of the two counts is written: a size of 5 with one entry is saved as 1. Going by the
// stated size would read past the end of the list.
void TestCncSettings::sizeBeyondTheListWritesWhatThereIs()
{
    {
        CncSettings settings(path());
        settings.cncKey(QStringLiteral("M"), QStringLiteral("1"));
        // A reference into the stored record, so the changes below reach the file when the block
        // ends.
        CncSettings::ToolsTable &table = settings.currentConfig().toolsTable;
        table.tools = {CncSettings::ToolEntry()};
        table.tools[0].length = 12;
        table.toolTableSize = 5;
    }
    QSettings file(path(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("M_1/ToolsTable/toolTableSize")).toInt(), 1);
    QCOMPARE(file.value(QStringLiteral("M_1/ToolsTable/tool1Length")).toDouble(), 12.0);
    QVERIFY(!file.contains(QStringLiteral("M_1/ToolsTable/tool2Length")));
}

void TestCncSettings::malformedFileIsKeptBeforeTheRewrite()
{
    // "[Broken" lacks its closing bracket, which QSettings reports as a format error while still
    // giving the values it could read, so atcType of M_1 stays 1.
    const QByteArray broken = "[M_1]\nAtcSettings\\atcType=1\n[Broken\nAtcSettings\\atcType=2\n";
    QVERIFY(m_dir->write(QStringLiteral("cnc_cfg.ini"), broken));
    // Both messages come from the constructor, so they are announced before it runs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[cnc_cfg\\].*could not be read completely")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[cnc_cfg\\].*kept as .*cnc_cfg.ini.bak")));
    SettingsDamage::takeReports();
    // Held by pointer so that the object, and with it the final write, can be ended before the
    // file is read again.
    auto settings = std::make_unique<CncSettings>(path());
    // Kept aside at once, and reported for the operator.
    QCOMPARE(m_dir->read(QStringLiteral("cnc_cfg.ini.bak")), broken);
    const QList<SettingsDamage> reports = SettingsDamage::takeReports();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().file, path());
    settings->cncKey(QStringLiteral("M"), QStringLiteral("1"));
    QCOMPARE(settings->currentConfig().atcSettings.atcType, 1);
    QVERIFY(settings->save());
    // Saving must not renew the copy, which would replace the operator's original text with the
    // rewritten file.
    QCOMPARE(m_dir->read(QStringLiteral("cnc_cfg.ini.bak")), broken);
    settings.reset();

    CncSettings reread(path());
    reread.cncKey(QStringLiteral("M"), QStringLiteral("1"));
    QCOMPARE(reread.currentConfig().atcSettings.atcType, 1);
}

// The file parses without an error in both rows, so it is the layout itself that has to be
// checked. In the first row the later group wins key by key: atcType ends as 0, although the first
// copy says 1. No single value was reset, so lost is empty.
void TestCncSettings::layoutFaultsAreTold_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("lost");
    QTest::addColumn<int>("atcType"); // of the board M 1 as read
    // Two copies of a board's group pasted into one file: the values merge
    // and the next save keeps only that.
    QTest::newRow("a group twice") << QByteArray("[M_1]\nAtcSettings\\atcType=1\nAtcSettings\\atcEnable=true\n"
                                                 "[other_2]\nAtcSettings\\atcType=0\n"
                                                 "[M_1]\nAtcSettings\\atcType=0\n")
                                   << "the group [M_1] appears more than once" << QStringList() << 0;
    // The stray key belongs to no board and is named as lost, while the group after it is read as
    // usual.
    QTest::newRow("keys outside any group") << QByteArray("toolTableSize=1000000000\n[M_1]\nAtcSettings\\atcType=1\n")
                                            << "keys outside any controller's group" << QStringList{"toolTableSize"}
                                            << 1;
}

void TestCncSettings::layoutFaultsAreTold()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(QStringList, lost);
    QFETCH(int, atcType);
    QVERIFY(m_dir->write(QStringLiteral("cnc_cfg.ini"), content));
    SettingsDamage::takeReports();
    // Collects the messages in place of announcing them, since their exact wording is not what
    // matters here.
    testsupport::MessageCapture log;
    {
        CncSettings settings(path());
        settings.cncKey(QStringLiteral("M"), QStringLiteral("1"));
        QCOMPARE(settings.currentConfig().atcSettings.atcType, atcType);
    }
    const QList<SettingsDamage> reports = SettingsDamage::takeReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().reason.contains(reason), qPrintable(reports.first().reason));
    // Does nothing for the row with the doubled group, whose list is empty.
    for (const QString &key : lost)
        QVERIFY2(reports.first().reset.contains(key), qPrintable(reports.first().reset.join("; ")));
    QVERIFY(log.contains(QStringLiteral("[cnc_cfg]")));
    // The file as it was is beside the one rewritten.
    QCOMPARE(m_dir->read(QStringLiteral("cnc_cfg.ini.bak")), content);
    CncSettings reread(path());
    QVERIFY(SettingsDamage::takeReports().isEmpty());
}

void TestCncSettings::unwritableFileIsReported()
{
    // Puts a recording user interface in place of the real one, so that the dialogs a failed save
    // opens can be counted and read.
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    provider.userInterfaceObject = &ui;
    // A folder where the file should be: it can be neither read nor written.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("cnc_cfg.ini")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[cnc_cfg\\].*could not be read completely")));
    // Built after the folder exists, because the constructor already tries to read it. This
    // failure is just logged, and the dialog comes with the first failed save.
    auto settings = std::make_unique<CncSettings>(path());
    settings->cncKey(QStringLiteral("M"), QStringLiteral("1"));
    settings->currentConfig();
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\\[cnc_cfg\\].*could not be written")));
    QVERIFY(!settings->save());
    // The operator is told, once until a save succeeds: the spindle's tool
    // is saved at every change.
    QCOMPARE(ui.dialogs.size(), 1);
    QCOMPARE(ui.dialogs.first().type, int(ADialog::Warning));
    // The dialog shows the path with the separators of the platform, so the expected text is
    // converted in the same way.
    QVERIFY2(ui.dialogs.first().text.contains(QDir::toNativeSeparators(path())), qPrintable(ui.texts()));
    QVERIFY2(ui.dialogs.first().text.contains(QStringLiteral("not saved")), qPrintable(ui.texts()));
    // Each announcement covers one message, so each of the three failed writes needs its own.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\\[cnc_cfg\\].*could not be written")));
    QVERIFY(!settings->save());
    QCOMPARE(ui.dialogs.size(), 1);
    // And once more as it goes, only in the log.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\\[cnc_cfg\\].*could not be written")));
    // The destructor tries to write once more and fails again. The settings go before the user
    // interface does, as they may still want to report to it.
    settings.reset();
    QCOMPARE(ui.dialogs.size(), 1);
}

QCNC_TEST(TestCncSettings)
#include "TestCncSettings.moc"
