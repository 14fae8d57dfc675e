/*
 * Exercises the password of the controller properties from the stored column up to the buttons of
 * the Security page. SecurityRig joins a temporary database, a SecurityManager and a main
 * provider, and replaces both the password question and the message box with handlers. A test
 * queues answers, clicks a button on the page, and the handlers consume the answers in order while
 * noting what each question held. The result is then read from three sides: the raw column, the
 * manager's check and the buttons that show. Answers must be queued before the click that asks for
 * them.
 */
#include "settings/SettingsBase.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "ui/FileDialog.h"
#include "ui/properties/PasswordForm.h"
#include "ui/properties/SecurityManager.h"
#include "ui/properties/SecuritySettingWidget.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

// The mode travels through a QTest data column, and addColumn() and QFETCH need a type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(PasswordForm::Mode)

namespace {

using Answer = std::function<void(PasswordForm *)>;

// Types into the form as the user would and presses Save, or Cancel.
Answer typed(const QString &password, const QString &confirm = QString(), const QString &oldPassword = QString())
{
    // The texts are captured by value because the answer runs later, after typed() has returned.
    // All three lines are filled in whatever the mode, including those the mode hides.
    return [=](PasswordForm *form) {
        form->findChild<QLineEdit *>(QStringLiteral("line_oldPassword"))->setText(oldPassword);
        form->findChild<QLineEdit *>(QStringLiteral("line_password"))->setText(password);
        form->findChild<QLineEdit *>(QStringLiteral("line_confirmPassword"))->setText(confirm);
        form->findChild<QPushButton *>(QStringLiteral("btn_save"))->click();
    };
}
Answer cancelled()
{
    // findChild() matches the object name letter by letter, so this spelling has to stay equal to
    // the one in the form.
    return [](PasswordForm *form) { form->findChild<QPushButton *>(QStringLiteral("brn_cancel"))->click(); };
}

// A fresh configuration database (the built-in default, real SQLite), the
// security manager the program makes, the password questions answered in
// order by the test and the message boxes recorded as "title|text".
struct SecurityRig
{
    // The provider receives plain pointers to the database and the manager below; the rig itself
    // owns both. Members are destroyed in reverse order, so the manager goes before the database.
    testsupport::TestMainProvider main;
    std::unique_ptr<SettingsBase> database{SettingsBase::openTemporaryDefault(QStringLiteral("main"))};
    SecurityManager security;
    QList<Answer> answers;
    QStringList boxes;
    // What each question held when it came: "mode:old|password|confirm".
    QStringList questions;
    // Called at each question, before it is answered.
    std::function<void()> onQuestion;

    SecurityRig()
    {
        // Fewer rounds than the program's: the tests store many passwords.
        security.setIterations(1000);
        main.settingsBaseObject = database.get();
        main.securityManagerObject = &security;
        // Both handlers are global and capture this. The rig must therefore stay at its address,
        // and two rigs alive at once would take the handlers from each other.
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons) {
            boxes << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
        PasswordForm::setAskFunction([this](PasswordForm *form) {
            // Recorded before anything is typed, so the entry shows what the form brought along,
            // for example "1:||" for an empty change question.
            questions << QStringLiteral("%1:%2|%3|%4")
                             .arg(int(form->mode()))
                             .arg(form->oldPassword(), form->password(),
                                  form->findChild<QLineEdit *>(QStringLiteral("line_confirmPassword"))->text());
            if (onQuestion)
                onQuestion();
            // A question nobody expected is cancelled. Since a wrong password leads to another
            // question, this also keeps a failing test from asking for ever.
            if (answers.isEmpty())
                cancelled()(form);
            else
                answers.takeFirst()(form);
        });
    }
    ~SecurityRig()
    {
        // Clears the handlers before the members they refer to are gone.
        FileDialog::setAskFunction({});
        PasswordForm::setAskFunction({});
    }

    // The stored column of every row, "NULL" for NULL.
    QStringList stored()
    {
        QStringList list;
        auto query = database->executeQuery(QStringLiteral("SELECT mprop_change_password FROM security"));
        // NULL gets a text of its own because toString() turns it into an empty string, and a
        // deleted password (NULL) has to differ here from the empty text of a fresh database.
        while (query->next())
            list << (query->value(0).isNull() ? QStringLiteral("NULL") : query->value(0).toString());
        return list;
    }
    // Puts a raw text past the manager, for old or damaged contents. The UPDATE needs an existing
    // row to have any effect, and QVERIFY leaves only this helper on failure, though the test is
    // still marked as failed.
    void store(const QString &text)
    {
        QVERIFY(database->execute(QStringLiteral("UPDATE security SET mprop_change_password = :p"),
                                  {{QStringLiteral(":p"), text}}));
    }
};

// The buttons of the page that show: "set", "change", "delete".
QStringList shownButtons(SecuritySettingWidget &page)
{
    QStringList shown;
    const QPair<const char *, const char *> buttons[] = {
        {"btn_setPassword", "set"}, {"btn_changePassword", "change"}, {"btn_deletePassword", "delete"}};
    for (const auto &button : buttons) {
        // Asked relative to the page, since the tests do not show the page itself.
        if (page.findChild<QPushButton *>(QLatin1String(button.first))->isVisibleTo(&page))
            shown << QLatin1String(button.second);
    }
    return shown;
}

void click(SecuritySettingWidget &page, const char *name)
{
    page.findChild<QPushButton *>(QLatin1String(name))->click();
}

QStringList repeated(const QString &text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// The text the program stored before it salted its passwords: the MD5
// digest made into a string by Qt 5's QString(QByteArray).
QString legacyText(const QString &password)
{
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5);
    // The conversion loses data on purpose: in Qt 5 it decodes the digest as UTF-8 and ends at the
    // first zero byte. Bytes that are not valid UTF-8 become replacement characters, so the digest
    // cannot be recovered from the text.
    return QString(digest);
}

} // namespace

// The password of the controller properties: its storage in the "security"
// table, the question in its four modes and the Security page.
class TestPasswordLock : public QObject
{
    Q_OBJECT
private slots:
    void freshDatabaseHasNoPassword();
    void formModes_data();
    void formModes();
    void mismatchKeepsTheFormOpen();
    void setChangeAndDelete();
    void wrongOldPasswordAsksAgain_data();
    void wrongOldPasswordAsksAgain();
    void comparisonIsExact();
    void emptyPasswordLocks();
    void storedSaltedAndSlow();
    void legacyTextsStillUnlock();
    void missingRowIsInserted();
    void failedWriteIsShown();
};

void TestPasswordLock::freshDatabaseHasNoPassword()
{
    SecurityRig rig;
    // One row exists and its text is empty rather than NULL; a NULL would be listed as "NULL".
    QCOMPARE(rig.stored(), QStringList{QString()});
    QVERIFY(!rig.security.isPasswordSet());
    // Without a password the check fails even for the empty one, which keeps "none set" apart from
    // "set to an empty text".
    QVERIFY(!rig.security.checkPassword(QString()));
    SecuritySettingWidget page;
    QCOMPARE(shownButtons(page), QStringList{"set"});
}

void TestPasswordLock::formModes_data()
{
    QTest::addColumn<PasswordForm::Mode>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("passwordLabel");
    QTest::addColumn<QString>("button");

    // The third column tells which rows show, in the order old, password, confirm: "opc" means all
    // three and "-p-" the password alone.
    QTest::newRow("new") << PasswordForm::NewPassword << "New password" << "-pc" << "Password:" << "Save";
    QTest::newRow("change") << PasswordForm::ChangePassword << "Change password" << "opc" << "New password:" << "Save";
    QTest::newRow("delete") << PasswordForm::DeletePassword << "Delete password" << "-p-" << "Password:" << "Save";
    QTest::newRow("unlock") << PasswordForm::UnlockMenu << "Unlock menu" << "-p-" << "Password:" << "Unlock";
}

void TestPasswordLock::formModes()
{
    QFETCH(PasswordForm::Mode, mode);
    QFETCH(QString, title);
    QFETCH(QString, rows);
    QFETCH(QString, passwordLabel);
    QFETCH(QString, button);

    PasswordForm form(mode);
    QCOMPARE(form.windowTitle(), title);
    QString shown;
    shown += form.findChild<QWidget *>(QStringLiteral("w_oldPasswod"))->isVisibleTo(&form) ? 'o' : '-';
    shown += form.findChild<QWidget *>(QStringLiteral("w_newPasswod"))->isVisibleTo(&form) ? 'p' : '-';
    shown += form.findChild<QWidget *>(QStringLiteral("w_confirmPasswod"))->isVisibleTo(&form) ? 'c' : '-';
    QCOMPARE(shown, rows);
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lbl_password"))->text(), passwordLabel);
    QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("btn_save"))->text(), button);
    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("lbl_passwordEqual"))->isVisibleTo(&form));
    // All entry lines hide what is typed, including those in rows the mode does not show.
    for (auto *line : form.findChildren<QLineEdit *>())
        QCOMPARE(line->echoMode(), QLineEdit::Password);

    // Different entries: only the modes that compare them refuse.
    const bool compares = mode == PasswordForm::NewPassword || mode == PasswordForm::ChangePassword;
    typed(QStringLiteral("one"), QStringLiteral("two"))(&form);
    // A QDialog's result starts as Rejected, so this value also stands for a form that Save did
    // not close. Modes without a confirm row accept "one" although the confirm line holds "two".
    QCOMPARE(form.result(), compares ? int(QDialog::Rejected) : int(QDialog::Accepted));
}

void TestPasswordLock::mismatchKeepsTheFormOpen()
{
    PasswordForm form(PasswordForm::NewPassword);
    // Shown for real this time: whether the form stays open after Save can be seen only on a
    // visible window.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *mismatch = form.findChild<QLabel *>(QStringLiteral("lbl_passwordEqual"));
    typed(QStringLiteral("abc"), QStringLiteral("abd"))(&form);
    QVERIFY(form.isVisible());
    QVERIFY(mismatch->isVisible());
    QCOMPARE(mismatch->text(), QStringLiteral("Passwords mismatch"));
    typed(QStringLiteral("abc"), QStringLiteral("abc"))(&form);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The form is closed by now, so the label is asked relative to it; isVisible() would be false
    // in any case.
    QVERIFY(!mismatch->isVisibleTo(&form));
}

void TestPasswordLock::setChangeAndDelete()
{
    SecurityRig rig;
    SecuritySettingWidget page;

    // Queued ahead of the click because the click asks, gets its answer and stores before it
    // returns.
    rig.answers << typed(QStringLiteral("secret"), QStringLiteral("secret"));
    click(page, "btn_setPassword");
    QCOMPARE(shownButtons(page), (QStringList{"change", "delete"}));
    QVERIFY(rig.security.checkPassword(QStringLiteral("secret")));

    rig.answers << typed(QStringLiteral("next"), QStringLiteral("next"), QStringLiteral("secret"));
    click(page, "btn_changePassword");
    QVERIFY(rig.security.checkPassword(QStringLiteral("next")));
    QVERIFY(!rig.security.checkPassword(QStringLiteral("secret")));
    QCOMPARE(shownButtons(page), (QStringList{"change", "delete"}));

    // Deleting needs the current password alone; the confirm line stays empty and is not compared.
    rig.answers << typed(QStringLiteral("next"));
    click(page, "btn_deletePassword");
    QCOMPARE(rig.stored(), QStringList{"NULL"});
    QVERIFY(!rig.security.isPasswordSet());
    QCOMPARE(shownButtons(page), QStringList{"set"});
    // No step showed a message, and the three questions came in the modes 0 (new), 1 (change) and
    // 2 (delete), each with empty fields.
    QCOMPARE(rig.boxes, QStringList());
    QCOMPARE(rig.questions, (QStringList{"0:||", "1:||", "2:||"}));
}

void TestPasswordLock::wrongOldPasswordAsksAgain_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("finallyRight");

    QTest::newRow("change, then right") << "btn_changePassword" << true;
    QTest::newRow("change, then cancel") << "btn_changePassword" << false;
    QTest::newRow("delete, then right") << "btn_deletePassword" << true;
    QTest::newRow("delete, then cancel") << "btn_deletePassword" << false;
}

void TestPasswordLock::wrongOldPasswordAsksAgain()
{
    QFETCH(QString, button);
    QFETCH(bool, finallyRight);

    SecurityRig rig;
    // Stored before the page is made, so the page already starts with the change and delete
    // buttons.
    QVERIFY(rig.security.storePassword(QStringLiteral("secret")));
    const QStringList before = rig.stored();
    SecuritySettingWidget page;
    const bool change = button == QLatin1String("btn_changePassword");

    // The stored value never changes while the wrong password comes back.
    QStringList seen;
    // Reads the column at the moment of each question, which shows a write made too early even if
    // a later step put the old value back.
    rig.onQuestion = [&rig, &seen]() { seen << rig.stored().join(QString()); };
    // "Secret" differs from "secret" in case alone. For a change the wrong text goes into the old
    // password line, for a deletion into the password line.
    const auto wrong = change ? typed(QStringLiteral("new"), QStringLiteral("new"), QStringLiteral("Secret"))
                              : typed(QStringLiteral("Secret"));
    const auto right = change ? typed(QStringLiteral("new"), QStringLiteral("new"), QStringLiteral("secret"))
                              : typed(QStringLiteral("secret"));
    rig.answers << wrong << wrong << (finallyRight ? right : cancelled());
    click(page, button.toLatin1().constData());

    // Two wrong answers give two boxes; the third answer, right or cancelled, ends the questions
    // without one.
    QCOMPARE(rig.boxes, repeated(QStringLiteral("Incorrect password|The current password is incorrect"), 2));
    QCOMPARE(rig.questions.size(), 3);
    // Each question comes empty.
    for (const QString &question : qAsConst(rig.questions))
        QVERIFY2(question.endsWith(QLatin1String(":||")), qPrintable(question));
    // Three snapshots equal to the first value: one before each wrong answer and one before the
    // last.
    QCOMPARE(seen, repeated(before.join(QString()), 3));

    if (!finallyRight) {
        // Cancelling after wrong attempts leaves the column exactly as it was.
        QCOMPARE(rig.stored(), before);
    } else if (change) {
        QVERIFY(rig.security.checkPassword(QStringLiteral("new")));
    } else {
        QCOMPARE(rig.stored(), QStringList{"NULL"});
        QCOMPARE(shownButtons(page), QStringList{"set"});
    }
}

void TestPasswordLock::comparisonIsExact()
{
    SecurityRig rig;
    QVERIFY(rig.security.storePassword(QStringLiteral(" Päss word ")));
    QVERIFY(rig.security.checkPassword(QStringLiteral(" Päss word ")));
    // Each variant breaks one thing: the case, the outer spaces, an extra space at the end, or the
    // umlaut. The last is the empty text. Trimming or folding in the manager would let one of them
    // through.
    for (const QString &other : {QStringLiteral(" päss word "), QStringLiteral("Päss word"),
                                 QStringLiteral(" Päss word  "), QStringLiteral(" Pass word "), QString()})
        QVERIFY2(!rig.security.checkPassword(other), qPrintable(other));
}

void TestPasswordLock::emptyPasswordLocks()
{
    SecurityRig rig;
    SecuritySettingWidget page;
    // Two empty entries match, so the form accepts them.
    rig.answers << typed(QString(), QString());
    click(page, "btn_setPassword");
    // The stored text carries scheme, rounds, salt and key even for an empty password, so the
    // column is not empty and counts as set.
    QVERIFY(rig.security.isPasswordSet());
    QVERIFY(rig.security.checkPassword(QString()));
    QVERIFY(!rig.security.checkPassword(QStringLiteral(" ")));
    QCOMPARE(shownButtons(page), (QStringList{"change", "delete"}));
}

void TestPasswordLock::storedSaltedAndSlow()
{
    SecurityRig rig;
    QVERIFY(rig.security.storePassword(QStringLiteral("secret")));
    const QString first = rig.stored().first();
    QVERIFY(rig.security.storePassword(QStringLiteral("secret")));
    const QString second = rig.stored().first();
    // "pbkdf2-sha256$<iterations>$<salt>$<key>", a new salt each time.
    const QStringList parts = first.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
    QCOMPARE(parts.at(1), QStringLiteral("1000"));
    // The salt has 16 bytes and the key 32, the size of a SHA-256 digest, both stored as Base64.
    QCOMPARE(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
    // The same password stored twice gives different texts, because the salt is part of the text
    // and goes into the key.
    QVERIFY(first != second);
    QVERIFY(!first.contains(QStringLiteral("secret")));
    // The program's own rounds unless set.
    QCOMPARE(SecurityManager().iterations(), SecurityManager::defaultIterations);
    QVERIFY(SecurityManager::defaultIterations >= 100000);

    // A stored text that is not whole does not unlock, whatever is typed.
    for (const QString &broken :
         {parts.mid(0, 3).join(QLatin1Char('$')), QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(parts.at(2), parts.at(3)),
          QStringLiteral("pbkdf2-sha256$999999999$%1$%2").arg(parts.at(2), parts.at(3))}) {
        // The three texts lack the key, claim zero rounds, or claim 999999999 rounds. Each must be
        // turned down even though the right password is tried.
        rig.store(broken);
        QVERIFY2(!rig.security.checkPassword(QStringLiteral("secret")), qPrintable(broken));
    }
}

void TestPasswordLock::legacyTextsStillUnlock()
{
    SecurityRig rig;
    rig.store(legacyText(QStringLiteral("secret")));
    QVERIFY(rig.security.isPasswordSet());
    QVERIFY(rig.security.checkPassword(QStringLiteral("secret")));
    QVERIFY(!rig.security.checkPassword(QStringLiteral("Secret")));

    // A password whose digest has a zero byte at position 5: the old text
    // keeps only the five bytes before it.
    QString zeroAtFive;
    // About one digest in 256 has a zero at a given position, so a match normally turns up within
    // some hundreds of candidates. The limit merely ends the search if none does.
    for (int i = 0; zeroAtFive.isEmpty() && i < 100000; ++i) {
        const QString candidate = QStringLiteral("pw%1").arg(i);
        const QByteArray digest = QCryptographicHash::hash(candidate.toUtf8(), QCryptographicHash::Md5);
        // The five bytes before must be free of zeros, or the old text would be cut even earlier.
        if (digest.at(5) == '\0' && !digest.left(5).contains('\0'))
            zeroAtFive = candidate;
    }
    QVERIFY(!zeroAtFive.isEmpty());
    rig.store(legacyText(zeroAtFive));
    // Five bytes decode to at most five characters, and to fewer where several bytes form one.
    QVERIFY(rig.stored().first().size() <= 5);
    QVERIFY(rig.security.checkPassword(zeroAtFive));
    QVERIFY(!rig.security.checkPassword(QStringLiteral("secret")));

    // Changed on the page: the new form replaces the old text.
    SecuritySettingWidget page;
    rig.answers << typed(QStringLiteral("next"), QStringLiteral("next"), zeroAtFive);
    click(page, "btn_changePassword");
    // A change writes the salted form whatever the old text looked like, so an old text is gone
    // after the first change.
    QVERIFY(rig.stored().first().startsWith(QLatin1String("pbkdf2-sha256$")));
    QVERIFY(rig.security.checkPassword(QStringLiteral("next")));

    // The password whose old digest began with a zero byte gave an empty
    // text: "set" set nothing. Now it is a password like any other.
    QString zeroFirst;
    for (int i = 0; zeroFirst.isEmpty() && i < 100000; ++i) {
        const QString candidate = QStringLiteral("z%1").arg(i);
        if (QCryptographicHash::hash(candidate.toUtf8(), QCryptographicHash::Md5).at(0) == '\0')
            zeroFirst = candidate;
    }
    // A zero in the first byte leaves nothing of the digest, and an empty column reads as having
    // no password.
    QVERIFY(legacyText(zeroFirst).isEmpty());
    QVERIFY(rig.security.storePassword(zeroFirst));
    QVERIFY(rig.security.isPasswordSet());
    QVERIFY(rig.security.checkPassword(zeroFirst));
}

void TestPasswordLock::missingRowIsInserted()
{
    SecurityRig rig;
    // With no row left an UPDATE would match nothing and still succeed, so storing has to notice
    // this and insert a row.
    QVERIFY(rig.database->execute(QStringLiteral("DELETE FROM security")));
    QVERIFY(!rig.security.isPasswordSet());
    SecuritySettingWidget page;
    rig.answers << typed(QStringLiteral("secret"), QStringLiteral("secret"));
    click(page, "btn_setPassword");
    // Exactly one row: the password was inserted once, not added beside another.
    QCOMPARE(rig.stored().size(), 1);
    QVERIFY(rig.security.checkPassword(QStringLiteral("secret")));
    QCOMPARE(shownButtons(page), (QStringList{"change", "delete"}));
    QCOMPARE(rig.boxes, QStringList());
}

void TestPasswordLock::failedWriteIsShown()
{
    // A database that reads but does not take the write: the page says so.
    SecurityRig failing;
    // Both statements are blocked, since storing may update the row or insert one. RAISE(ABORT)
    // makes the statement fail and undoes it, while reads go on working.
    for (const char *event : {"UPDATE", "INSERT"})
        QVERIFY(failing.database->execute(
            QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON security BEGIN SELECT RAISE(ABORT, 'read only'); END")
                .arg(QLatin1String(event))));
    SecuritySettingWidget refused;
    failing.answers << typed(QStringLiteral("secret"), QStringLiteral("secret"));
    testsupport::MessageCapture log;
    click(refused, "btn_setPassword");
    QCOMPARE(failing.boxes, QStringList{"Security|The password could not be stored."});
    // The page goes by what is stored, not by what was typed, so it still offers to set a
    // password.
    QCOMPARE(shownButtons(refused), QStringList{"set"});
    QVERIFY(!failing.security.isPasswordSet());
}

QCNC_TEST(TestPasswordLock)
#include "TestPasswordLock.moc"
