#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"
#include "tests/ui/properties/PropertiesInWindow.h"
#include "machine/ToolControl.h"
#include "tasks/MainExecutor.h"
#include "tasks/ParserStateFollower.h"
#include "ui/Console.h"
#include "ui/MainView.h"
#include "ui/properties/AxesCoordTable.h"
#include "controller/config/ConfigApplyChain.h"
#include "ui/properties/frmCncProperties.h"
#include "ui_Console.h"
#include "ui_frmCncProperties.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QPushButton>

using uitest::openProperties;
using uitest::WindowRig;

namespace {

void type(WindowRig &rig, const QString &text)
{
    Ui::Console *form = rig.window->centralView()->console()->form();
    form->cboCommand->setFocus();
    form->cboCommand->setEditText(text);
    QTest::keyClick(form->cboCommand, Qt::Key_Return);
}

} // namespace

// A line that makes the board store something (a setting, an offset, a
// stored position) goes alone: while the board writes its memory it stops
// reading, and a line arriving then is lost. Against a board that answers
// such a line late, nothing the window sends on its own paths (the "$G"
// poll, the properties dialog's "$$", a console line, a program's line)
// reaches the board before the storing line's "ok".
class TestStoringLinesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void nothingFollowsAStoringLineBeforeItsAnswer_data();
    void nothingFollowsAStoringLineBeforeItsAnswer();
};

void TestStoringLinesInWindow::nothingFollowsAStoringLineBeforeItsAnswer_data()
{
    // How the storing line is sent: "dialog" through the properties
    // dialog's OK, otherwise the console line with that text.
    QTest::addColumn<QString>("storing");
    // The line as the board receives it.
    QTest::addColumn<QString>("stored");
    // What else the window sends: "poll", "properties", "console", "program".
    QTest::addColumn<QString>("other");
    // The line that path sends.
    QTest::addColumn<QString>("otherLine");
    const QList<QPair<QString, QString>> storing{
        {QStringLiteral("dialog"), QStringLiteral("$111=5000.000000")},
        {QStringLiteral("G10L2P1X7Y9"), QStringLiteral("G10L2P1X7Y9")},
        {QStringLiteral("g90 g10 l20 p2 x0 y0"), QStringLiteral("G90 G10 L20 P2 X0 Y0")},
        {QStringLiteral("G30.1"), QStringLiteral("G30.1")},
    };
    const QList<QPair<QString, QString>> others{
        {QStringLiteral("poll"), QStringLiteral("$G")},
        {QStringLiteral("properties"), QStringLiteral("$$")},
        {QStringLiteral("console"), QStringLiteral("G0 X3")},
        {QStringLiteral("program"), QStringLiteral("G0 X5")},
    };
    for (const auto &s : storing) {
        for (const auto &o : others) {
            QTest::addRow("%s, then %s", qPrintable(s.second), qPrintable(o.first))
                << s.first << s.second << o.first << o.second;
        }
    }
}

void TestStoringLinesInWindow::nothingFollowsAStoringLineBeforeItsAnswer()
{
    QFETCH(QString, storing);
    QFETCH(QString, stored);
    QFETCH(QString, other);
    QFETCH(QString, otherLine);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X5\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::FakeController &fake = rig.board.fake;
    // The board answers the storing line late.
    fake.holdReplies(1, QStringLiteral("^") + QRegularExpression::escape(stored) + QStringLiteral("$"));

    if (storing == QLatin1String("dialog")) {
        frmCncProperties *dialog = openProperties(rig);
        QVERIFY(dialog);
        QVERIFY(rig.waitFor([&rig]() { return !rig.board.controller->isReadingConfig(); }));
        auto *rate = static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(3));
        rate->fields().at(1)->setValue(5000);
        dialog->form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->click();
    } else {
        type(rig, storing);
    }
    QVERIFY(rig.waitFor([&fake]() { return fake.isHolding(); }));
    const int at = fake.receivedCommands().lastIndexOf(stored);
    QVERIFY2(at >= 0, qPrintable(fake.receivedCommands().join(QLatin1String(" | "))));

    if (other == QLatin1String("poll")) {
        // The once-a-second parser state query: two ticks of the sync.
        w->parserState()->setDirty(true);
        auto *tool = qobject_cast<ToolControl *>(w->controlFunctions()->toolControl());
        QVERIFY(tool);
        tool->tickSync();
        tool->tickSync();
    } else if (other == QLatin1String("properties")) {
        // Opened (again) at once: it reads the configuration.
        w->findChild<QAction *>(QStringLiteral("action_Properties"))->trigger();
        QVERIFY(frmCncProperties::instance());
    } else if (other == QLatin1String("console")) {
        type(rig, otherLine);
    } else {
        QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
        rig.drain();
        w->executor()->startOrTogglePause();
    }
    // Whatever the path would send has had time to go: the status polls,
    // real-time bytes, go on meanwhile.
    QVERIFY(rig.board.waitPolls(5));
    rig.drain();
    QVERIFY(rig.board.waitPolls(5));
    QVERIFY2(fake.receivedCommands().mid(at + 1).isEmpty(),
             qPrintable(fake.receivedCommands().mid(at + 1).join(QLatin1String(" | "))));
    QVERIFY(fake.lostLines().isEmpty());

    fake.release();
    // The dialog's settings chain holds the board until its closing read:
    // a typed line and a program start meanwhile are refused, not kept for
    // later. The queries of the state and a read of the settings go after.
    const bool refusedDuringChain = storing == QLatin1String("dialog")
                                    && (other == QLatin1String("console") || other == QLatin1String("program"));
    if (refusedDuringChain) {
        QVERIFY(rig.waitFor([]() { return ConfigApplyChain::running() == 0; }));
        QVERIFY(rig.board.waitPolls(5));
        rig.drain();
        QVERIFY2(!fake.receivedCommands().mid(at + 1).contains(otherLine),
                 qPrintable(fake.receivedCommands().mid(at + 1).join(QLatin1String(" | "))));
    } else {
        QVERIFY2(rig.waitFor([&]() { return fake.receivedCommands().mid(at + 1).contains(otherLine); }),
                 qPrintable(fake.receivedCommands().mid(at + 1).join(QLatin1String(" | "))));
    }
    QVERIFY(fake.lostLines().isEmpty());
    // Let the dialog's read and the run end before the window goes.
    QVERIFY(rig.waitFor([]() { return ConfigApplyChain::running() == 0; }));
    QVERIFY(rig.waitFor([w]() { return !w->executor()->isRunning(); }));
    QVERIFY(rig.waitFor([&rig]() { return !rig.board.controller->isReadingConfig(); }));
    rig.drain();
    if (frmCncProperties *dialog = frmCncProperties::instance())
        delete dialog;
}

QCNC_TEST(TestStoringLinesInWindow)
#include "TestStoringLinesInWindow.moc"
