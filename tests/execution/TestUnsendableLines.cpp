#include "execution/GCodeProgram.h"
#include "execution/UnsendableLine.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

// A program with a line the link would refuse (a Latin-1 letter or a
// real-time character outside a comment, a line longer than the controller's
// buffer) is refused before its first line is sent, with the line named; a
// run that starts after that line goes ahead.
class TestUnsendableLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void runIsRefusedBeforeAnythingIsSent_data();
    void runIsRefusedBeforeAnythingIsSent();
    void characterAnywhereInALine_data();
    void characterAnywhereInALine();
    void checkYieldsBetweenSlices_data();
    void checkYieldsBetweenSlices();

private:
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestUnsendableLines::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestUnsendableLines::init()
{
    QVERIFY(m_rig->waitPolls(1));
    m_rig->fake.clearRecord();
}

void TestUnsendableLines::runIsRefusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("badLine"); // one-based; 0: the run goes ahead
    QTest::addColumn<QString>("mentions");
    QTest::addColumn<QStringList>("sent");

    const QString head = QStringLiteral("G21 G90\nG0 X1\n");
    QTest::newRow("Latin-1 letter outside a comment")
        << head + QStringLiteral("G1 X2 \u00c9\nG0 X3\nM30\n") << 0 << 3 << "(0xC9)" << QStringList();
    QTest::newRow("real-time character") << head + QStringLiteral("G0 X~1\nM30\n") << 0 << 3 << "\"~\""
                                         << QStringList();
    QTest::newRow("line of a megabyte") << head + QStringLiteral("G1 X1 ") + QStringLiteral("Y1").repeated(500000)
                                               + QStringLiteral("\nM30\n")
                                        << 0 << 3 << "receive buffer" << QStringList();
    // Comments are not sent: whatever they hold is no obstacle.
    QTest::newRow("only in a comment") << head + QStringLiteral("G0 X2 (\u00e9t\u00e9 ~)\nM30\n") << 0 << 0 << ""
                                       << QStringList({"G21 G90", "G0 X1", "G0 X2", "M30"});
    QTest::newRow("long comment") << head + QStringLiteral("G0 X2 ;") + QStringLiteral("c").repeated(300)
                                         + QStringLiteral("\nM30\n")
                                  << 0 << 0 << "" << QStringList({"G21 G90", "G0 X1", "G0 X2", "M30"});
    // Lines before the start line are not sent, so they do not matter.
    QTest::newRow("the run starts after it") << head + QStringLiteral("G1 X2 \u00c9\nG0 X3\nM30\n") << 3 << 0 << ""
                                             << QStringList({"G0 X3", "M30"});
}

void TestUnsendableLines::runIsRefusedBeforeAnythingIsSent()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, badLine);
    QFETCH(QString, mentions);
    QFETCH(QStringList, sent);

    ProgramFixture f;
    QVERIFY(f.data.setText(text).isNull());
    f.program.setStartIndex(start);
    const UnsendableLine found = UnsendableLine::find(f.data, start, m_rig->queue());
    QCOMPARE(found.index, badLine - 1);

    bool done = false;
    QObject receiver;
    connect(f.program.executableSignals(), &ExecutableSignals::done, &receiver, [&done]() { done = true; });
    QSignalSpy asked(&f.ui, &testsupport::RecordingUserInterface::dialogCreated);
    if (badLine > 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Line %1 of the program").arg(badLine)));
    f.program.start(m_rig->newContext());
    if (badLine > 0) {
        // The run waits for the operator, with nothing sent.
        QVERIFY(ControllerBoard::waitFor([&]() { return !asked.isEmpty(); }));
        QCOMPARE(f.ui.dialogs.size(), 1);
        const QString said = f.ui.dialogs.at(0).text;
        QVERIFY2(said.startsWith(QStringLiteral("Line %1 of the program cannot be sent").arg(badLine)), qPrintable(said));
        QVERIFY2(said.contains(mentions), qPrintable(said));
        QVERIFY2(said.size() < 400, qPrintable(said.left(400)));
        QCOMPARE(f.ui.dialogs.at(0).type, int(ADialog::Critical));
        f.ui.last->answer(ADialog::Ok);
    }
    QVERIFY(ControllerBoard::waitFor([&]() { return done; }));
    QVERIFY(m_rig->waitPolls(2));
    QCOMPARE(f.program.isCompleted(), badLine == 0);
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
    if (badLine == 0)
        QVERIFY(f.ui.dialogs.isEmpty());
}

void TestUnsendableLines::characterAnywhereInALine_data()
{
    QTest::addColumn<QChar>("character");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Latin-1 letter") << QChar(0xc9) << true;
    QTest::newRow("outside Latin-1") << QChar(0x3a9) << true;
    QTest::newRow("status request") << QChar('?') << true;
    QTest::newRow("feed hold") << QChar('!') << true;
    QTest::newRow("cycle start") << QChar('~') << true;
    QTest::newRow("reset byte") << QChar(0x18) << true;
    QTest::newRow("top of the real-time bytes") << QChar(0xff) << true;
    // Looked at closely, and sendable after all.
    QTest::newRow("delete byte") << QChar(0x7f) << false;
    QTest::newRow("control byte") << QChar(0x01) << false;
    // Plain text next to the odd ones.
    QTest::newRow("tab") << QChar('\t') << false;
    QTest::newRow("space") << QChar(' ') << false;
    QTest::newRow("brace") << QChar('}') << false;
}

// The character is found wherever it stands in a line of plain moves: lines
// are looked at several characters at a time, and it may fall at the start,
// inside or at the end of a group, or in the rest after the last group.
void TestUnsendableLines::characterAnywhereInALine()
{
    QFETCH(QChar, character);
    QFETCH(bool, refused);
    const QString plain = QStringLiteral("G1 X10.125 Y-3.5 Z0.25 F1200 S8000 M3");
    // Line N holds the character at column N.
    QString text;
    for (int at = 0; at <= plain.size(); ++at)
        text += QString(plain).insert(at, character) + QLatin1Char('\n');
    ProgramFixture f;
    QVERIFY(f.data.setText(text).isNull());
    if (!refused) {
        QCOMPARE(UnsendableLine::find(f.data, 0, nullptr).index, -1);
        return;
    }
    for (int at = 0; at <= plain.size(); ++at) {
        const UnsendableLine found = UnsendableLine::find(f.data, at, nullptr);
        QVERIFY2(found.index == at, qPrintable(QStringLiteral("at %1: %2").arg(at).arg(found.index)));
        QVERIFY(!found.refusal.isEmpty());
    }
}

void TestUnsendableLines::checkYieldsBetweenSlices_data()
{
    QTest::addColumn<int>("badLine"); // one-based; 0: every line can be sent
    QTest::newRow("refused line in the last slice") << 60;
    QTest::newRow("every line sendable") << 0;
}

// A long program is looked at a slice per turn of the event loop, so that the
// link is served meanwhile: with one line a slice, sixty lines take sixty
// turns (a check in one go would end within the first), and the refused line
// is still found and named.
void TestUnsendableLines::checkYieldsBetweenSlices()
{
    QFETCH(int, badLine);
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << (i == badLine ? QStringLiteral("G1 X2 \u00c9") : QStringLiteral("G0 X%1").arg(i));
    ProgramFixture f;
    QVERIFY(f.data.setText(lines.join(QLatin1Char('\n'))).isNull());
    GCodeProgram::setLinesCheckedPerTurn(1);
    const auto restore = qScopeGuard([]() { GCodeProgram::setLinesCheckedPerTurn(200000); });

    bool checked = false;
    bool passed = false;
    Executable step([](const Executable::Completion &, Executable *) {});
    step.start(m_rig->newContext());
    if (badLine > 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Line %1 of the program").arg(badLine)));
    GCodeProgram::checkLines(&f.program, [&](bool ok) { checked = true; passed = ok; }, &step);
    int turns = 0;
    while (!checked && f.ui.dialogs.isEmpty() && turns < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ++turns;
    }
    QVERIFY2(turns >= 50, qPrintable(QString::number(turns)));
    if (badLine > 0) {
        QCOMPARE(f.ui.dialogs.size(), 1);
        QVERIFY(f.ui.dialogs.at(0).text.startsWith(QStringLiteral("Line 60 of the program cannot be sent")));
        f.ui.last->answer(ADialog::Ok);
        QVERIFY(checked && !passed);
    } else {
        QVERIFY(checked && passed);
        QVERIFY(f.ui.dialogs.isEmpty());
    }
    step.abort(true);
}

QCNC_TEST(TestUnsendableLines)
#include "TestUnsendableLines.moc"
