#include "settings/SettingsBase.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LineOrder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using testsupport::inOrder;
using testsupport::Child;

namespace {

// The two programs start, identify and run at the pace of the machine; the
// waits end with their events, the limit only keeps a broken build from
// hanging.
constexpr int longWait = 120000;

// The board the program meets first gets the first controller record.
constexpr int kController = 1;

// "config.db" beside the program: an automatic changer with a linear
// magazine on the table, output 5 releasing the collet, no sensors, three
// holders at (100 i, 50, -20) holding tools 1 to 3, and every program's M6
// bound to the automatic tool change. False when it cannot be made.
bool prepareDatabase(const QString &path)
{
    bool ok = false;
    {
        std::unique_ptr<SettingsBase> db(SettingsBase::open(path, QStringLiteral("tool_change_e2e"), true));
        if (!db)
            return false;
        ToolChangeParams params(0, kController, 0);
        params.setTcType(1);
        params.setSafeZPos(-5);
        params.setToolCtrlOutputId(5);
        params.setMoveWithToolOffsetY(-100);
        params.setMoveWithoutToolOffsetZ(50);
        params.setBasketSize(3);
        ok = ToolChangeParamsSettings().saveParams(params, db.get()) > 0;
        for (int i = 1; ok && i <= 3; ++i) {
            const int tool = db->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, "
                                                              "measured_length) VALUES (%1, 50, 3, 1)")
                                                   .arg(i))
                                 .value_or(0);
            ok = tool > 0
                 && ToolHoldersSettings().insertHolder(ToolHolderRecord(0, kController, 0, tool, 100 * i, 50, -20, 0, 1,
                                                                        0, 0, 0, QString(), 0),
                                                       db.get())
                        > 0;
        }
        const auto macro = db->executeQuery(QStringLiteral("SELECT uuid FROM tc_macros WHERE name = 'atc_tool_change'"));
        ok = ok && macro->next()
             && db->execute(QStringLiteral("INSERT INTO macrocalls (controller_id, uuid, `index`, command, macros, "
                                           "enabled) VALUES (NULL, '{5f0c3a52-1d7e-4b8e-9f36-2a4c7d1e8b90}', 0, "
                                           "'M0?6', :macro, 1)"),
                            {{QStringLiteral(":macro"), macro->value(0).toString()}});
    }
    return ok;
}

} // namespace

// The built program and the built fake board, speaking as a board with a
// tool changer, as two processes: a program whose M6 lines are bound to the
// automatic tool change, started by the operator, changes tools in place of
// them and goes on; the wire shows both changes in order.
class TestToolChangeAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void programChangesToolsOnTheBoard();
};

void TestToolChangeAgainstFake::programChangesToolsOnTheBoard()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    const QString bin = QStringLiteral(QCNC_BIN_DIR);
    QVERIFY(QFile::exists(bin + QStringLiteral("/QuorvelCNC")));
    testsupport::TempDir dir;
    QVERIFY(dir.isValid());

    Child fake;
    const QString port = testsupport::startFakeBoard(fake, bin, {QStringLiteral("--tool-changer")}, longWait);
    QVERIFY(!port.isEmpty());

    const QStringList program{"T1 M6", "G0X10", "T2 M06", "G1X20F500", "M30"};
    QVERIFY(dir.write(QStringLiteral("change.nc"), program.join(QLatin1Char('\n')).toLatin1()));
    QVERIFY(prepareDatabase(dir.filePath(QStringLiteral("config.db"))));
    const QString executable = dir.filePath(QStringLiteral("QuorvelCNC"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), executable));
    QVERIFY(dir.write(QStringLiteral("settings.ini"),
                      testsupport::boardSettings(
                          port, QStringLiteral("gCodeCheckLimitsBeforeStart=false\r\nkeyboardControl=true\r\n"))));

    Child app;
    QVERIFY(testsupport::startProgram(app, executable, dir.path(), {dir.filePath(QStringLiteral("change.nc"))}));

    // The board is identified and its configuration read, then the program
    // starts with the start key and the answer to its question.
    const QString title = QStringLiteral("Quorvel Millrook");
    QTRY_VERIFY_WITH_TIMEOUT(fake.lines().contains(QStringLiteral("< $$")), longWait);
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::visibleWindows(title).size() == 1, longWait);
    const QString window = testsupport::visibleWindows(title).first();
    QTRY_VERIFY_WITH_TIMEOUT(fake.lines().contains(QStringLiteral("< $G")), longWait);
    // The head's work offset the window writes on connecting goes after the
    // board's "$G" answer, in millimetres, and the board's modes are given
    // back after it: all of it comes before the run.
    const auto offsetWritten = [&fake]() {
        const QStringList lines = fake.lines();
        const int offset = lines.indexOf(QRegularExpression(QStringLiteral("^< G92.*")));
        return offset >= 0 && lines.indexOf(QStringLiteral("< G21G90G0"), offset) > offset;
    };
    QTRY_VERIFY_WITH_TIMEOUT(offsetWritten(), longWait);
    const int mark = fake.lines().size();
    const QString question = testsupport::pressUntilDialog(window, QStringLiteral("Return"), title, longWait);
    QVERIFY(!question.isEmpty());
    testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+y")});
    // The program meets the board for the first time: before the first
    // change it asks whether the spindle is empty, and goes on after Yes.
    const QString toolTitle = QStringLiteral("Tool change");
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::visibleDialogs(toolTitle).size() == 1, longWait);
    const QString toolQuestion = testsupport::visibleDialogs(toolTitle).first();
    testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), toolQuestion});
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+y")});

    // The program runs to its end.
    QTRY_VERIFY_WITH_TIMEOUT(fake.lines().mid(mark).contains(QStringLiteral("< M30")), longWait);
    QStringList wire;
    for (const QString &line : fake.lines().mid(mark)) {
        if (line.startsWith(QLatin1String("< ")) && !line.startsWith(QLatin1String("< $")))
            wire << line.mid(2);
    }
    // The speed sync may write its "S" line while the window waits for the
    // answers above, before the run holds the board: it is no line of the run.
    while (!wire.isEmpty() && QRegularExpression(QStringLiteral("^S\\d+$")).match(wire.first()).hasMatch())
        wire.removeFirst();
    // The bound lines never reach the board; each change runs in place of
    // its line: the first from an empty spindle installs tool 1 from holder
    // 1, the second drops it there and installs tool 2 from holder 2.
    QVERIFY2(!wire.contains(QStringLiteral("T1 M6")) && !wire.contains(QStringLiteral("T2 M06")),
             qPrintable(wire.join(',')));
    const int first = wire.indexOf(QStringLiteral("G0X10"));
    const int second = wire.indexOf(QStringLiteral("G1X20F500"));
    QVERIFY2(first > 0 && second > first && wire.last() == QStringLiteral("M30"), qPrintable(wire.join(',')));
    const QStringList firstChange = wire.mid(0, first);
    // Each change runs in millimetres, and the program's modes come back after it.
    QVERIFY2(firstChange.mid(0, 5) == (QStringList{"G21", "G4P0.1", "G1G90G53Z-5F2000", "M5", "G4P5"}),
             qPrintable(wire.join(',')));
    QCOMPARE(firstChange.last(), QStringLiteral("G21G90G0"));
    QVERIFY2(!firstChange.contains(QStringLiteral("M64P16")), qPrintable(firstChange.join(',')));
    QVERIFY2(inOrder(firstChange, {"G1G53G90X100Y50F5000", "M65P16", "T1", "G1G90X0Y0F5000"}),
             qPrintable(firstChange.join(',')));
    const QStringList secondChange = wire.mid(first + 1, second - first - 1);
    QVERIFY2(inOrder(secondChange, {"G1G53G90X100Y-50F5000", "M64P16", "T0", "G1G53G90X200Y50F5000", "M65P16", "T2",
                                    "G1G90X0Y0F5000"}),
             qPrintable(secondChange.join(',')));

    // The program kept the board's first record for the changer's rows, and
    // the tool in its spindle in the board's group of "cnc_cfg.ini".
    app.process.terminate();
    QVERIFY(app.process.waitForFinished(longWait));
    {
        QSettings boards(dir.filePath(QStringLiteral("cnc_cfg.ini")), QSettings::IniFormat);
        const QStringList groups = boards.childGroups();
        QCOMPARE(groups.size(), 1);
        boards.beginGroup(groups.first());
        QCOMPARE(boards.value(QStringLiteral("Spindle/tool")).toInt(), 2);
        QCOMPARE(boards.value(QStringLiteral("Spindle/toolKnown")).toBool(), true);
    }
    {
        std::unique_ptr<SettingsBase> db(
            SettingsBase::open(dir.filePath(QStringLiteral("config.db")), QStringLiteral("tool_change_e2e_check"), true));
        QVERIFY(db);
        const auto q = db->executeQuery(QStringLiteral("SELECT id FROM controllers"));
        QVERIFY(q->next());
        QCOMPARE(q->value(0).toInt(), kController);
    }
}

QCNC_TEST(TestToolChangeAgainstFake)
#include "TestToolChangeAgainstFake.moc"
