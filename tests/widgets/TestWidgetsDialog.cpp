/*
 * Checks the message boxes and input dialogs that the widgets interface puts up, from their
 * creation to the answer they report. Before each test, init builds a main window with a
 * WidgetsInterface as its child and registers it through a provider, so AUserInterface::instance()
 * finds it. Most dialog tests then call openDialog, which creates a dialog through that interface
 * and waits for its box, and go on to inspect or answer the box. Boxes open on a later turn of the
 * event loop, except for askToContinue, which blocks and has to be answered from a timer.
 */
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WidgetsDialog.h"
#include "widgets/WidgetsInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Actions = QList<ADialog::Action>;
// Test data columns keep their values in a QVariant, which needs the list type to be declared. The
// macro must stand at global scope, ahead of the unnamed namespace.
Q_DECLARE_METATYPE(Actions)

namespace {
// The button of the box that carries the action.
QAbstractButton *buttonFor(QMessageBox *box, ADialog::Action action)
{
    // The action is stored on the button as a dynamic property holding its integer value. The
    // result is null when no button carries the action, which callers use to test for its
    // presence.
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *b : buttons) {
        if (b->property("action").toInt() == int(action))
            return b;
    }
    return nullptr;
}

ADialog::Action actionOf(QAbstractButton *button)
{
    // QMessageBox returns null when it has no default or escape button; mapping that to None lets
    // the tests compare it like any other action.
    return button ? ADialog::Action(button->property("action").toInt()) : ADialog::None;
}
} // namespace

class TestWidgetsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void instanceIsTheRegisteredInterface();
    void buttonsDefaultAndEscape_data();
    void buttonsDefaultAndEscape();
    void clickReportsActionOnceAndDeletesDialog_data();
    void clickReportsActionOnceAndDeletesDialog();
    void escapeReportsEscapeAction();
    void typeChoosesIcon_data();
    void typeChoosesIcon();
    void emptyTitleTakesMainWindowTitle();
    void settersBeforeShowingTakeEffect();
    void parentDeletedBeforeShowingNeverShows();
    void dialogDeletedFirstClosesBoxWithoutAnswer();
    void messageBoxOpensOnLaterTurn();
    void intInputReportsOnlyAcceptedValue();
    void continueQuestionContinuesOnlyOnContinue_data();
    void continueQuestionContinuesOnlyOnContinue();

private:
    // Creates a dialog through the interface and waits until its box is open.
    WidgetsDialog *openDialog(int type, const QString &title, const Actions &actions, QObject *parent = nullptr,
                              ADialog::Action defaultAction = ADialog::None);

    std::unique_ptr<QMainWindow> m_window;
    // Owned by m_window as its child, so it is never deleted here.
    WidgetsInterface *m_ui = nullptr;
    std::unique_ptr<testsupport::TestMainProvider> m_provider;
};

void TestWidgetsDialog::init()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Main window title"));
    m_window->resize(400, 300);
    m_window->show();
    m_ui = new WidgetsInterface(m_window.get());
    m_provider = std::make_unique<testsupport::TestMainProvider>();
    // From here on AUserInterface::instance() returns m_ui, until the provider is destroyed.
    m_provider->userInterfaceObject = m_ui;
}

void TestWidgetsDialog::cleanup()
{
    // The provider goes first because it still points to m_ui, which dies together with the
    // window.
    m_provider.reset();
    m_window.reset();
    m_ui = nullptr;
}

WidgetsDialog *TestWidgetsDialog::openDialog(int type, const QString &title, const Actions &actions, QObject *parent,
                                              ADialog::Action defaultAction)
{
    auto *dialog = qobject_cast<WidgetsDialog *>(
        AUserInterface::instance()->createDialog(parent, type, title, QStringLiteral("Question text"), actions));
    if (!dialog)
        return nullptr;
    // The box does not exist yet right after createDialog, so a default chosen now still reaches
    // it.
    dialog->setDefaultAction(defaultAction);
    // Runs the event loop for up to five seconds. A null result means a failed cast or a box that
    // never became visible, so callers check it before going on.
    if (!QTest::qWaitFor([&]() { return dialog->box() && dialog->box()->isVisible(); }, 5000))
        return nullptr;
    return dialog;
}

void TestWidgetsDialog::instanceIsTheRegisteredInterface()
{
    QCOMPARE(AUserInterface::instance(), static_cast<AUserInterface *>(m_ui));
    QCOMPARE(m_ui->parent(), static_cast<QObject *>(m_window.get()));
    // Without the provider the lookup gives null, although m_ui itself is still alive.
    m_provider.reset();
    QVERIFY(AUserInterface::instance() == nullptr);
}

void TestWidgetsDialog::buttonsDefaultAndEscape_data()
{
    QTest::addColumn<Actions>("actions");
    QTest::addColumn<int>("chosenDefault");
    QTest::addColumn<Actions>("buttons");
    QTest::addColumn<int>("defaultAction");
    QTest::addColumn<int>("escapeAction");

    using A = ADialog;
    const int none = A::None;
    // The default is the first accepting action in the list (Ok or Yes), and Escape stands for the
    // first rejecting one (Cancel, No or Abort). Skip and Forget count as neither, and an empty
    // list is replaced by a single Ok.
    QTest::newRow("empty list is Ok") << Actions() << none << Actions({A::Ok}) << int(A::Ok) << int(A::None);
    QTest::newRow("skip no yes") << Actions({A::Skip, A::No, A::Yes}) << none << Actions({A::Skip, A::No, A::Yes})
                                 << int(A::Yes) << int(A::No);
    QTest::newRow("ok cancel yes") << Actions({A::Ok, A::Cancel, A::Yes}) << none
                                   << Actions({A::Ok, A::Cancel, A::Yes}) << int(A::Ok) << int(A::Cancel);
    // Both Abort and No reject; Abort comes earlier in the list, so Escape means Abort.
    QTest::newRow("first reject wins") << Actions({A::Abort, A::No, A::Yes}) << none
                                       << Actions({A::Abort, A::No, A::Yes}) << int(A::Yes) << int(A::Abort);
    QTest::newRow("skip is neither") << Actions({A::Skip}) << none << Actions({A::Skip}) << int(A::None)
                                     << int(A::None);
    QTest::newRow("forget is neither") << Actions({A::Yes, A::Cancel, A::Forget}) << none
                                       << Actions({A::Yes, A::Cancel, A::Forget}) << int(A::Yes) << int(A::Cancel);
    // An explicit choice overrides the rule: Yes would be the default here, but Cancel was asked
    // for. The escape action is not affected.
    QTest::newRow("chosen default") << Actions({A::Yes, A::Cancel}) << int(A::Cancel) << Actions({A::Yes, A::Cancel})
                                    << int(A::Cancel) << int(A::Cancel);
    // 9 and None produce no button, which leaves Ok alone.
    QTest::newRow("unknown values add nothing")
        << Actions({A::Action(9), A::None, A::Ok}) << none << Actions({A::Ok}) << int(A::Ok) << int(A::None);
}

void TestWidgetsDialog::buttonsDefaultAndEscape()
{
    QFETCH(Actions, actions);
    QFETCH(int, chosenDefault);
    QFETCH(Actions, buttons);
    QFETCH(int, defaultAction);
    QFETCH(int, escapeAction);

    WidgetsDialog *dialog
        = openDialog(ADialog::Question, QStringLiteral("Title"), actions, nullptr, ADialog::Action(chosenDefault));
    QVERIFY(dialog);
    QMessageBox *box = dialog->box();

    Actions shown;
    const QList<QAbstractButton *> boxButtons = box->buttons();
    for (QAbstractButton *b : boxButtons)
        shown << actionOf(b);
    // The box arranges its buttons by role and platform style, not in the order of the list, so
    // both lists are sorted and only their contents are compared.
    std::sort(shown.begin(), shown.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(shown, buttons);
    QCOMPARE(int(actionOf(box->defaultButton())), defaultAction);
    QCOMPARE(int(actionOf(box->escapeButton())), escapeAction);
    // Skip and Forget get their own text and role. These checks apply only to rows that contain
    // them.
    if (QAbstractButton *skip = buttonFor(box, ADialog::Skip)) {
        QCOMPARE(skip->text(), QStringLiteral("&Skip"));
        QCOMPARE(box->buttonRole(skip), QMessageBox::DestructiveRole);
    }
    if (QAbstractButton *forget = buttonFor(box, ADialog::Forget)) {
        QCOMPARE(forget->text(), QStringLiteral("&Forget"));
        QCOMPARE(box->buttonRole(forget), QMessageBox::ActionRole);
    }
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    // The dialog was created with a null parent, yet its box belongs to the main window and is
    // modal to it.
    QCOMPARE(box->parentWidget(), static_cast<QWidget *>(m_window.get()));
    // No parent was given and no button clicked, so the test has to delete the dialog itself.
    delete dialog;
}

void TestWidgetsDialog::clickReportsActionOnceAndDeletesDialog_data()
{
    QTest::addColumn<Actions>("actions");
    QTest::addColumn<int>("clicked");
    QTest::newRow("ok of empty list") << Actions() << int(ADialog::Ok);
    QTest::newRow("skip") << Actions({ADialog::Skip, ADialog::No, ADialog::Yes}) << int(ADialog::Skip);
    QTest::newRow("abort") << Actions({ADialog::Ok, ADialog::Abort}) << int(ADialog::Abort);
}

void TestWidgetsDialog::clickReportsActionOnceAndDeletesDialog()
{
    QFETCH(Actions, actions);
    QFETCH(int, clicked);

    WidgetsDialog *dialog = openDialog(ADialog::Information, QStringLiteral("Title"), actions);
    QVERIFY(dialog);
    QSignalSpy finished(dialog, &ADialog::finished);
    // The guards become null when the objects are destroyed, which is how the deletion is observed
    // below.
    QPointer<WidgetsDialog> dialogGuard(dialog);
    QPointer<QMessageBox> boxGuard(dialog->box());
    QAbstractButton *button = buttonFor(dialog->box(), ADialog::Action(clicked));
    QVERIFY(button);
    // The answer is reported before click() returns, so the count can be checked at once; box and
    // dialog disappear later.
    button->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(int(finished.first().first().value<ADialog::Action>()), clicked);
    QTRY_VERIFY(boxGuard.isNull());
    QTRY_VERIFY(dialogGuard.isNull());
    // Counted again after both objects are gone, so closing and deleting must not report a second
    // answer.
    QCOMPARE(finished.count(), 1);
}

void TestWidgetsDialog::escapeReportsEscapeAction()
{
    WidgetsDialog *dialog =
        openDialog(ADialog::Question, QStringLiteral("Title"), {ADialog::Skip, ADialog::No, ADialog::Yes});
    QVERIFY(dialog);
    QSignalSpy finished(dialog, &ADialog::finished);
    // The actions are Skip, No and Yes. Skip comes first but does not reject, so Escape has to
    // report No.
    QTest::keyClick(dialog->box(), Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<ADialog::Action>(), ADialog::No);
}

void TestWidgetsDialog::typeChoosesIcon_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << 0 << int(QMessageBox::Information);
    QTest::newRow("question") << 1 << int(QMessageBox::Question);
    QTest::newRow("warning") << 2 << int(QMessageBox::Warning);
    QTest::newRow("critical") << 3 << int(QMessageBox::Critical);
    // Types outside 0 to 3, on either side, fall back to the information icon.
    QTest::newRow("7 is information") << 7 << int(QMessageBox::Information);
    QTest::newRow("-1 is information") << -1 << int(QMessageBox::Information);
}

void TestWidgetsDialog::typeChoosesIcon()
{
    QFETCH(int, type);
    QFETCH(int, icon);
    WidgetsDialog *dialog = openDialog(type, QStringLiteral("Title"), {ADialog::Ok});
    QVERIFY(dialog);
    QCOMPARE(int(dialog->box()->icon()), icon);
    QCOMPARE(dialog->box()->text(), QStringLiteral("Question text"));
    QCOMPARE(dialog->box()->windowTitle(), QStringLiteral("Title"));
    delete dialog;
}

void TestWidgetsDialog::emptyTitleTakesMainWindowTitle()
{
    WidgetsDialog *dialog = openDialog(ADialog::Warning, QString(), {ADialog::Ok});
    QVERIFY(dialog);
    // The replacement is visible in the dialog's own title as well as in the box.
    QCOMPARE(dialog->title(), QStringLiteral("Main window title"));
    QCOMPARE(dialog->box()->windowTitle(), QStringLiteral("Main window title"));
    delete dialog;
}

void TestWidgetsDialog::settersBeforeShowingTakeEffect()
{
    ADialog *dialog = m_ui->createDialog(nullptr, ADialog::Information, QStringLiteral("Old"), QStringLiteral("Old text"),
                                         {ADialog::Ok});
    // The setters run between creation and the first turn of the event loop. The box is built from
    // the values that hold when it opens, so none of the old ones may appear in it.
    dialog->setTitle(QStringLiteral("New"));
    dialog->setText(QStringLiteral("New text"));
    dialog->setType(ADialog::Critical);
    dialog->setActions({ADialog::Yes, ADialog::No});
    auto *widgetsDialog = qobject_cast<WidgetsDialog *>(dialog);
    QVERIFY(widgetsDialog);
    QVERIFY(widgetsDialog->box() == nullptr); // nothing shows inside the creating call
    QTRY_VERIFY(widgetsDialog->box() && widgetsDialog->box()->isVisible());
    QMessageBox *box = widgetsDialog->box();
    QCOMPARE(box->windowTitle(), QStringLiteral("New"));
    QCOMPARE(box->text(), QStringLiteral("New text"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // The new list replaces the single Ok instead of adding to it, and Yes becomes the default as
    // the first accepting action.
    QCOMPARE(box->buttons().size(), 2);
    QCOMPARE(actionOf(box->defaultButton()), ADialog::Yes);
    delete dialog;
}

void TestWidgetsDialog::parentDeletedBeforeShowingNeverShows()
{
    auto *parent = new QObject();
    QPointer<ADialog> dialog =
        m_ui->createDialog(parent, ADialog::Information, QStringLiteral("T"), QStringLiteral("X"), {ADialog::Ok});
    // The dialog is a child of this object and is destroyed with it, while its opening is still
    // pending.
    delete parent;
    QVERIFY(dialog.isNull());
    // Gives the postponed opening its chance to run; without this the next check would pass even
    // if a box were still to come. Boxes are children of the main window, so looking there is
    // enough.
    testsupport::drainPostedEvents();
    QVERIFY(m_window->findChildren<QMessageBox *>().isEmpty());
}

void TestWidgetsDialog::dialogDeletedFirstClosesBoxWithoutAnswer()
{
    auto *parent = new QObject();
    // Yes/No only: a box without Ok refuses a plain close.
    WidgetsDialog *dialog = openDialog(ADialog::Question, QStringLiteral("T"), {ADialog::Yes, ADialog::Skip}, parent);
    QVERIFY(dialog);
    QSignalSpy finished(dialog, &ADialog::finished);
    QPointer<QMessageBox> box(dialog->box());
    // Takes the dialog down while its box is open and unanswered.
    delete parent;
    QCOMPARE(finished.count(), 0);
    // The box may be gone already or only hidden at this point; it has to be destroyed soon after.
    QVERIFY(!box || !box->isVisible());
    QTRY_VERIFY(box.isNull());
}

void TestWidgetsDialog::messageBoxOpensOnLaterTurn()
{
    QMessageBox *box = showWarningMessage(m_window.get(), QStringLiteral("Title"), QStringLiteral("Text"),
                                          QMessageBox::Ok | QMessageBox::Cancel);
    QPointer<QMessageBox> guard(box);
    // The box is returned before it is shown, which leaves the caller time to add buttons or
    // change it.
    QVERIFY(!box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    // The caller still adds its own buttons before the box opens.
    QPushButton *extra = box->addButton(QStringLiteral("Later"), QMessageBox::ActionRole);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    // A button added by the caller closes the box too, and WA_DeleteOnClose then destroys it.
    extra->click();
    QTRY_VERIFY(guard.isNull());
}

void TestWidgetsDialog::intInputReportsOnlyAcceptedValue()
{
    QList<int> values;
    showIntInputDialog(m_window.get(), QStringLiteral("Search line by number"), QStringLiteral("Input line number"), 1,
                       0, 500, 1, [&](int v) { values << v; });
    // The function hands back no pointer here, so the dialog is looked up as a child of the
    // window.
    auto *dialog = m_window->findChild<QInputDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->intValue(), 1);
    QCOMPARE(dialog->intMaximum(), 500);
    QPointer<QInputDialog> guard(dialog);
    dialog->setIntValue(321);
    dialog->accept();
    // The callback runs inside accept(), so the value is in the list without any waiting.
    QCOMPARE(values, QList<int>({321}));
    // Waiting for the first dialog to go also matters for the lookup below, which could otherwise
    // find the old dialog instead of the new one.
    QTRY_VERIFY(guard.isNull());

    showIntInputDialog(m_window.get(), QStringLiteral("T"), QStringLiteral("L"), 5, 0, 10, 1,
                       [&](int v) { values << v; });
    dialog = m_window->findChild<QInputDialog *>();
    QVERIFY(dialog);
    dialog->reject();
    // Still only the 321 from before: rejecting must not call the callback with the 5 the dialog
    // started with.
    QCOMPARE(values, QList<int>({321}));
}

// The question before the machine moves on: only the Continue button
// continues; Return (on the default button), Escape and closing cancel.
void TestWidgetsDialog::continueQuestionContinuesOnlyOnContinue_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("continues");
    QTest::newRow("Continue") << "continue" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    // "Install tool N" from the keyboard: Alt and Continue's letter.
    QTest::newRow("Alt+O") << "alt+o" << true;
    QTest::newRow("a plain o, then Escape") << "o" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("Return") << "return" << false;
    QTest::newRow("closed") << "close" << false;
}

void TestWidgetsDialog::continueQuestionContinuesOnlyOnContinue()
{
    QFETCH(QString, answer);
    QFETCH(bool, continues);
    QStringList buttons;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box runs its own event loop: it is answered from a timer that
    // looks for it there.
    QTimer poll;
    poll.setInterval(5);
    // The lambda works on locals of this test. That holds because the poll timer is declared after
    // them and destroyed first, and because askToContinue does not return until the box is
    // answered.
    connect(&poll, &QTimer::timeout, this, [&]() {
        QMessageBox *box = nullptr;
        // Ticks that come before the box is visible find nothing and leave the timer running for
        // another try.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                box = b;
        }
        if (!box)
            return;
        // A button's letter works only in the active window, and the box's
        // activation comes as an event of its own that may still be on its
        // way when the box first shows: the key waits for it.
        if (answer == QLatin1String("alt+o") && QApplication::activeWindow() != box) {
            box->activateWindow();
            return;
        }
        // Stopped before answering, so a later tick cannot answer a second time or collect the
        // button texts twice.
        poll.stop();
        // Text, icon and button labels are copied while the box is open and compared after the
        // blocking call has returned.
        text = box->text();
        icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        if (answer == QLatin1String("continue")) {
            for (QAbstractButton *b : box->buttons()) {
                // The label contains the mnemonic marker, "C&ontinue", so the marker is removed
                // before comparing.
                if (QString(b->text()).remove(QLatin1Char('&')) == QLatin1String("Continue"))
                    b->click();
            }
        } else if (answer == QLatin1String("cancel")) {
            box->button(QMessageBox::Cancel)->click();
        } else if (answer == QLatin1String("alt+o")) {
            // The key is a fresh one, pressed after the box opened.
            QTest::keyClick(box, Qt::Key_O, Qt::AltModifier);
        } else if (answer == QLatin1String("o")) {
            // Typed on, meant for a field: it answers nothing.
            QTest::keyClick(box, Qt::Key_O);
            // Closes the box, which the plain letter must have left open. Had the letter counted
            // as Continue, the result would be true and the comparison with the expected false
            // would fail.
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (answer == QLatin1String("escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (answer == QLatin1String("return")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            box->close();
        }
    });
    // Has to be running before askToContinue is called, because that call returns only after an
    // answer.
    poll.start();
    const bool result = m_ui->askToContinue(QStringLiteral("Title"), QStringLiteral("Install tool 2"));
    QCOMPARE(result, continues);
    QCOMPARE(text, QStringLiteral("Install tool 2"));
    QCOMPARE(icon, QMessageBox::Question);
    // The order of the buttons depends on the platform style. Sorted by character code, "&" comes
    // before "C", so Cancel is listed first.
    buttons.sort();
    // Each with its Alt and letter, Cancel's its own.
    QCOMPARE(buttons, (QStringList{"&Cancel", "C&ontinue"}));
}

QCNC_TEST(TestWidgetsDialog)
#include "TestWidgetsDialog.moc"
