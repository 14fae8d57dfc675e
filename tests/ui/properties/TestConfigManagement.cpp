/*
 * Clicks the buttons of the real properties dialog and checks what reaches a fake board, the disk
 * and the user. A test queues file names and answers in its DialogRig before the click that asks
 * for them; the messages then collect in asked and the lines sent to the board in settingLines.
 * Backup and sending run on after the click, so a test waits for the message first and then for
 * idleAgain. Refusals that need no board are compared right after the click.
 */
#include "controller/config/DefaultConfig.h"
#include "settings/MainSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "nodes/WorkProfile.h"
#include "tests/ui/properties/DialogRig.h"
#include "ui/properties/AxesCoordTable.h"
#include "controller/config/ConfigApplyChain.h"

#include <QDoubleSpinBox>

#include <QCryptographicHash>
#include <QLabel>
#include <QSignalSpy>

using controller::config::ConfigKeys;
using proptest::DialogRig;

// Needed to use the button type as a column of the reset test's data table. The macro has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Gives 32 lowercase hex digits. The case matters, as a restore takes an uppercase digest for a
// damaged file.
QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// A backup file: the digest line (CR LF), then the data as given.
QByteArray backup(const QByteArray &data)
{
    // The digest covers only what follows its line, so the data begins at byte 34: 32 digits plus
    // CR and LF.
    return md5Hex(data) + "\r\n" + data;
}

// Waits until the dialog is back in Idle with its buttons enabled.
bool idleAgain(DialogRig &rig)
{
    // The dialog pointer is tested first because the dialog may already be deleted. Idle alone is
    // not enough: a chain that is still running could go on sending lines into the next step of
    // the test.
    const bool idle = testsupport::waitFor([&rig]() {
        return rig.dialog && rig.dialog->mgmtState() == frmCncProperties::Idle && ConfigApplyChain::running() == 0;
    });
    // Lets events already posted run before the buttons are read. If the wait failed, the return
    // expression stops at idle and does not touch the form.
    testsupport::drainPostedEvents();
    return idle && rig.form()->pushButtonConfigRestore->isEnabled()
        && rig.form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->isEnabled();
}

// The messages are recorded as window title, a bar and the text; this gives the part before the
// text. It needs an existing dialog.
QString title(DialogRig &rig)
{
    return rig.dialog->windowTitle() + QLatin1Char('|');
}

} // namespace

// Backup, restore, settings upload and factory reset against the fake
// board, with files the tests write.
class TestConfigManagement : public QObject
{
    Q_OBJECT
private slots:
    void backupWritesADigestGuardedFile();
    void backupGivesUpAfterTheProtectionTime();
    void backupToAFolderThatIsNot();
    void restore_data();
    void restore();
    void restoreWithoutAFile();
    void restoreReportsWhatTheBoardDidNotTake();
    void upload();
    void reset_data();
    void reset();
    void showForgetsTheChosenFiles();
    void closedDuringARestore();
    void linkLostOrAbsent();
};

void TestConfigManagement::backupWritesADigestGuardedFile()
{
    DialogRig rig;
    testsupport::TempDir dir;
    // The trailing zeros are there on purpose: a value that passed through a number would lose
    // them, while the backup has to hold the board's own text.
    rig.board.fake.setSetting(11, QStringLiteral("0.0100"));
    QVERIFY(rig.open());
    // Set before the dialog is shown and before the spy exists, so that the spy counts only the
    // change made by the dialog.
    rig.settings->lastFolderCreateBackup.setValue(QStringLiteral("/nowhere"));
    frmCncProperties *dialog = rig.show();
    QSignalSpy folderChanges(rig.settings->lastFolderCreateBackup.events(), &AttrEvents::changed);
    const QString path = dir.filePath(QStringLiteral("machine.bkp"));
    // Queued before the click, as the dialog asks for the name while handling it.
    rig.saveNames << path;
    rig.form()->pushButtonConfigBackup->click();
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("Configuration is saved to:\n") + path});
    // A request is recorded as caption, suggested path and filter, joined by bars. The suggestion
    // joins the last folder with a default file name.
    QCOMPARE(rig.fileRequests,
             QStringList{"Save as|/nowhere/cnc_backup.bkp|Backup (*.bkp);;All files (*.*)"});
    QCOMPARE(folderChanges.size(), 1);
    QCOMPARE(rig.settings->lastFolderCreateBackup.value(), dir.path());
    QVERIFY(idleAgain(rig));

    const QByteArray bytes = dir.read(QStringLiteral("machine.bkp"));
    const int end = bytes.indexOf("\r\n");
    // The digest fills bytes 0 to 31, CR and LF follow at 32 and 33, and the data starts at 34.
    QCOMPARE(end, 32);
    const QByteArray data = bytes.mid(34);
    QCOMPARE(bytes.left(32), md5Hex(data));
    QVERIFY(data.endsWith("\r\n"));
    // Each LF must belong to a CR LF pair and no CR may be doubled, as would happen if line ends
    // were translated a second time on writing.
    QVERIFY(!data.contains("\r\r") && data.count('\n') == data.count("\r\n"));
    QStringList expected;
    for (auto it = rig.board.fake.settings().constBegin(); it != rig.board.fake.settings().constEnd(); ++it)
        expected << QStringLiteral("$%1=%2").arg(it.key()).arg(it.value());
    const QStringList lines = QString::fromLatin1(data).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines, expected);
    // Pins numeric order. Sorted as text, $10 would come before $2.
    QVERIFY(lines.indexOf(QStringLiteral("$2=0")) < lines.indexOf(QStringLiteral("$10=1")));
    QVERIFY(lines.contains(QStringLiteral("$11=0.0100")));

    // The same folder again: no notification; an existing file is replaced.
    rig.asked.clear();
    rig.fileRequests.clear();
    rig.saveNames << path;
    rig.form()->pushButtonConfigBackup->click();
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QCOMPARE(rig.fileRequests.first().section(QLatin1Char('|'), 1, 1), dir.filePath(QStringLiteral("cnc_backup.bkp")));
    // Still one: storing the folder that is already stored raises no further change.
    QCOMPARE(folderChanges.size(), 1);
    // Equal bytes also show that the old content was replaced and not appended to.
    QCOMPARE(dir.read(QStringLiteral("machine.bkp")), bytes);
    Q_UNUSED(dialog)
}

void TestConfigManagement::backupGivesUpAfterTheProtectionTime()
{
    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    // The default is checked before it is cut to 1, which lets the time run out at once instead of
    // after the full wait.
    QCOMPARE(dialog->protectionTime(), 5000);
    dialog->setProtectionTime(1);
    // The pattern matches only the line $$, the request for all settings. It is set after the
    // dialog is shown, so that it is the backup's request which goes unanswered.
    rig.board.fake.holdReplies(1, QStringLiteral("^\\$\\$$"));
    rig.saveNames << dir.filePath(QStringLiteral("late.bkp"));
    rig.form()->pushButtonConfigBackup->click();
    // Read straight after the click: the button must be disabled while the backup is still
    // waiting.
    QVERIFY(!rig.form()->pushButtonConfigBackup->isEnabled());
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("Backup configuration error. Please repeat the operation.")});
    QVERIFY(idleAgain(rig));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("late.bkp"))));

    // The answer that comes afterwards is ignored.
    rig.board.fake.release();
    // The held answer now arrives and the controller finishes its reading. Neither a second
    // message nor a file may come of it.
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.board.controller->isReadingConfig(); }));
    QVERIFY(rig.quiet());
    QCOMPARE(rig.asked.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("late.bkp"))));
}

void TestConfigManagement::backupToAFolderThatIsNot()
{
    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(rig.open());
    rig.show();
    // The parent folders do not exist and are not created by the backup, so opening the file
    // fails. The dialog has to return to Idle from this too.
    const QString path = dir.filePath(QStringLiteral("missing/folder/b.bkp"));
    rig.saveNames << path;
    rig.form()->pushButtonConfigBackup->click();
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("Can't open file:\n") + path});
    QVERIFY(idleAgain(rig));
}

void TestConfigManagement::restore_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("sent");

    // The keys are deliberately out of numeric order, 110, 100, 2, so the test can tell file order
    // from sorted order.
    const QByteArray data = "$110=700.000000\r\n$100=123.000000\r\n$2=3\r\n";
    const QStringList lines{"$110=700.000000", "$100=123.000000", "$2=3"};
    const QString damaged = QStringLiteral("Wrong format or damaged backup file provided, configuration cannot be restored.");
    const QString restored = QStringLiteral("Configuration is restored from:\n%1");
    // Byte 40 of the file is byte 6 of the data, after the 34 bytes of the digest line, so
    // $110=700 turns into $110=780. That is still a well-formed setting, so only the digest can
    // give the change away.
    QByteArray altered = backup(data);
    altered[40] = '8';

    QTest::newRow("valid, in file order") << backup(data) << restored << lines;
    QTest::newRow("uppercase digest") << md5Hex(data).toUpper() + "\r\n" + data << damaged << QStringList();
    QTest::newRow("blank after the digest") << md5Hex(data) + " \r\n" + data << damaged << QStringList();
    QTest::newRow("one data byte altered") << altered << damaged << QStringList();
    QTest::newRow("no bytes at all") << QByteArray() << damaged << QStringList();
    // The digest is correct here, so the file passes as undamaged and gets the message for an
    // empty one.
    QTest::newRow("digest of no data") << backup(QByteArray()) << QStringLiteral("Backup file is empty. Please select another file.")
                                       << QStringList();
    // The digest is made over the LF text and therefore matches. Lines are split at a bare LF as
    // well, and the last one needs no line end.
    QTest::newRow("line ends turned to LF") << backup("$110=700.000000\n$100=123.000000\n$2=3") << restored << lines;
    QTest::newRow("lines that are commands")
        << backup("$110=700.000000\r\nG0X10\r\n$H\r\n!\r\n\x18\r\n$100=abc\r\n")
        << QStringLiteral("The file holds lines that are not settings (lines 3, 4, 5, 6, 7): nothing is sent.")
        << QStringList();
    // There is data here, so the message differs from that of an empty file, but no line is left
    // once blanks are dropped.
    QTest::newRow("blank lines only") << backup("\r\n  \r\n\r\n") << QStringLiteral("The file holds no settings: nothing is sent.")
                                      << QStringList();
}

void TestConfigManagement::restore()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QStringList, sent);

    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("r.bkp"), content));
    const QString path = dir.filePath(QStringLiteral("r.bkp"));
    QVERIFY(rig.open());
    // The base work profile, as the main window makes it at a new session.
    rig.profiles.loadProfiles();
    rig.profiles.ensureBaseProfile();
    QVERIFY(rig.profiles.baseProfile());
    // Kept to compare with later: a refused file must leave the base profile's rate as it was.
    const int baseRate = rig.profiles.baseProfile()->maxRate(0);
    frmCncProperties *dialog = rig.show();
    rig.openNames << path;
    rig.form()->pushButtonConfigBrowse->click();
    QCOMPARE(dialog->restoreFileName(), path);
    QCOMPARE(rig.settings->lastFolderRestoreBackup.value(), dir.path());
    rig.form()->pushButtonConfigRestore->click();
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QVERIFY(idleAgain(rig));
    // The path is known only at run time, so the data rows carry %1 for it. Messages without the
    // marker are used as they are, since arg() would print a warning for them.
    QCOMPARE(rig.asked, QStringList{title(rig) + (message.contains(QLatin1String("%1")) ? message.arg(path) : message)});
    // After the last setting the board is asked for all settings again, hence the closing $$. A
    // file that is refused causes no traffic at all, not even that request.
    QStringList expected = sent;
    if (!expected.isEmpty())
        expected << QStringLiteral("$$");
    QCOMPARE(rig.settingLines(), expected);
    if (!sent.isEmpty()) {
        QCOMPARE(rig.board.fake.setting(110), QStringLiteral("700.000000"));
        QCOMPARE(rig.board.fake.setting(100), QStringLiteral("123.000000"));
        QCOMPARE(rig.board.fake.setting(2), QStringLiteral("3"));
        // The pages show what the board holds now.
        QCOMPARE(static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(2))->fields().at(0)->value(), 123.0);
        QCOMPARE(static_cast<BaseAxesCoordTable *>(dialog->stepMotorsRows().at(3))->fields().at(0)->value(), 700.0);
        // The base work profile follows the restored rates, in the table too.
        rig.profiles.loadProfiles();
        QCOMPARE(rig.profiles.baseProfile()->maxRate(0), 700);
    } else {
        QCOMPARE(rig.profiles.baseProfile()->maxRate(0), baseRate);
    }
}

void TestConfigManagement::restoreWithoutAFile()
{
    DialogRig rig;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    rig.form()->pushButtonConfigRestore->click();
    // Compared without waiting, because the refusal comes within the click itself.
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("Please select file to restore from.")});
    rig.asked.clear();
    rig.form()->pushButtonGrblUpload->click();
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("Please select file with GRBL settings.")});

    testsupport::TempDir dir;
    // Nothing is written under this name, so choosing the file works and only the restore finds
    // that it cannot be opened.
    const QString path = dir.filePath(QStringLiteral("gone.bkp"));
    rig.openNames << path;
    rig.form()->pushButtonConfigBrowse->click();
    rig.asked.clear();
    rig.form()->pushButtonConfigRestore->click();
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("Can't open file:\n") + path});
    // The cast gives both sides of QCOMPARE the same type, which the macro requires.
    QCOMPARE(dialog->mgmtState(), int(frmCncProperties::Idle));
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
}

void TestConfigManagement::restoreReportsWhatTheBoardDidNotTake()
{
    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("r.bkp"), backup("$110=700.000000\r\n$111=650.000000\r\n")));
    QVERIFY(rig.open());
    rig.show();
    // The board answers the $110 line with error 3, which has to reappear in the message as
    // error:3.
    rig.board.fake.failCommands(3, 1, QStringLiteral("^\\$110="));
    rig.openNames << dir.filePath(QStringLiteral("r.bkp"));
    rig.form()->pushButtonConfigBrowse->click();
    rig.form()->pushButtonConfigRestore->click();
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QVERIFY(idleAgain(rig));
    QCOMPARE(rig.asked.size(), 1);
    const QString text = rig.asked.first();
    QVERIFY2(text.contains(QLatin1String("was not restored completely")) && text.contains(QLatin1String("Refused: $110=700.000000 (error:3)")),
             qPrintable(text));
    // A refused line does not end the sequence: $111 is still sent, and the settings are read back
    // at the end.
    QCOMPARE(rig.settingLines(), (QStringList{"$110=700.000000", "$111=650.000000", "$$"}));
}

void TestConfigManagement::upload()
{
    DialogRig rig;
    testsupport::TempDir dir;
    // A settings file has no digest line. Blanks and tabs around a line are trimmed and empty
    // lines skipped, so exactly two settings remain.
    QVERIFY(dir.write(QStringLiteral("s.txt"), "  $110=700.000000  \n\n\t$111=650.000000\n   \n"));
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    QVERIFY(rig.open());
    rig.profiles.loadProfiles();
    rig.profiles.ensureBaseProfile();
    QVERIFY(rig.profiles.baseProfile());
    const int baseRate = rig.profiles.baseProfile()->maxRate(0);
    frmCncProperties *dialog = rig.show();
    rig.openNames << path;
    rig.form()->pushButtonGrblBrowse->click();
    QCOMPARE(dialog->grblFileName(), path);
    // The section from index 2 on is the filter; caption and suggested path are left out of the
    // comparison.
    QCOMPARE(rig.fileRequests.last().section(QLatin1Char('|'), 2), QStringLiteral("GRBL settings files (*.txt);;All files (*.*)"));
    rig.form()->pushButtonGrblUpload->click();
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QVERIFY(idleAgain(rig));
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("GRBL settings are restored from:\n") + path});
    QCOMPARE(rig.settingLines(), (QStringList{"$110=700.000000", "$111=650.000000", "$$"}));
    // An upload leaves the base work profile as it was.
    rig.profiles.loadProfiles();
    QCOMPARE(rig.profiles.baseProfile()->maxRate(0), baseRate);

    // A command in a settings file is not sent either.
    QVERIFY(dir.write(QStringLiteral("h.txt"), "$110=500.000000\n$H\n"));
    rig.asked.clear();
    // Clears what the first upload sent, so that the empty list expected at the end speaks for the
    // second file alone.
    rig.board.fake.clearRecord();
    rig.openNames << dir.filePath(QStringLiteral("h.txt"));
    rig.form()->pushButtonGrblBrowse->click();
    rig.form()->pushButtonGrblUpload->click();
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("The file holds lines that are not settings (lines 2): nothing is sent.")});
    QVERIFY(rig.quiet());
    QCOMPARE(rig.settingLines(), QStringList());
}

void TestConfigManagement::reset_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes") << QMessageBox::Yes;
    QTest::newRow("no") << QMessageBox::No;
    // Dismissing the question without a choice counts as a refusal, like No.
    QTest::newRow("escape or closed") << QMessageBox::NoButton;
}

void TestConfigManagement::reset()
{
    QFETCH(QMessageBox::StandardButton, answer);
    DialogRig rig;
    QVERIFY(rig.open());
    // Made without a parent, so the unique_ptr is its only owner.
    const std::unique_ptr<controller::config::Config> defaults(controller::config::newResetConfig(rig.info(), nullptr));
    // The board holds every setting it has a default for, each one off.
    for (auto it = defaults->values().constBegin(); it != defaults->values().constEnd(); ++it)
        rig.board.fake.setSetting(it.key(), QStringLiteral("9"));
    rig.show();
    // Queued before the click, because the question is asked while the click is handled.
    rig.answers << answer;
    rig.form()->pushButtonConfigReset->click();
    QCOMPARE(rig.asked.first(),
             QStringLiteral("Reset to defaults|You are going to reset configuration to factory settings, continue?"));
    if (answer != QMessageBox::Yes) {
        QVERIFY(rig.quiet());
        QCOMPARE(rig.settingLines(), QStringList());
        QCOMPARE(rig.asked.size(), 1);
        QCOMPARE(rig.dialog->mgmtState(), int(frmCncProperties::Idle));
        return;
    }
    // The first entry is the question and the second the result, so the wait is for two. It is
    // given a longer limit because a reset sends one command for each default.
    QVERIFY(testsupport::waitFor([&rig]() { return rig.asked.size() == 2; }, 30000));
    QVERIFY(idleAgain(rig));
    QCOMPARE(rig.asked.last(), title(rig) + QStringLiteral("Configuration is reset to defaults."));
    QStringList expected = defaults->toCommands();
    expected << QStringLiteral("$$");
    QCOMPARE(rig.settingLines(), expected);
    // The expected list above is made from the same defaults, so it would not show key 452
    // slipping into them. This check does.
    for (const QString &line : rig.settingLines())
        QVERIFY(!line.startsWith(QLatin1String("$452=")));
}

void TestConfigManagement::showForgetsTheChosenFiles()
{
    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(rig.open());
    frmCncProperties *dialog = rig.show();
    // The name contains markup on purpose; the file need not exist, as it is only chosen and not
    // opened.
    const QString path = dir.filePath(QStringLiteral("<b>x</b>.bkp"));
    // The two Browse clicks take the names in this order, the backup first.
    rig.openNames << path << dir.filePath(QStringLiteral("s.txt"));
    rig.form()->pushButtonConfigBrowse->click();
    rig.form()->pushButtonGrblBrowse->click();
    const QString label = rig.form()->labelConfigRestoreSelectedFileName->text();
    // The label shows rich text, so the name has to be escaped. Otherwise the <b> in it would be
    // read as a tag and vanish from the path on show.
    QVERIFY2(label.contains(path.toHtmlEscaped()) && !label.contains(QLatin1String("<b>x")), qPrintable(label));
    QVERIFY(label.contains(QLatin1String("color:#008000;")));

    // Hidden and not closed, so the same dialog object is shown again and has to clear its choices
    // itself.
    dialog->hide();
    dialog->show();
    QVERIFY(idleAgain(rig));
    QCOMPARE(dialog->restoreFileName(), QString());
    QCOMPARE(dialog->grblFileName(), QString());
    QCOMPARE(rig.form()->labelConfigRestoreSelectedFileName->text(), QString());
    QCOMPARE(rig.form()->labelGrblSelectedFileName->text(), QString());
}

void TestConfigManagement::closedDuringARestore()
{
    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("r.bkp"), backup("$110=700.000000\r\n$111=650.000000\r\n$112=600.000000\r\n")));
    QVERIFY(rig.open());
    rig.show();
    // Holding the answer to the first line keeps the restore unfinished at the moment the dialog
    // is closed.
    rig.board.fake.holdReplies(1, QStringLiteral("^\\$110="));
    rig.openNames << dir.filePath(QStringLiteral("r.bkp"));
    rig.form()->pushButtonConfigBrowse->click();
    rig.form()->pushButtonConfigRestore->click();
    QVERIFY(testsupport::waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    rig.dialog->close();
    // Waits until the dialog object is deleted, not just hidden. Only then is the answer released,
    // so the rest of the sequence has to run without the dialog.
    QVERIFY(testsupport::waitFor([&rig]() { return rig.dialog.isNull(); }));
    rig.board.fake.release();
    QVERIFY(rig.waitChainEnd());
    QVERIFY(rig.quiet());
    // Closing does not cut the restore short: the remaining lines and the final $$ still go out,
    // which keeps the board from being left with half a file.
    QCOMPARE(rig.settingLines(), (QStringList{"$110=700.000000", "$111=650.000000", "$112=600.000000", "$$"}));
    // With the dialog gone the result is not reported, and no message box may stay open.
    QCOMPARE(rig.asked, QStringList());
    QCOMPARE(DialogRig::boxes(), QList<QMessageBox *>());
}

void TestConfigManagement::linkLostOrAbsent()
{
    DialogRig rig;
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("r.bkp"), backup("$110=700.000000\r\n$111=650.000000\r\n$112=600.000000\r\n")));
    QVERIFY(rig.open());
    rig.show();
    rig.openNames << dir.filePath(QStringLiteral("r.bkp"));
    rig.form()->pushButtonConfigBrowse->click();

    // The link goes during the chain: the user is told, the dialog is idle.
    // (It is not opened again within the test.)
    rig.board.link()->setReopenDelay(3600 * 1000);
    // Declared after the rig and so destroyed before it, which ends the connection while the rig
    // captured by the lambda still exists.
    QObject receiver;
    // The link closes when $111 arrives, before it is confirmed. That puts each line in a
    // different state: $110 is confirmed, $111 sent but not confirmed, $112 not sent.
    QObject::connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, &receiver, [&rig](const QString &c) {
        if (c.startsWith(QLatin1String("$111=")))
            rig.board.fake.closeLink();
    });
    rig.form()->pushButtonConfigRestore->click();
    QVERIFY(testsupport::waitFor([&rig]() { return !rig.asked.isEmpty(); }));
    QVERIFY(idleAgain(rig));
    const QString text = rig.asked.first();
    QVERIFY2(text.contains(QLatin1String("The connection to the controller was lost.")) &&
                 text.contains(QLatin1String("Sent, not confirmed: $111=650.000000")) &&
                 text.contains(QLatin1String("Not sent: $112=600.000000")),
             qPrintable(text));

    // No session at all: told, nothing waits.
    QVERIFY(!rig.board.controller->session());
    rig.asked.clear();
    // The file chosen earlier is still selected, so this click gets as far as the check for a
    // connection.
    rig.form()->pushButtonConfigRestore->click();
    QCOMPARE(rig.asked, QStringList{title(rig) + QStringLiteral("The controller is not connected: nothing is sent.")});
    QVERIFY(idleAgain(rig));
}

QCNC_TEST(TestConfigManagement)
#include "TestConfigManagement.moc"
