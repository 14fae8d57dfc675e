/*
 * Checks the parameter form first as a widget built directly, then through
 * WidgetsInterface::askParameters(), which shows it modally and returns the entered texts. The
 * parameter names decide the rows, and the list of initial values may be shorter than the list of
 * names.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/ParametersDialog.h"
#include "widgets/WidgetsInterface.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The form in which $.input asks for parameters, under Xvfb: its rows,
// the file button, and what Ok and Cancel give back.
class TestParametersDialog : public QObject
{
    Q_OBJECT
private slots:
    void formShowsRowsAndFileButton();
    void okAndCancel_data();
    void okAndCancel();
};

void TestParametersDialog::formShowsRowsAndFileButton()
{
    // The prefix "file:" is cut from the label and adds a "..." button to that row. With one value
    // for two names, the second field starts empty.
    ParametersDialog dialog(QStringLiteral("Quorvel"), QString(), {QStringLiteral("A"), QStringLiteral("file:B")},
                            {QStringLiteral("1")});
    // The message passed in is empty, so the form shows its default text.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lbl_message"))->text(), QStringLiteral("Enter parameter values"));
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("A:")));
    QVERIFY(labels.contains(QStringLiteral("B:")));
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    int browse = 0;
    for (QPushButton *button : buttons)
        browse += button->text() == QLatin1String("...") ? 1 : 0;
    QCOMPARE(browse, 1);
    QCOMPARE(dialog.edits().size(), 2);
    // The initial value is selected, so typing replaces it.
    QCOMPARE(dialog.edits().first()->selectedText(), QStringLiteral("1"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(ParametersDialog::startFolder(QDir::tempPath()), QDir(QDir::tempPath()).absolutePath());
    // A path that does not exist gives an empty folder instead of an error.
    QCOMPARE(ParametersDialog::startFolder(QStringLiteral("/no/such/file")), QString());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/macro_input_form.png")));
}

void TestParametersDialog::okAndCancel_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("values");
    // Ok returns one text per parameter, with "" for the field left empty. Cancel returns an empty
    // list, so a caller can tell the two apart by size.
    QTest::newRow("Ok") << true << QStringList{"1", ""};
    QTest::newRow("Cancel") << false << QStringList();
}

void TestParametersDialog::okAndCancel()
{
    QFETCH(bool, ok);
    QFETCH(QStringList, values);
    QWidget window;
    WidgetsInterface ui(&window);
    // askParameters() blocks until the form closes. The click must be queued beforehand and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [ok]() {
        auto *dialog = qobject_cast<ParametersDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *box = dialog->findChild<QDialogButtonBox *>();
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(ui.askParameters(QStringLiteral("Quorvel"), QString(), {QStringLiteral("A"), QStringLiteral("file:B")},
                              {QStringLiteral("1")}),
             values);
}

QCNC_TEST(TestParametersDialog)
#include "TestParametersDialog.moc"
