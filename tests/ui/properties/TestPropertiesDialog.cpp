/*
 * Runs the properties dialog and its command chain against a fake board, and judges them mainly by
 * the setting lines the board received. A typical test builds its own DialogRig, prepares the
 * board's settings and build lines, opens the link, shows the dialog, edits page fields and
 * presses OK or Apply. The dialog turns the edits into "$key=value" lines, and ConfigApplyChain
 * sends them one by one, each after the answer to the one before, then closes with a "$$" read and
 * a report. Board preparation comes before open(), and handlers that hold, drop or refuse a line
 * go in before the click that sends it. Since sending is asynchronous, tests wait for the chain's
 * end, the dialog's deletion or a quiet link before they compare the record.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "nodes/WorkProfile.h"
#include "tests/ui/properties/DialogRig.h"
#include "ui/properties/AxesCoordTable.h"
#include "ui/properties/AxesWidget.h"
#include "ui/properties/CncIOProperties.h"
#include "controller/config/ConfigApplyChain.h"
#include "ui/properties/IOSignalsModel.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>

using controller::config::ConfigKeys;
using proptest::DialogRig;

namespace {

// Gives the digest as lowercase hex text, the form in which oneChainAtATime writes it as the first
// line of its backup file, ahead of the data it covers.
QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// The rows of the page list that show, as their numbers joined by ",".
QString listedRows(frmCncProperties *dialog)
{
    QStringList rows;
    QListWidget *list = dialog->form()->listWidgetMenu;
    for (int row = 0; row < list->count(); ++row) {
        // A hidden entry is skipped but still counts in the numbering, so a number names the same
        // page on every board. With entries 10 and 11 hidden the text runs "...,9,12,...".
        if (!list->item(row)->isHidden())
            rows << QString::number(row);
    }
    return rows.join(QLatin1Char(','));
}

// The cast is unchecked: the caller must name a row that really is a coordinate table. On the step
// motor page row 2 feeds $100 and up, row 3 $110 and up, and row 4 $120 and up, with the field
// index as the axis: row 4, field 1 is $121.
BaseAxesCoordTable *table(const QList<AxesWidget *> &rows, int index)
{
    return static_cast<BaseAxesCoordTable *>(rows.at(index));
}

// Both limits go through the default number format of arg(), so whole limits print without
// decimals: -90 and 90 give "-90..90", while a minimum of 0.001 gives "0.001..2500". Expected
// texts must be written that way.
QString range(QDoubleSpinBox *box)
{
    return QStringLiteral("%1..%2").arg(box->minimum()).arg(box->maximum());
}

} // namespace

// The controller properties dialog against the fake board: showing and
// reading, the pages a board gets, the password lock, OK, Cancel and Apply,
// the command chain and what the pages write.
class TestPropertiesDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order of declaration and pairs a slot with its row table by
    // the "_data" suffix. Renaming one half of a pair leaves the test without its rows.
    void showReadsOnce_data();
    void showReadsOnce();
    void withoutSessionStaysHidden();
    void pagesByBoard_data();
    void pagesByBoard();
    void passwordLock();
    void okSendsTheChangeAlone_data();
    void okSendsTheChangeAlone();
    void okWithoutEditsSendsNothing();
    void baseProfileFollowsOk();
    void baseProfileFollowsTheBoard_data();
    void baseProfileFollowsTheBoard();
    void severalPagesInKeyOrder();
    void beforeApplyCanTakeTheOnlyKey();
    void applySavesTheCurrentPage();
    void channelsMustDiffer();
    void pageValues_data();
    void pageValues();
    void rangesFollowTheConfiguration();
    void chainWaitsForEachAnswer();
    void oneChainAtATime_data();
    void oneChainAtATime();
    void chainsOfAControllerQueue();
    void lostLinkEndsTheRead_data();
    void lostLinkEndsTheRead();
    void notTakenSettingsAreNamed();
    void lostLinkEndsTheChain();
    void unansweredLineEndsTheChain_data();
    void unansweredLineEndsTheChain();
    void portRefusalStopsOk();
    void absentKeysDoNotThrow();
    void restoreDefaultsFillsTheCurrentPage();
    void defaultPacing();
};

void TestPropertiesDialog::showReadsOnce_data()
{
    // The flag goes to DialogRig::open(), so the same checks run over both kinds of link.
    QTest::addColumn<bool>("pty");
    QTest::newRow("tcp") << false;
    QTest::newRow("pseudo-terminal") << true;
}

// Watches a single show from the disabled buttons to the idle dialog. show(false) hands the dialog
// back while its read is still under way, which is what makes the disabled state visible to the
// first checks.
void TestPropertiesDialog::showReadsOnce()
{
    QFETCH(bool, pty);
    DialogRig rig;
    QVERIFY(rig.open(pty));
    // The capture has to exist before the show, because the first "Widgets enabled" message
    // belongs to the start of the read.
    testsupport::MessageCapture log;
    frmCncProperties *dialog = rig.show(false);
    QVERIFY(dialog->isVisible());
    QVERIFY(!rig.form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!rig.form()->pushButtonConfigBackup->isEnabled());
    QVERIFY(testsupport::waitFor([dialog]() { return dialog->mgmtState() == frmCncProperties::Idle; }));
    QVERIFY(rig.form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(rig.form()->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply)->isEnabled());
    // A second "$$" here would mean that one show reads the configuration twice.
    QCOMPARE(rig.board.fake.receivedCommands().count(QStringLiteral("$$")), 1);
    // Comparing the whole filtered list, not just its last entry, also catches buttons that
    // flicker: one switch off and one switch on, in that order, is all that passes.
    const QStringList enabled = log.messages().filter(QStringLiteral("Widgets enabled:"));
    QCOMPARE(enabled, (QStringList{"Widgets enabled: false", "Widgets enabled: true"}));
    QCOMPARE(frmCncProperties::instance(), dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Properties"));
}

// The link is not opened here, so the dialog has no session to read from. It stays in the Reread
// state with OK disabled and sends nothing at all.
void TestPropertiesDialog::withoutSessionStaysHidden()
{
    DialogRig rig;
    frmCncProperties *dialog = rig.show(false);
    // Work that the show posted to the event loop gets its turn first; otherwise the checks could
    // pass merely because nothing had run yet.
    testsupport::drainPostedEvents();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->mgmtState(), int(frmCncProperties::Reread));
    QVERIFY(!rig.form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(rig.board.fake.receivedCommands(), QStringList());
}

// Compared with each other, the rows show what a page depends on. Dropping the ADC channels takes
// away page 12, Ethernet alone adds page 0 to the extension board, and the full set of options
// also brings in pages 10 and 11.
void TestPropertiesDialog::pagesByBoard_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QStringList>("buildLines");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("zLabel");
    QTest::addColumn<bool>("door");
    QTest::addColumn<bool>("ahead"); // built before the board was known, as the main window builds it

    // The fake: SERA-4B, two ADC channels, no encoders, no plasma, no Ethernet.
    QTest::newRow("controller") << 4 << QStringList() << "1,2,3,4,5,6,7,8,9,12,13,14,15" << false << true << false;
    // A build line is written as "name|text". The bar is the separator because a name such as
    // "PLASMA, THC" contains a comma itself.
    QTest::newRow("no ADC") << 4 << QStringList{"ADC_CHAN|[ADC_CHAN:0]"} << "1,2,3,4,5,6,7,8,9,13,14,15" << false
                            << true << false;
    QTest::newRow("encoders, plasma, Ethernet")
        << 4 << QStringList{"ENCODERS|[ENCODERS:2]", "PLASMA, THC|[PLASMA, THC]", "ETHERNET|[ETHERNET]"}
        << "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15" << true << true << false;
    // Expects the same as the row above it: a dialog built before the connection must catch up
    // with the board once it is known.
    QTest::newRow("encoders, built before the board was known")
        << 4 << QStringList{"ENCODERS|[ENCODERS:2]", "PLASMA, THC|[PLASMA, THC]", "ETHERNET|[ETHERNET]"}
        << "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15" << true << true << true;
    // The counterpart without options: the early built dialog has to end up with pages 0, 10 and
    // 11 hidden, just as one built after the connection does.
    QTest::newRow("no encoders, built before the board was known")
        << 4 << QStringList() << "1,2,3,4,5,6,7,8,9,12,13,14,15" << false << true << true;
    QTest::newRow("extension board") << 12 << QStringList() << "8,13,15" << false << true << false;
    QTest::newRow("extension board with Ethernet") << 12 << QStringList{"ETHERNET|[ETHERNET]"} << "0,8,13,15" << false
                                                   << true << false;
    // Shows the same pages as the first row, but its door widget must be hidden, so the page list
    // alone would not tell the two boards apart.
    QTest::newRow("KORA-3A") << 1 << QStringList() << "1,2,3,4,5,6,7,8,9,12,13,14,15" << false << false << false;
}

void TestPropertiesDialog::pagesByBoard()
{
    QFETCH(int, model);
    QFETCH(QStringList, buildLines);
    QFETCH(QString, rows);
    QFETCH(bool, zLabel);
    QFETCH(bool, door);
    QFETCH(bool, ahead);

    DialogRig rig;
    rig.board.fake.setModelId(model);
    // The text up to the first bar names the build line and everything after it is the new
    // content. Model and build lines are set before open(), so the board already has them when the
    // session starts.
    for (const QString &line : buildLines)
        rig.setBuildLine(line.section(QLatin1Char('|'), 0, 0), line.section(QLatin1Char('|'), 1));
    // Stays null in the rows without "ahead", and show() is then left to provide the dialog. The
    // main window is the parent of an early built dialog, so the test does not delete it.
    QPointer<frmCncProperties> built;
    if (ahead) {
        built = new frmCncProperties(rig.mainWindow.get());
        // Delivers the polish event now, while there is no connection, so whatever the dialog does
        // on being polished happens before the board is known.
        built->ensurePolished();
    }
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show(true, built);
    QVERIFY(dialog);
    QCOMPARE(listedRows(dialog), rows);
    // The search type is found by position, as the first combo of the last row the dialog lists. A
    // row added behind it would make this unchecked cast pick the wrong widget.
    QComboBox *searchType = static_cast<BaseAxesComboLine *>(dialog->allRows().last())->combos().first();
    // findText() gives -1 when there is no such entry, so the comparison with 0 turns the result
    // into the yes or no the row expects.
    QCOMPARE(searchType->findText(QStringLiteral("Z label")) >= 0, zLabel);
    // isVisibleTo() asks whether the widget would show if the group were shown, so the page
    // holding it need not be the current one.
    QCOMPARE(rig.form()->widgetCsIvnertDoor->isVisibleTo(rig.form()->controlSignals), door);
}

// Follows the lock through a wrong password, the right one, a second show, and a locked OK. The
// password is stored before the dialog is shown, so the dialog comes up locked.
void TestPropertiesDialog::passwordLock()
{
    DialogRig rig;
    QVERIFY(rig.security.storePassword(QStringLiteral("secret")));
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    QVERIFY(dialog->isLocked());
    QVERIFY(!rig.form()->stackedWidgetProperties->isEnabled());
    QVERIFY(rig.form()->btn_unlock->isVisibleTo(dialog));

    // Locked: Apply sends nothing, whatever the pages show.
    rig.showPage(frmCncProperties::StepMotorsPage);
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);
    rig.clickApply();
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());

    // Queued text is what the next password prompt receives. "Secret" differs from the stored
    // "secret" by case alone, so the refusal also shows that the comparison is case-sensitive.
    rig.passwords << QStringLiteral("Secret");
    rig.form()->btn_unlock->click();
    // The rig records each message box as "title|text", and comparing the whole list also makes
    // sure that there was just one box.
    QCOMPARE(rig.asked, QStringList{"Incorrect password|The current password is incorrect"});
    QVERIFY(dialog->isLocked());
    rig.passwords << QStringLiteral("secret");
    rig.form()->btn_unlock->click();
    QVERIFY(!dialog->isLocked());
    QVERIFY(rig.form()->stackedWidgetProperties->isEnabled());
    QVERIFY(!rig.form()->btn_unlock->isVisibleTo(dialog));

    // Until the next show.
    dialog->hide();
    // The new show reads the board again and brings the lock back. The wait for Idle lets that
    // read finish before the edit below, since a read reloads the pages.
    dialog->show();
    QVERIFY(testsupport::waitFor([dialog]() { return dialog->mgmtState() == frmCncProperties::Idle; }));
    QVERIFY(dialog->isLocked());

    // Locked OK closes as Cancel does: nothing reaches the board.
    rig.board.fake.clearRecord();
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
}

void TestPropertiesDialog::okSendsTheChangeAlone_data()
{
    QTest::addColumn<bool>("pty");
    QTest::newRow("tcp") << false;
    QTest::newRow("pseudo-terminal") << true;
}

// One edited field must give one setting line and the closing read, with the configured pause kept
// ahead of the line.
void TestPropertiesDialog::okSendsTheChangeAlone()
{
    QFETCH(bool, pty);
    DialogRig rig;
    QVERIFY(rig.open(pty));
    frmCncProperties *dialog = rig.show();
    // The time check below compares with the default pause, so the dialog has to run with that
    // pause and not with the rig's own interval.
    dialog->setCommandInterval(ConfigApplyChain::defaultInterval);
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);

    QElapsedTimer sinceOk;
    qint64 sentAfter = -1;
    // The connection's context object. It is declared after the timer and the result that the
    // lambda uses, so it is destroyed before them and ends the connection while they still exist.
    QObject receiver;
    QObject::connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, &receiver,
                     [&](const QString &command) {
                         // Just the first $110 line sets the time. If none arrives the value stays
                         // at -1 and the comparison with the pause fails, so a lost line cannot
                         // pass as a punctual one.
                         if (sentAfter < 0 && command.startsWith(QLatin1String("$110=")))
                             sentAfter = sinceOk.elapsed();
                     });
    // Started before the click, so the measured time contains the whole pause and cannot come out
    // shorter than it.
    sinceOk.start();
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    QVERIFY(rig.waitChainEnd());
    // The field's 8000 goes out with six decimals, and "$$" is the read that ends the chain. No
    // other setting may appear between them.
    QCOMPARE(rig.settingLines(), (QStringList{"$110=8000.000000", "$$"}));
    QVERIFY2(sentAfter >= ConfigApplyChain::defaultInterval, qPrintable(QString::number(sentAfter)));
    QCOMPARE(rig.board.fake.setting(110), QStringLiteral("8000.000000"));
    // The controller's copy of the configuration has to agree with the board after the chain, not
    // just the board itself.
    QCOMPARE(rig.config().values().value(110), QStringLiteral("8000.000000"));
    // A clean apply is not reported.
    QCOMPARE(DialogRig::boxes(), QList<QMessageBox *>());
}

// OK must send what the user changed, not what differs between field and board. The board holds
// 1.5 and the field shows 2.0; a plain comparison of the two would send a line that nobody asked
// for.
void TestPropertiesDialog::okWithoutEditsSendsNothing()
{
    DialogRig rig;
    // Values the fields clamp or round: the step pulse shows 2.0 without
    // Ethernet, the acceleration field has no decimals.
    rig.board.fake.setSetting(ConfigKeys::STEP_PULSE_TIME, QStringLiteral("1.5"));
    rig.board.fake.setSetting(ConfigKeys::AXIS_ACCELERATION_X, QStringLiteral("10.400000"));
    rig.board.fake.setSetting(ConfigKeys::HOMING_PASSES, QStringLiteral("0"));
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    QCOMPARE(rig.form()->spinBoxDoubleStepPulseTime->value(), 2.0);
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    // With nothing to send no chain may start at all, not even one that would consist of the
    // closing "$$" alone.
    QCOMPARE(ConfigApplyChain::running(), 0);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
    Q_UNUSED(dialog)
}

// Settings saved with OK must also reach the stored base profile. Edits to $110, $121 and the
// junction deviation are looked up there as maxRate(0), acceleration(1) and junctionDeviation().
void TestPropertiesDialog::baseProfileFollowsOk()
{
    DialogRig rig;
    QVERIFY(rig.open());
    // As the main window does at a new session.
    rig.profiles.loadProfiles();
    // The base profile has to exist before OK is pressed, as the test is about an existing profile
    // being brought up to date.
    rig.profiles.ensureBaseProfile();
    QVERIFY(rig.profiles.baseProfile());
    frmCncProperties *dialog = rig.show();
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);
    table(dialog->stepMotorsRows(), 4)->fields().at(1)->setValue(250);
    rig.form()->spinBoxDoubleJunctionDeviation->setValue(0.02);
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    QVERIFY(rig.waitChainEnd());

    // Read again from the table.
    rig.profiles.loadProfiles();
    // Fetched after the reload, so the pointer refers to the profile as just loaded and not to one
    // from before.
    const WorkProfile *base = rig.profiles.baseProfile();
    QVERIFY(base);
    QCOMPARE(base->maxRate(0), 8000);
    QCOMPARE(base->acceleration(1), 250);
    QCOMPARE(base->junctionDeviation(), 0.02);
}

// Both rows make the same two edits and differ in which of them the board accepts, so the expected
// values are mirror images.
void TestPropertiesDialog::baseProfileFollowsTheBoard_data()
{
    QTest::addColumn<bool>("linkLost");
    // $110 refused; $121 taken: the closing read says what the board holds.
    QTest::newRow("refused") << false;
    // $110 taken; the link goes before $121 is answered: no read, the
    // confirmed line alone.
    QTest::newRow("link lost") << true;
}

// The profile must hold what the board really took, not what the dialog wanted. From 500 and 10
// the edits ask for 8000 and 250: a refused $110 leaves 500 and 250, while a link lost at $121
// leaves 8000 and 10.
void TestPropertiesDialog::baseProfileFollowsTheBoard()
{
    QFETCH(bool, linkLost);
    DialogRig rig;
    rig.board.fake.setSetting(ConfigKeys::AXIS_MAX_RATE_X, QStringLiteral("500.000000"));
    rig.board.fake.setSetting(ConfigKeys::AXIS_ACCELERATION_Y, QStringLiteral("10.000000"));
    QVERIFY(rig.open());
    rig.profiles.loadProfiles();
    rig.profiles.ensureBaseProfile();
    QVERIFY(rig.profiles.baseProfile());
    frmCncProperties *dialog = rig.show();
    if (linkLost) {
        // A small delay keeps the reconnection that is awaited further down short.
        rig.board.link()->setReopenDelay(1);
        rig.board.fake.holdReplies(1, QStringLiteral("^\\$121="));
    } else {
        // The first number is the error code in the answer, shown as "error:3" in the chain's
        // report, and the second limits it to one command. The pattern is anchored and ends in
        // "=", so it hits the $110 line alone.
        rig.board.fake.failCommands(3, 1, QStringLiteral("^\\$110="));
    }
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);
    table(dialog->stepMotorsRows(), 4)->fields().at(1)->setValue(250);
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    if (linkLost) {
        // The board never takes the held line.
        QVERIFY(testsupport::waitFor([&rig]() { return rig.board.fake.isHolding(); }));
        rig.board.fake.closeLink();
    }
    QVERIFY(rig.waitChainEnd());
    // Neither row applies cleanly, so the report box is closed before the test goes on.
    DialogRig::closeBoxes();

    rig.profiles.loadProfiles();
    const WorkProfile *base = rig.profiles.baseProfile();
    QVERIFY(base);
    QCOMPARE(base->maxRate(0), linkLost ? 8000 : 500);
    QCOMPARE(base->acceleration(1), linkLost ? 10 : 250);
    if (linkLost) {
        // The board's settings are compared and more traffic is judged below, so the test first
        // waits for the new session and lets it settle.
        QVERIFY(testsupport::waitFor([&rig]() { return rig.board.controller->session(); }));
        QVERIFY(rig.board.settle());
    }
    QCOMPARE(rig.board.fake.setting(ConfigKeys::AXIS_MAX_RATE_X), linkLost ? QStringLiteral("8000.000000")
                                                                              : QStringLiteral("500.000000"));
    QCOMPARE(rig.board.fake.setting(ConfigKeys::AXIS_ACCELERATION_Y), linkLost ? QStringLiteral("10.000000")
                                                                                  : QStringLiteral("250.000000"));

    // A task that runs with the base profile applies it: the board keeps what it holds.
    rig.board.fake.clearRecord();
    // Applying a profile sends what differs from the configuration. An empty record proves that
    // profile and configuration agree; a stale profile value would be written to the board here.
    rig.profiles.applyProfile(base, &rig.config());
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
}

// The edits are made in the order $131, $20, $112 and span two pages, yet the lines must leave
// sorted by key: $20, $112, $131.
void TestPropertiesDialog::severalPagesInKeyOrder()
{
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    table(dialog->maxTravelRows(), 0)->fields().at(1)->setValue(300);
    rig.form()->checkBoxSoftLimitsEnable->setChecked(true);
    table(dialog->stepMotorsRows(), 3)->fields().at(2)->setValue(700);
    rig.clickOk();
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$20=1", "$112=700.000000", "$131=300.000000", "$$"}));
}

void TestPropertiesDialog::beforeApplyCanTakeTheOnlyKey()
{
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    QStringList seen;
    // The slot runs directly within the click and receives the difference before a chain is built
    // from it. Removing a key there keeps it off the board.
    QObject::connect(dialog, &frmCncProperties::beforeApply, [&seen](controller::config::Config *difference) {
        seen << difference->toCommands();
        difference->remove(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X);
    });
    table(dialog->stepMotorsRows(), 2)->fields().at(0)->setValue(300);
    rig.clickOk();
    // The signal came once and with the edit still in it, so the empty record below is due to the
    // removal and not to an edit that was lost. An emptied difference starts no chain.
    QCOMPARE(seen, QStringList{"$100=300.000000"});
    QCOMPARE(ConfigApplyChain::running(), 0);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
}

// Apply takes the current page alone and leaves the dialog open. The travel of 321 goes out as
// $130, while the 8000 on the step motor page must not appear as $110.
void TestPropertiesDialog::applySavesTheCurrentPage()
{
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    rig.showPage(frmCncProperties::MaximumTravelPage);
    table(dialog->maxTravelRows(), 0)->fields().at(0)->setValue(321);
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);
    rig.clickApply();
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$130=321.000000", "$$"}));
    QVERIFY(dialog->isVisible());
    QVERIFY(rig.form()->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply)->isEnabled());

    // The management page saves nothing.
    rig.board.fake.clearRecord();
    rig.showPage(frmCncProperties::ConfigMgmtPage);
    rig.clickApply();
    QCOMPARE(ConfigApplyChain::running(), 0);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
}

// Equal channels block both buttons, even though the channels come from the board unedited and
// another page was showing at the first press. The dialog then turns to the channels page.
void TestPropertiesDialog::channelsMustDiffer()
{
    DialogRig rig;
    rig.setBuildLine(QStringLiteral("ETHERNET"), QStringLiteral("[ETHERNET]"));
    rig.board.fake.setSetting(ConfigKeys::MAIN_CONTROL_CHANNEL, QStringLiteral("2"));
    rig.board.fake.setSetting(ConfigKeys::BACKUP_CONTROL_CHANNEL, QStringLiteral("2"));
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    rig.showPage(frmCncProperties::MaximumTravelPage);
    table(dialog->maxTravelRows(), 0)->fields().at(0)->setValue(321);
    // Apply goes first and OK second. The recorded boxes are emptied in each round, so each button
    // has to raise the message itself.
    for (const bool ok : {false, true}) {
        rig.asked.clear();
        ok ? rig.clickOk() : rig.clickApply();
        QCOMPARE(rig.asked, QStringList{"Channels match|Main and backup control channels should not match!"});
        QCOMPARE(rig.form()->stackedWidgetProperties->currentIndex(), int(frmCncProperties::ControlChannelsPage));
        QVERIFY(dialog->isVisible());
        QCOMPARE(ConfigApplyChain::running(), 0);
    }
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());

    // Different channels pass.
    rig.form()->cboBackupControlChannel->setCurrentIndex(1);
    rig.clickOk();
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$130=321.000000", "$456=1", "$$"}));
}

// "settings" holds "key=value" pairs for the board, "axes" picks a change to the build lines,
// "edit" names a branch in pageValues(), and "sent" lists the expected lines without the closing
// "$$".
void TestPropertiesDialog::pageValues_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("axes");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("sent");

    // 17 is 16 + 1. The edit clears the six homing boxes, which takes away the 1, and the 16 that
    // belongs to none of them must survive.
    QTest::newRow("homing enable keeps bit 4") << QStringList{"22=17"} << "" << "homing off" << QStringList{"$22=16"};
    QTest::newRow("control signals unchanged") << QStringList{"14=96"} << "" << "" << QStringList();
    // 96 is 64 + 32. The two boxes together add 16 + 1, which gives 113; the bits already set
    // stay.
    QTest::newRow("control signals reset and estop") << QStringList{"14=96"} << "" << "reset and estop"
                                                     << QStringList{"$14=113"};
    // The box stands for the value 4: 3 + 4 = 7 when it is set, and the next row goes back from 7
    // to 3. The edit toggles the box, so one branch serves both rows.
    QTest::newRow("parking on hold set") << QStringList{"41=1", "63=3"} << "" << "on hold" << QStringList{"$63=7"};
    QTest::newRow("parking on hold cleared") << QStringList{"41=1", "63=7"} << "" << "on hold" << QStringList{"$63=3"};
    QTest::newRow("junction deviation") << QStringList{"11=0.020000"} << "" << "junction" << QStringList{"$11=0.010000"};
    // The edit asks for all six axes with mask 63, but just the bits of existing axes may be
    // written: 7 for three axes here, 15 for four in the next row. The ignore box is ticked in
    // both and is written as $454 with four axes alone.
    QTest::newRow("three axes") << QStringList{"376=0", "454=0"} << "3" << "rotary all"
                                << QStringList{"$376=7"};
    QTest::newRow("four axes write the ignore box") << QStringList{"376=0", "454=0"} << "" << "rotary all"
                                                    << QStringList{"$376=15", "$454=1"};
    // Mask 2 is the bit of the second axis, Y. The next row makes the same edit on a board without
    // the option, and nothing may be sent.
    QTest::newRow("autosquaring shown") << QStringList{"451=0"} << "" << "autosquaring Y" << QStringList{"$451=2"};
    QTest::newRow("autosquaring hidden") << QStringList{"451=0"} << "no autosquaring" << "autosquaring Y"
                                         << QStringList();
    // Parking is switched off and two more parking fields are changed with it. Only $41 may go
    // out, so the other values on the board stay as they were.
    QTest::newRow("parking off") << QStringList{"41=1", "63=0"} << "" << "parking off" << QStringList{"$41=0"};
    // Pages that share a key: each keeps the other's bits.
    QTest::newRow("limit pins row") << QStringList{"5=0"} << "" << "limit pins" << QStringList{"$5=1"};
    // The row sets bit 0 and the Z contact on the I/O page sets bit 2, so the shared key must
    // become 1 + 4 = 5. A page that wrote its own bits over the other's would give 1 or 4.
    QTest::newRow("limit pins row and I/O contact") << QStringList{"5=0"} << "" << "limit pins and Z contact"
                                                    << QStringList{"$5=5"};
}

// Runs one row of the table: settings and build lines go to the board, the named edit is made on
// the open dialog, and OK sends the result. An empty edit name matches no branch and so stands for
// an OK without changes.
void TestPropertiesDialog::pageValues()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, axes);
    QFETCH(QString, edit);
    QFETCH(QStringList, sent);

    DialogRig rig;
    for (const QString &setting : settings)
        rig.board.fake.setSetting(setting.section(QLatin1Char('='), 0, 0).toInt(), setting.section(QLatin1Char('='), 1));
    if (axes == QLatin1String("3"))
        rig.setBuildLine(QStringLiteral("N_AXIS"), QStringLiteral("[N_AXIS:3]"));
    // Replaces the whole build line with one that has no autosquaring in it, so the board connects
    // without that option.
    if (axes == QLatin1String("no autosquaring"))
        rig.setBuildLine(QStringLiteral("AUTOSQUARING"), QStringLiteral("[ATC]"));
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    Ui::frmCncProperties *ui = rig.form();
    if (edit == QLatin1String("homing off")) {
        for (QCheckBox *box : {ui->checkBoxHomingEnable, ui->checkBoxEnableSingleAxisCmd,
                               ui->checkBoxHomingOnStartupRequired, ui->checkBoxSetMachineOriginToZero,
                               ui->checkBoxHomingAllowManual, ui->checkBoxConnectAllSwithesToSingleInput})
            box->setChecked(false);
    } else if (edit == QLatin1String("reset and estop")) {
        ui->checkBoxCsInvertReset->setChecked(true);
        ui->checkBoxCsInvertEStop->setChecked(true);
    } else if (edit == QLatin1String("on hold")) {
        ui->checkBoxParkingOnHold->setChecked(!ui->checkBoxParkingOnHold->isChecked());
    } else if (edit == QLatin1String("junction")) {
        ui->spinBoxDoubleJunctionDeviation->setValue(0.01);
    } else if (edit == QLatin1String("rotary all")) {
        // Asks for more axes than the board has, so that cutting the mask down to the existing
        // ones is left to the page.
        static_cast<BaseAxesCbsLine *>(dialog->maxTravelRows().at(1))->setMask(63);
        ui->checkBoxIgnoreRotaryAxis->setChecked(true);
    } else if (edit == QLatin1String("autosquaring Y")) {
        static_cast<BaseAxesCbsLine *>(dialog->limitSwitchesRows().at(1))->setMask(2);
    } else if (edit.startsWith(QLatin1String("limit pins"))) {
        static_cast<BaseAxesCbsLine *>(dialog->limitSwitchesRows().at(0))->setMask(1);
        if (edit.endsWith(QLatin1String("Z contact"))) {
            BaseIOSignalsModel *inputs = ui->ioSignalsWidget->models().at(0);
            for (int row = 0; row < inputs->rowCount(); ++row) {
                // The input is found by the tag in its name, so the test does not depend on the
                // row order. If no row carries the tag nothing is set, and the line would then be
                // $5=1 instead of the expected $5=5.
                if (inputs->index(row, 0).data().toString().contains(QLatin1String("(ZLIM)")))
                    QVERIFY(inputs->setData(inputs->index(row, inputs->contactColumn()), 1, Qt::EditRole));
            }
        }
    } else if (edit == QLatin1String("parking off")) {
        // Parking is unticked first, and the two later edits are the ones that must be left out of
        // what is sent.
        ui->checkBoxParkingEnable->setChecked(false);
        ui->checkBoxParkingOnHold->setChecked(true);
        ui->doubleSpinBoxPulloutInc->setValue(ui->doubleSpinBoxPulloutInc->value() / 2 + 1);
    }
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    QVERIFY(rig.quiet());
    QStringList expected = sent;
    // The closing read belongs to a chain, and without changes there is no chain, so an empty
    // expectation stays empty.
    if (!expected.isEmpty())
        expected << QStringLiteral("$$");
    QCOMPARE(rig.settingLines(), expected);
}

// Field limits are derived from the configuration: travel, maximum rate, parking axis and rotary
// mask. The settings are given distinct values, 1010, 90 and 2500, so a range built from the wrong
// key shows up at once.
void TestPropertiesDialog::rangesFollowTheConfiguration()
{
    DialogRig rig;
    rig.board.fake.setSetting(ConfigKeys::MAX_TRAVEL_VALUE_X, QStringLiteral("1010.000000"));
    rig.board.fake.setSetting(ConfigKeys::MAX_TRAVEL_VALUE_Z, QStringLiteral("90.000000"));
    rig.board.fake.setSetting(ConfigKeys::AXIS_MAX_RATE_Z, QStringLiteral("2500.000000"));
    rig.board.fake.setSetting(ConfigKeys::PARKING_AXIS, QStringLiteral("2"));
    // Mask 8 is bit 3, the fourth axis A, which is field 3 of the backlash row below. Field 0 of
    // the same row stays a linear axis and is limited by its travel of 1010.
    rig.board.fake.setSetting(ConfigKeys::ROTARY_AXIS_BITMAP, QStringLiteral("8"));
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    const QList<AxesWidget *> &homing = dialog->homingRows();
    QCOMPARE(range(table(homing, 6)->fields().at(0)), QStringLiteral("-1010..1010"));
    QCOMPARE(range(table(homing, 4)->fields().at(0)), QStringLiteral("0..1010"));
    QCOMPARE(range(table(homing, 5)->fields().at(0)), QStringLiteral("0..1010"));
    QCOMPARE(range(table(homing, 2)->fields().at(0)), QStringLiteral("0..500"));
    // The rotary A axis: a backlash of up to one turn.
    QCOMPARE(range(table(dialog->stepMotorsRows(), 5)->fields().at(3)), QStringLiteral("0..360"));
    QCOMPARE(range(table(dialog->stepMotorsRows(), 5)->fields().at(0)), QStringLiteral("0..1010"));
    // Parking on Z.
    Ui::frmCncProperties *ui = rig.form();
    QCOMPARE(ui->comboBoxParkingAxis->currentText(), QStringLiteral("Z"));
    // Parking axis 2 selects Z, so distances are bounded by its travel of 90 and rates by its
    // maximum rate of 2500. The target may lie on either side of zero, hence -90 to 90.
    QCOMPARE(range(ui->doubleSpinBoxPulloutInc), QStringLiteral("0..90"));
    QCOMPARE(range(ui->doubleSpinBoxPulloutRate), QStringLiteral("0.001..2500"));
    QCOMPARE(range(ui->doubleSpinBoxParkingFastRate), QStringLiteral("0.001..2500"));
    QCOMPARE(range(ui->doubleSpinBoxParkingTarget), QStringLiteral("-90..90"));
}

// The chain is paced by answers, not just by the pause. The reply to $110 is held back, and $111
// must stay unsent until it is released.
void TestPropertiesDialog::chainWaitsForEachAnswer()
{
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    // Set before the click, so it is in place when the line arrives. It holds one reply, so the
    // later lines are answered normally.
    rig.board.fake.holdReplies(1, QStringLiteral("^\\$110="));
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(800);
    table(dialog->stepMotorsRows(), 3)->fields().at(1)->setValue(900);
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    // Several poll intervals, many times the pause: still no next line.
    QVERIFY(rig.board.waitPolls(5));
    QCOMPARE(rig.settingLines(), QStringList{"$110=800.000000"});
    rig.board.fake.release();
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$110=800.000000", "$111=900.000000", "$$"}));
}

// Each row names the button pressed while the first Apply is still waiting for its answer.
void TestPropertiesDialog::oneChainAtATime_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("Apply, then OK") << "ok";
    QTest::newRow("Apply, then Apply") << "apply";
    QTest::newRow("Apply, then Restore") << "restore";
    QTest::newRow("Apply, then Upload") << "upload";
    QTest::newRow("Apply, then Reset") << "reset";
}

// Starting a second chain from the same dialog must be impossible while one runs. The attempt is
// dropped and not queued: after the release the record holds the first chain's lines and nothing
// else.
void TestPropertiesDialog::oneChainAtATime()
{
    QFETCH(QString, second);
    DialogRig rig;
    testsupport::TempDir dir;
    // Both files carry $111=650, which no field edit in this test produces, so a Restore or Upload
    // that slipped through could be told from the other lines.
    const QByteArray data = "$111=650.000000\r\n";
    // The layout is a digest line, CRLF, then the data. The digest covers the data alone,
    // including its final line break, so changing the data without recomputing the digest would
    // make the two disagree.
    QVERIFY(dir.write(QStringLiteral("r.bkp"), md5Hex(data) + "\r\n" + data));
    QVERIFY(dir.write(QStringLiteral("s.txt"), "$111=650.000000\n"));
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    // File names are handed out in this order, so it must match the two browse clicks: the backup
    // first, the settings file second.
    rig.openNames << dir.filePath(QStringLiteral("r.bkp")) << dir.filePath(QStringLiteral("s.txt"));
    rig.form()->pushButtonConfigBrowse->click();
    rig.form()->pushButtonGrblBrowse->click();

    rig.board.fake.holdReplies(1, QStringLiteral("^\\$130="));
    rig.showPage(frmCncProperties::MaximumTravelPage);
    table(dialog->maxTravelRows(), 0)->fields().at(0)->setValue(321);
    // An edit on another page, which OK would send at once.
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);
    rig.clickApply();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.board.fake.isHolding(); }));

    Ui::frmCncProperties *form = rig.form();
    // An answer is ready in case the second button asks for confirmation, so that the question
    // itself cannot be what stops it.
    rig.answers << QMessageBox::Yes;
    if (second == QLatin1String("ok"))
        rig.clickOk();
    else if (second == QLatin1String("apply"))
        rig.clickApply();
    else if (second == QLatin1String("restore"))
        form->pushButtonConfigRestore->click();
    else if (second == QLatin1String("upload"))
        form->pushButtonGrblUpload->click();
    else
        form->pushButtonConfigReset->click();
    // Many times the pause: no second setting line before the first answer.
    QVERIFY(rig.board.waitPolls(5));
    QCOMPARE(rig.settingLines(), QStringList{"$130=321.000000"});
    QVERIFY(dialog->isVisible());
    // Every button that starts a chain waits for this one's report.
    const QList<QPushButton *> starters{form->buttonBoxOkCancel->button(QDialogButtonBox::Ok),
                                        form->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply),
                                        form->pushButtonConfigRestore, form->pushButtonGrblUpload,
                                        form->pushButtonConfigReset, form->pushButtonConfigBackup};
    for (QPushButton *button : starters)
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    // Cancel starts no chain, so the user can still leave the dialog while the board is slow.
    QVERIFY(form->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)->isEnabled());

    rig.board.fake.release();
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$130=321.000000", "$$"}));
    // The end of the chain brings the dialog back to Idle, and every starter button has to come
    // back with it.
    QCOMPARE(dialog->mgmtState(), int(frmCncProperties::Idle));
    for (QPushButton *button : starters)
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));

    // Once it has reported, OK sends again (the read reloaded the pages).
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(8000);
    rig.board.fake.clearRecord();
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$110=8000.000000", "$$"}));
}

// Two chains of one controller run one after the other, unlike two clicks in one dialog, where the
// second is dropped. The chains are started directly, without a dialog.
void TestPropertiesDialog::chainsOfAControllerQueue()
{
    // A dialog closed by OK leaves its chain running; the next dialog's
    // chain waits for it.
    DialogRig rig;
    QVERIFY(rig.open());
    rig.board.fake.holdReplies(1, QStringLiteral("^\\$110="));
    QStringList order;
    QVERIFY(ConfigApplyChain::start(rig.board.controller.get(), {QStringLiteral("$110=800.000000")}, DialogRig::interval,
                                    [&order](const ConfigApplyChain::Report &report, controller::config::Config *read) {
                                        // The second placeholder becomes 1 when the closing read
                                        // delivered a configuration and 0 when it did not, so the
                                        // text records order, confirmed lines and read together.
                                        order << QStringLiteral("first %1 %2").arg(report.confirmed.join(' ')).arg(read != nullptr);
                                    }));
    QVERIFY(testsupport::waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    ConfigApplyChain *next = ConfigApplyChain::start(
        rig.board.controller.get(), {QStringLiteral("$111=900.000000")}, DialogRig::interval,
        [&order](const ConfigApplyChain::Report &report, controller::config::Config *read) {
            order << QStringLiteral("second %1 %2").arg(report.confirmed.join(' ')).arg(read != nullptr);
        });
    QVERIFY(next);
    QVERIFY(rig.board.waitPolls(5));
    // The second chain was accepted but has sent nothing, as the single line in the record
    // confirms.
    QVERIFY(next->isWaiting());
    QCOMPARE(rig.settingLines(), QStringList{"$110=800.000000"});
    rig.board.fake.release();
    QVERIFY(rig.waitChainEnd());
    // Each chain closes with its own "$$", and the first line of the second chain follows the read
    // of the first.
    QCOMPARE(rig.settingLines(), (QStringList{"$110=800.000000", "$$", "$111=900.000000", "$$"}));
    QCOMPARE(order, (QStringList{"first $110=800.000000 1", "second $111=900.000000 1"}));
}

void TestPropertiesDialog::lostLinkEndsTheRead_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("the read of the show") << false;
    QTest::newRow("the read of a backup") << true;
}

// A read cut off by a lost link must not leave the dialog disabled. One row cuts the read of a
// show, the other the read that prepares a backup.
void TestPropertiesDialog::lostLinkEndsTheRead()
{
    QFETCH(bool, backup);
    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(rig.open());
    rig.board.link()->setReopenDelay(1);
    frmCncProperties *dialog = rig.show();
    QVERIFY(dialog);
    // Only the link's end may end the read.
    dialog->setProtectionTime(3600 * 1000);
    // The pattern matches "$$" and nothing longer. It is set after show() has done its first read,
    // so the held reply is that of the read started below.
    rig.board.fake.holdReplies(1, QStringLiteral("^\\$\\$$"));
    if (backup) {
        rig.saveNames << dir.filePath(QStringLiteral("b.bkp"));
        rig.form()->pushButtonConfigBackup->click();
        QCOMPARE(dialog->mgmtState(), int(frmCncProperties::Backup));
    } else {
        // Hiding and showing the same dialog starts a new read, which brings it back to Reread.
        dialog->hide();
        dialog->show();
        QCOMPARE(dialog->mgmtState(), int(frmCncProperties::Reread));
    }
    QVERIFY(testsupport::waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    QPushButton *ok = rig.form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());
    rig.board.fake.closeLink();
    // The read ends with the link: the buttons come back.
    QVERIFY(testsupport::waitFor([dialog]() { return dialog->mgmtState() == frmCncProperties::Idle; }));
    testsupport::drainPostedEvents();
    for (QPushButton *button : {ok, rig.form()->buttonBoxOkCancel->button(QDialogButtonBox::Cancel),
                                rig.form()->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply),
                                rig.form()->pushButtonConfigBackup, rig.form()->pushButtonConfigRestore})
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    // A backup that cannot be prepared has to be reported to the user. In the other row the read
    // ends without a box.
    QCOMPARE(rig.asked, backup ? QStringList{dialog->windowTitle() + QStringLiteral("|Configuration read error. "
                                                                                    "Backup cannot be prepared. Please "
                                                                                    "repeat later.")}
                               : QStringList());
    // Without a complete read no backup file may be left behind, not even an empty one.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.bkp"))));

    // After the reconnection the dialog works on.
    QVERIFY(testsupport::waitFor([&rig]() { return rig.board.controller->session(); }));
    QVERIFY(rig.board.settle());
    rig.showPage(frmCncProperties::MaximumTravelPage);
    table(dialog->maxTravelRows(), 0)->fields().at(0)->setValue(321);
    rig.clickApply();
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$130=321.000000", "$$"}));
}

// Covers the two ways a setting can fail to stick: an error answer, and an "ok" that the closing
// read contradicts. $112 is taken normally and must not be named in the report.
void TestPropertiesDialog::notTakenSettingsAreNamed()
{
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    // $110 is refused, $111 is answered "ok" but not kept.
    rig.board.fake.failCommands(3, 1, QStringLiteral("^\\$110="));
    // The fixed answer replaces the board's own handling of the line, so the sender sees "ok"
    // while the board keeps its 500. Just the closing read can reveal that.
    rig.board.fake.setReply(QStringLiteral("^\\$111="), {QStringLiteral("ok")});
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(800);
    table(dialog->stepMotorsRows(), 3)->fields().at(1)->setValue(900);
    table(dialog->stepMotorsRows(), 3)->fields().at(2)->setValue(600);
    rig.clickOk();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    QVERIFY(rig.waitChainEnd());
    // Removes the handlers that this test put on the board once the chain is through with them.
    rig.board.fake.clearHandlers();
    // A refused line does not stop the others.
    QCOMPARE(rig.settingLines(), (QStringList{"$110=800.000000", "$111=900.000000", "$112=600.000000", "$$"}));
    // The dialog is gone: the main window's box names them.
    QVERIFY(testsupport::waitFor([]() { return !DialogRig::boxes().isEmpty(); }));
    QMessageBox *box = DialogRig::boxes().first();
    QCOMPARE(box->parentWidget(), rig.mainWindow.get());
    const QString text = box->text();
    QVERIFY2(text.contains(QLatin1String("Refused: $110=800.000000 (error:3)")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("Read back differently: $111: sent 900.000000, the controller holds 500.000000")),
             qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("$112")), qPrintable(text));
}

// Checks how the report sorts the lines when the link breaks in the middle of a chain: sent
// without an answer is kept apart from never sent.
void TestPropertiesDialog::lostLinkEndsTheChain()
{
    DialogRig rig;
    QVERIFY(rig.open());
    // Twenty settings the board holds.
    QStringList lines;
    // Twenty lines are enough to leave some on both sides of the break at the fifth. They are
    // built by hand, as the chain is started without a dialog.
    for (int key : {0, 1, 2, 3, 100, 101, 102, 103, 110, 111, 112, 113, 120, 121, 122, 123, 130, 131, 132, 133})
        lines << QStringLiteral("$%1=%2").arg(key).arg(controller::config::formatValue(key, 7));
    int settingLines = 0;
    QObject receiver;
    QObject::connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, &receiver,
                     [&](const QString &command) {
                         // Counts lines that begin with "$" and cuts the link on the fifth as it
                         // arrives, before its answer can reach the chain.
                         if (command.startsWith(QLatin1Char('$')) && ++settingLines == 5)
                             rig.board.fake.closeLink();
                     });
    bool finished = false;
    ConfigApplyChain::Report report;
    QVERIFY(ConfigApplyChain::start(rig.board.controller.get(), lines, DialogRig::interval,
                                    [&](const ConfigApplyChain::Report &r, controller::config::Config *read) {
                                        finished = true;
                                        report = r;
                                        // With the link gone there is no closing read, so the
                                        // callback gets a null configuration. The flag and the
                                        // report are stored before this check, because a failing
                                        // QVERIFY leaves just the lambda.
                                        QVERIFY(!read);
                                    }));
    QVERIFY(testsupport::waitFor([&finished]() { return finished; }));
    QVERIFY(report.linkLost);
    QCOMPARE(settingLines, 5);
    // The fifth went out but got no answer: the board may have stored it.
    // The fifteen behind it were never sent.
    QCOMPARE(report.unconfirmed, lines.mid(4, 1));
    QCOMPARE(report.unsent, lines.mid(5));
    QVERIFY(report.text().contains(QStringLiteral("Sent, not confirmed: %1").arg(lines.at(4))));
    QVERIFY(!report.text().contains(QStringLiteral("Not sent: %1").arg(lines.at(4))));
    QCOMPARE(report.refused, QStringList());
    QVERIFY(report.text().contains(QLatin1String("The connection to the controller was lost.")));

    // Without a session nothing starts.
    QVERIFY(!ConfigApplyChain::start(rig.board.controller.get(), lines, DialogRig::interval, {}));
}

void TestPropertiesDialog::unansweredLineEndsTheChain_data()
{
    QTest::addColumn<bool>("lost");
    QTest::newRow("the answer late") << false;
    QTest::newRow("the answer lost on its way") << true;
}

// A setting unanswered in time ends the chain with its message; the line
// given up holds nothing on the link afterwards: a jog line and a whole run
// go without a reset.
void TestPropertiesDialog::unansweredLineEndsTheChain()
{
    QFETCH(bool, lost);
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    // Shortens the wait for an answer from the default of 10000, so that the test does not have to
    // sit through it.
    dialog->setReplyTimeout(1);
    if (lost)
        rig.board.fake.dropReplies(1, QStringLiteral("^\\$110="));
    else
        rig.board.fake.holdReplies(1, QStringLiteral("^\\$110="));
    rig.showPage(frmCncProperties::StepMotorsPage);
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(800);
    table(dialog->stepMotorsRows(), 3)->fields().at(1)->setValue(900);
    rig.clickApply();
    QVERIFY(rig.waitChainEnd());
    // Shown over the dialog, which is still open.
    QVERIFY(testsupport::waitFor([]() { return !DialogRig::boxes().isEmpty(); }));
    QMessageBox *box = DialogRig::boxes().first();
    // The box belongs to the dialog here because Apply leaves it open; after an OK the main window
    // is the parent, as in notTakenSettingsAreNamed.
    QCOMPARE(box->parentWidget(), dialog);
    QVERIFY2(box->text().contains(QLatin1String("The controller did not answer in time."))
                 && box->text().contains(QLatin1String("Sent, not confirmed: $110=800.000000"))
                 && box->text().contains(QLatin1String("Not sent: $111=900.000000")),
             qPrintable(box->text()));
    // The unanswered line ends the chain on the spot: neither $111 nor the closing "$$" is sent.
    QCOMPARE(rig.settingLines(), QStringList{"$110=800.000000"});
    // Lets the late answer come in now, after its line was given up. It must not be taken for the
    // answer to anything sent afterwards.
    if (!lost)
        rig.board.fake.release();
    DialogRig::closeBoxes();
    QVERIFY(testsupport::boardIsFree(rig.board.controller.get()));
    rig.board.fake.clearRecord();
    const controller::command::TCommand jog = rig.board.controller->send(QStringLiteral("$J=G91X1F100"));
    QVERIFY(testsupport::waitFor([&jog]() { return jog->isOk(); }));
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("G1X%1F500").arg(i);
    auto run = rig.board.stringExecutor(lines);
    // The spy is attached before the start, so a run that finishes quickly is still noticed.
    QSignalSpy completed(run->executableSignals(), &ExecutableSignals::doneSuccessfully);
    run->start(rig.board.newContext());
    // It lives while it runs.
    run.reset();
    QVERIFY(testsupport::waitFor([&completed]() { return !completed.isEmpty(); }));
    // The jog and the run both need a link that no longer waits for the old line. All forty moves
    // must have reached the board.
    QCOMPARE(rig.board.fake.receivedCommands().filter(QStringLiteral("G1X")).size(), 40);
}

// Pages can refuse to be saved, with different results: a port conflict stops OK and keeps the
// dialog open, while a bad address leaves out just the network page and lets OK finish.
void TestPropertiesDialog::portRefusalStopsOk()
{
    DialogRig rig;
    // Gives the board the options whose pages this test uses, plasma and the network.
    rig.setBuildLine(QStringLiteral("PLASMA, THC"), QStringLiteral("[PLASMA, THC]"));
    rig.setBuildLine(QStringLiteral("ETHERNET"), QStringLiteral("[ETHERNET]"));
    // Plasma on the arc voltage of AIN1, the feed rate control on AIN1 too.
    for (const auto &setting : QList<QPair<int, const char *>>{
             {350, "1"}, {366, "1"}, {367, "3"}, {374, "4"}, {361, "0"}, {470, "1"}, {480, "1"},
             {452, "0"}, {456, "1"}, {301, "192"}, {302, "168"}, {303, "1"}, {304, "10"}, {305, "255"},
             {306, "255"}, {307, "255"}, {308, "0"}, {309, "192"}, {310, "168"}, {311, "1"}, {312, "1"}})
        rig.board.fake.setSetting(setting.first, QString::fromLatin1(setting.second));
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(800);
    rig.clickOk();
    // The plasma page refuses: the pages before it are applied, the dialog stays.
    QCOMPARE(rig.asked, QStringList{"Ports are the same|Arc voltage port and Feedback voltage port (Feed rate) the same!"});
    // The refusal does not undo the pages already collected: the rate from the step motor page is
    // sent even though the dialog stays open.
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$110=800.000000", "$$"}));
    QVERIFY(dialog->isVisible());

    // Apply on the feed rate page refuses as well and sends nothing.
    rig.asked.clear();
    rig.board.fake.clearRecord();
    rig.showPage(frmCncProperties::FeedRatePage);
    rig.clickApply();
    // The same conflict seen from the other side, so the two ports change places in the message.
    QCOMPARE(rig.asked, QStringList{"Ports are the same|Feedback voltage port and Arc voltage port (Plasma) the same!"});
    QCOMPARE(ConfigApplyChain::running(), 0);

    // An incomplete address: the network page writes nothing, the others go.
    rig.asked.clear();
    // Mode 0 takes the plasma page out of the conflict, so the OK below can pass it. The change
    // itself goes out as $350=0.
    rig.form()->plasma->findChild<QComboBox *>(QStringLiteral("cb_plasmaMode"))->setCurrentIndex(0);
    // Three of the four parts of an address. The port edit on the same page is good by itself, yet
    // it must not be sent either.
    rig.form()->ip->findChild<QLineEdit *>(QStringLiteral("leIp"))->setText(QStringLiteral("10.0.0"));
    rig.form()->ip->findChild<QSpinBox *>(QStringLiteral("spbTCPPort"))->setValue(2000);
    table(dialog->stepMotorsRows(), 3)->fields().at(1)->setValue(700);
    rig.clickOk();
    QCOMPARE(rig.asked.size(), 1);
    QVERIFY2(rig.asked.first().startsWith(QLatin1String("IP settings|IP address \"10.0.0\"")), qPrintable(rig.asked.first()));
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    QVERIFY(rig.waitChainEnd());
    QCOMPARE(rig.settingLines(), (QStringList{"$111=700.000000", "$350=0", "$$"}));
}

// A key that the configuration does not hold must be passed over, both when a page loads and when
// it saves. The first round ends with Cancel, the second with OK on a new dialog.
void TestPropertiesDialog::absentKeysDoNotThrow()
{
    DialogRig rig;
    QVERIFY(rig.open());
    // Keys the full configuration always holds, missing: every load, range,
    // reload and read-modify-write save skips them.
    for (int key : {int(ConfigKeys::PARKING_AXIS), int(ConfigKeys::MAX_TRAVEL_VALUE_X), int(ConfigKeys::AXIS_MAX_RATE_Y),
                    int(ConfigKeys::HOMING_ENABLE), int(ConfigKeys::CONTROL_SIGNALS_INVERT),
                    int(ConfigKeys::HOLD_ACTIONS_BITMAP), int(ConfigKeys::MAIN_CONTROL_CHANNEL),
                    int(ConfigKeys::PULLOUT_RATE), int(ConfigKeys::HOMING_PASSES)})
        rig.config().remove(key);
    frmCncProperties *dialog = rig.show();
    QVERIFY(dialog);
    rig.form()->checkBoxParkingEnable->setChecked(true);
    rig.form()->checkBoxHomingEnable->setChecked(true);
    rig.clickCancel();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));

    dialog = rig.show();
    rig.form()->checkBoxParkingEnable->setChecked(true);
    rig.form()->checkBoxParkingOnHold->setChecked(true);
    rig.form()->checkBoxHomingEnable->setChecked(true);
    // An edit whose key is present, to show that OK still works for the rest of the page set.
    table(dialog->stepMotorsRows(), 3)->fields().at(0)->setValue(800);
    rig.clickOk();
    QVERIFY(rig.waitChainEnd());
    const QStringList sent = rig.settingLines();
    QVERIFY2(sent.contains(QStringLiteral("$110=800.000000")), qPrintable(sent.join(' ')));
    // Both values are built by changing bits of the current one. With no current value there is
    // nothing to keep the other bits from, so no line may go out, even though the boxes were
    // ticked.
    for (const QString &line : sent)
        QVERIFY2(!line.startsWith(QLatin1String("$22=")) && !line.startsWith(QLatin1String("$63=")), qPrintable(line));
}

// The button puts default values into the fields of the current page and stops there. Sending them
// would take an Apply or OK, so no chain runs and the record stays empty.
void TestPropertiesDialog::restoreDefaultsFillsTheCurrentPage()
{
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    QPushButton *defaults = rig.form()->buttonBoxApplyDefaults->button(QDialogButtonBox::RestoreDefaults);
    QVERIFY(defaults);
    rig.showPage(frmCncProperties::MaximumTravelPage);
    defaults->click();
    // All six fields are compared, including the axes that the fake board does not have.
    QList<double> travel;
    for (QDoubleSpinBox *field : table(dialog->maxTravelRows(), 0)->fields())
        travel << field->value();
    QCOMPARE(travel, (QList<double>{1010, 1200, 90, 360, 360, 360}));
    QCOMPARE(static_cast<BaseAxesCbsLine *>(dialog->maxTravelRows().at(1))->boxes().at(5)->isChecked(), true);
    // The step motor page is left alone, and nothing is sent.
    QCOMPARE(table(dialog->stepMotorsRows(), 3)->fields().at(0)->value(), 500.0);
    QCOMPARE(ConfigApplyChain::running(), 0);

    rig.showPage(frmCncProperties::StepMotorsPage);
    defaults->click();
    QCOMPARE(table(dialog->stepMotorsRows(), 2)->fields().at(2)->value(), 800.0);
    QCOMPARE(table(dialog->stepMotorsRows(), 3)->fields().at(0)->value(), 12000.0);
    QCOMPARE(table(dialog->stepMotorsRows(), 4)->fields().at(3)->value(), 300.0);
    QCOMPARE(rig.form()->spinBoxDoubleArcTolerance->value(), 0.002);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
}

// Other tests replace the pause and the answer limit with their own, so the values a plain dialog
// starts with are pinned down here. No link is opened.
void TestPropertiesDialog::defaultPacing()
{
    DialogRig rig;
    frmCncProperties dialog;
    QCOMPARE(dialog.commandInterval(), 50);
    QCOMPARE(dialog.replyTimeout(), 10000);
    QCOMPARE(ConfigApplyChain::defaultInterval, 50);
}

// Registers the class with the test runner. The moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file.
QCNC_TEST(TestPropertiesDialog)
#include "TestPropertiesDialog.moc"
