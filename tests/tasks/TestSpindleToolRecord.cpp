/*
 * Checks that a tool state set in ScriptVars is filed under the board selected in
 * SpindleToolRecord and comes back from that board's entry. The tests share nothing: they build
 * settings, variables and record anew on a temporary file. Control runs from selectBoard() through
 * setToolState(), which writes, to a later selectBoard() and restore(), which read back. A second
 * set of objects on the same path plays the part of a restart.
 */
#include "tests/support/TestRegistry.h"

#include "controller/CncInfo.h"
#include "execution/ScriptVars.h"
#include "settings/CncSettings.h"
#include "tasks/SpindleToolRecord.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QTest>

// The tool in the spindle as each board's record in "cnc_cfg.ini" keeps it,
// across sessions and restarts.
class TestSpindleToolRecord : public QObject
{
    Q_OBJECT

private slots:
    void nothingWrittenBeforeABoard();
    void keptAcrossARestart_data();
    void keptAcrossARestart();
    void boardMetFirstTimeHasNoKnownTool();
};

void TestSpindleToolRecord::nothingWrittenBeforeABoard()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("cnc_cfg.ini"));
    {
        CncSettings records(path);
        ScriptVars vars;
        // Declared after the two objects it points to, so it is destroyed before them.
        SpindleToolRecord record(&vars, &records);
        // No selectBoard() came before, so tool 4 has no board to be filed under and the file must
        // not even come to exist.
        vars.setToolState(4, true);
        QVERIFY(!QFile::exists(path));
    }
}

void TestSpindleToolRecord::keptAcrossARestart_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("known");
    QTest::newRow("a tool changed in") << 7 << true;
    // A change begun and not ended leaves the tool not known.
    QTest::newRow("a change cut off") << 7 << false;
}

void TestSpindleToolRecord::keptAcrossARestart()
{
    QFETCH(int, tool);
    QFETCH(bool, known);
    testsupport::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("cnc_cfg.ini"));
    controller::CncInfo info;
    info.setBoardSerial(QStringLiteral("A1"));
    {
        CncSettings records(path);
        ScriptVars vars;
        SpindleToolRecord record(&vars, &records);
        record.selectBoard(info);
        // Tool 3 is made known first, so the row with known = false has to replace a known state
        // and can't pass on an untouched entry.
        vars.setToolState(3, true);
        vars.setToolState(tool, known);
        // Written at once, not only when the program ends.
        CncSettings onDisk(path);
        onDisk.cncKey(info.modelName(), info.boardSerial());
        QCOMPARE(onDisk.currentConfig().spindleTool, (CncSettings::SpindleTool{known, tool}));
    }
    // The first set of objects ended with its scope, so the state can't be handed over in the
    // variables.
    CncSettings records(path);
    ScriptVars vars;
    SpindleToolRecord record(&vars, &records);
    record.selectBoard(info);
    record.restore();
    QCOMPARE(vars.currentTool(), tool);
    QCOMPARE(vars.isToolKnown(), known);
}

void TestSpindleToolRecord::boardMetFirstTimeHasNoKnownTool()
{
    testsupport::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("cnc_cfg.ini"));
    CncSettings records(path);
    ScriptVars vars;
    SpindleToolRecord record(&vars, &records);
    controller::CncInfo first;
    first.setBoardSerial(QStringLiteral("A1"));
    controller::CncInfo second;
    second.setBoardSerial(QStringLiteral("B2"));
    record.selectBoard(first);
    vars.setToolState(5, true);
    // Another board: its own record, which knows no tool.
    record.selectBoard(second);
    record.restore();
    QVERIFY(!vars.isToolKnown());
    // The first board's tool is still its own.
    record.selectBoard(first);
    record.restore();
    // Tool 5 was filed under A1 before the switch; restoring B2's unknown state must not have
    // overwritten it.
    QCOMPARE(vars.currentTool(), 5);
    QVERIFY(vars.isToolKnown());
}

QCNC_TEST(TestSpindleToolRecord)
#include "TestSpindleToolRecord.moc"
