#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/WorkPosition.h"
#include "machine/IControlFunctions.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "macros/ui/MacroPanel.h"
#include "settings/SettingsBase.h"
#include "ui/MainView.h"
#include "ui_frmMain.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QUuid>

#include <cmath>

using uitest::WindowRig;

namespace {

// The lines from the first that starts with the text on; empty when none does.
QStringList from(const QStringList &lines, const QString &start)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(start))
            return lines.mid(i);
    }
    return {};
}

// The numbers of the words of a line ("G92X30Y20Z-5": G 92, X 30 ...).
QMap<QChar, double> wordsOf(const QString &line)
{
    QMap<QChar, double> words;
    static const QRegularExpression word(QStringLiteral("([A-Z])\\s*(-?[0-9.]+)"));
    QRegularExpressionMatchIterator it = word.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        words.insert(m.captured(1).at(0), m.captured(2).toDouble());
    }
    return words;
}

// Whether the line's words are those given, within what the board's report
// tells: to 0.001 mm, or 0.0001 inch (0.00254 mm) with "$13=1".
QString differs(const QString &line, const QMap<QChar, double> &expected)
{
    const QMap<QChar, double> words = wordsOf(line);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!words.contains(it.key()) || std::fabs(words.value(it.key()) - it.value()) > 0.0026)
            return QStringLiteral("%1 in \"%2\" is not %3").arg(it.key()).arg(line).arg(it.value());
    }
    return words.size() == expected.size() ? QString() : QStringLiteral("other words in \"%1\"").arg(line);
}

} // namespace

// A board that reports positions in inches ("$13=1", as GRBL does) while the
// program writes its own lines in millimetres: every position it reads from
// a report and writes back is converted first. The fake board keeps its
// positions in millimetres and reports them in the units of $13.
class TestReportUnitsInWindow : public QObject
{
    Q_OBJECT
private slots:
    void headOffsetAtProgramStart_data();
    void headOffsetAtProgramStart();
    void zProbeRetractsToWhereItStarted_data();
    void zProbeRetractsToWhereItStarted();
    void macrosSeePositionsInMillimetres_data();
    void macrosSeePositionsInMillimetres();
};

void TestReportUnitsInWindow::headOffsetAtProgramStart_data()
{
    QTest::addColumn<QString>("reportInches");
    // The machine at work X30 Y20 Z-5 mm; the head the task names has the
    // same offset as the active one: the work zero stays where it is.
    QTest::newRow("reported in millimetres") << "0";
    // Once "G92X1.181Y0.787Z-0.197" in millimetres: the work zero moved by
    // 28.8, 19.2 and 4.8 mm.
    QTest::newRow("reported in inches") << "1";
}

void TestReportUnitsInWindow::headOffsetAtProgramStart()
{
    QFETCH(QString, reportInches);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G21 G90\nG0 X31 Y21\nM30\n"));
    WindowRig rig;
    rig.board.fake.setSetting(13, reportInches);
    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("30.000,20.000,-5.000,0.000"));
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QCOMPARE(rig.board.fake.fieldValue(QStringLiteral("MPos")), QStringLiteral("30.000,20.000,-5.000,0.000"));
    // A second head of the same kind and offset.
    executivenode::ExecutiveNode second(QStringLiteral("Second spindle"), controller::Tool::Milling);
    if (WorkProfile *base = rig.profiles.baseProfile())
        second.setWorkProfileId(base->id());
    rig.nodes.saveNode(&second);
    rig.nodes.loadNodes();
    QVERIFY(rig.framesWritten());
    QVERIFY(rig.nodes.activeNode());
    QVERIFY(rig.nodes.activeNode()->id() != second.id());

    // The task names the second head: the program's start switches to it.
    rig.openNames = QStringList{dir.filePath(QStringLiteral("part.nc"))};
    w->form()->actFileOpen->trigger();
    rig.drain();
    ProgramTaskList *list = w->taskLists()->taskList();
    QVERIFY(list && list->count() == 1);
    list->task(0)->setSelectedExecutors(QList<int>{second.id()});
    list->task(0)->setPauseBeforeTaskStart(false);
    rig.board.fake.clearRecord();
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->start(list->work());
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QVERIFY(rig.framesWritten());
    rig.closeBoxes();
    QCOMPARE(rig.nodes.activeNode()->id(), second.id());
    const QStringList wire = rig.board.fake.receivedCommands();
    // In millimetres, after its frame's "G21": the work position as it is.
    const QStringList offset = from(wire, QStringLiteral("G92"));
    QVERIFY2(!offset.isEmpty(), qPrintable(wire.join('|')));
    const QString why = differs(offset.first(), {{'G', 92}, {'X', 30}, {'Y', 20}, {'Z', -5}});
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY2(wire.mid(0, wire.indexOf(offset.first())).contains(QStringLiteral("G21")), qPrintable(wire.join('|')));
    QCOMPARE(wire.filter(QStringLiteral("G92")).size(), 1);
}

void TestReportUnitsInWindow::zProbeRetractsToWhereItStarted_data()
{
    QTest::addColumn<QString>("reportInches");
    QTest::newRow("reported in millimetres") << "0";
    // Once "G53G0Z-1.181", 28.8 mm above where the probe started.
    QTest::newRow("reported in inches") << "1";
}

// The built-in Z probe starts at machine Z -30 mm: its retract goes back
// there, in millimetres, whatever units the board reports in.
void TestReportUnitsInWindow::zProbeRetractsToWhereItStarted()
{
    QFETCH(QString, reportInches);
    WindowRig rig;
    rig.board.fake.setSetting(13, reportInches);
    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("10.000,20.000,-30.000,0.000"));
    rig.settings->useProbeMacro.setValue(false);
    rig.settings->probeFixedPositionXY.setValue(false);
    rig.create();
    QVERIFY(rig.open());
    rig.board.fake.clearRecord();
    rig.window->controlFunctions()->probeZ();
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("G90")); }));
    QVERIFY(rig.framesWritten());
    const QStringList wire = rig.board.fake.receivedCommands();
    const QStringList probe = from(wire, QStringLiteral("G21"));
    QVERIFY2(probe.size() >= 10, qPrintable(wire.join('|')));
    QCOMPARE(probe.mid(0, 10), (QStringList{"G21", "G91", "G21G17", "G4P0.1", "G38.2Z-50F150", "G0Z0.7",
                                            "G38.2Z-1.4F10", "G10 L20 P1 Z19.35", "G90", "G53G0Z-30"}));
}

void TestReportUnitsInWindow::macrosSeePositionsInMillimetres_data()
{
    QTest::addColumn<QString>("reportInches");
    QTest::addColumn<QString>("contact"); // the board's "PRB:" reply, in its report units
    QTest::newRow("reported in millimetres") << "0" << "[PRB:10.000,20.000,-12.700:1]";
    QTest::newRow("reported in inches") << "1" << "[PRB:0.3937,0.7874,-0.5000:1]";
}

// A macro moves after "G21" (the shipped probing and tool change macros do):
// the machine and work positions and the probe's contact it reads are in
// millimetres.
void TestReportUnitsInWindow::macrosSeePositionsInMillimetres()
{
    QFETCH(QString, reportInches);
    QFETCH(QString, contact);
    WindowRig rig;
    rig.board.fake.setSetting(13, reportInches);
    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("10.000,20.000,-30.000,0.000"));
    rig.board.fake.setStatusField(QStringLiteral("WCO"), QStringLiteral("5.000,0.000,-10.000,0.000"));
    const QString id = QUuid::createUuid().toString();
    QVERIFY(rig.database->execute(
        QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, script, hidden, show) "
                       "VALUES (NULL, :uuid, 'positions', 9, :script, 0, 1)"),
        {{QStringLiteral(":uuid"), id},
         {QStringLiteral(":script"),
          QStringLiteral("{\n$.send('G21 G53 G0 Z' + $.num($.mc.z));\n$.send('G21 G0 X' + $.num($.wc.x));\n"
                         "$.send('G38.2 Z-10 F50');\n$.send('G21 G53 G0 Z' + $.num($.prb.z));\n}")}}));
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.board.fake.setReply(QStringLiteral("^G38\\.2"), {contact, "ok"});
    w->centralView()->macroPanel()->executeMacro(id);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.receivedCommands().size() >= 4; }));
    const QStringList wire = rig.board.fake.receivedCommands();
    QCOMPARE(wire.size(), 4);
    QCOMPARE(wire.at(2), QStringLiteral("G38.2 Z-10 F50"));
    const QString why = differs(wire.at(0), {{'G', 0}, {'Z', -30}}) + differs(wire.at(1), {{'G', 0}, {'X', 5}})
        + differs(wire.at(3), {{'G', 0}, {'Z', -12.7}});
    QVERIFY2(why.isEmpty(), qPrintable(why + QStringLiteral(": ") + wire.join('|')));
}

QCNC_TEST(TestReportUnitsInWindow)
#include "TestReportUnitsInWindow.moc"
