#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "widgets/FileDialog.h"
#include "widgets/FreshKeys.h"
#include "widgets/MotionQuestion.h"
#include "widgets/WidgetsDialog.h"
#include "widgets/WidgetsInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using Actions = QList<ADialog::Action>;
Q_DECLARE_METATYPE(Actions)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

namespace {

// The open message box, once it is shown.
QMessageBox *openBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// Key events as the platform hands them on, with time stamps: a press goes
// through the shortcut map first (the buttons' letters), then to the
// widget with the focus.
ulong clock = 1000;

void sendKey(QWidget *window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    clock += 30;
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key).toLower()) : QString();
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(target, clock, key, modifiers, text, autoRepeat))
        return;
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    event.setTimestamp(clock);
    QApplication::sendEvent(target, &event);
}

// Y goes down in the window before a question opens (the key that asked
// it, or answered the one before: "y" presses a box's Yes).
void holdY(QWidget *window)
{
    sendKey(window, QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, false);
}

void releaseY(QWidget *window)
{
    sendKey(window, QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier, false);
}

// What the operator does to the open box: "Return", "Space", "Escape",
// "close" (the window's close button), "held y" (Y, held from before the
// box opened, repeats into it), "y" (Y let go and pressed again, no Alt),
// "alt+y" (the same with Alt), "Tab Space" (Tab, then Space).
void answerBy(QMessageBox *box, const QString &how)
{
    if (how == QLatin1String("Return")) {
        sendKey(box, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, false);
    } else if (how == QLatin1String("Space")) {
        sendKey(box, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, false);
    } else if (how == QLatin1String("Escape")) {
        sendKey(box, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, false);
    } else if (how == QLatin1String("close")) {
        box->close();
    } else if (how == QLatin1String("held y")) {
        for (int i = 0; i < 3; ++i) {
            sendKey(box, QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier, true);
            sendKey(box, QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, true);
        }
        // A repeat that reaches Qt as a release and a press at one time.
        clock += 30;
        for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            QKeyEvent event(type, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"), false);
            event.setTimestamp(clock);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &event);
        }
    } else if (how == QLatin1String("y") || how == QLatin1String("Y")) {
        sendKey(box, QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyPress, Qt::Key_Y, how == QLatin1String("Y") ? Qt::ShiftModifier : Qt::NoModifier,
                false);
    } else if (how.startsWith(QLatin1String("alt+")) && how.size() == 5) {
        // A button's shortcut works in the active window.
        const auto key = Qt::Key(Qt::Key_A + (how.at(4).unicode() - u'a'));
        box->activateWindow();
        testsupport::waitFor([box]() { return QApplication::activeWindow() == box; }, 10000);
        sendKey(box, QEvent::KeyRelease, key, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyPress, key, Qt::AltModifier, false);
    } else if (how == QLatin1String("o")) {
        sendKey(box, QEvent::KeyRelease, Qt::Key_O, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, false);
    } else if (how == QLatin1String("Tab Space")) {
        sendKey(box, QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false);
        sendKey(box, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, false);
    }
}

// A click by a button's letter is animated: it ends on a timer.
bool answersLater(const QString &how)
{
    return how.startsWith(QLatin1String("alt+"));
}

// An animated click shows its button down at once.
bool buttonOnItsWayDown(QMessageBox *box)
{
    const QList<QAbstractButton *> buttons = box->buttons();
    return std::any_of(buttons.begin(), buttons.end(), [](QAbstractButton *button) { return button->isDown(); });
}

} // namespace

// The questions whose answer may move the machine, as the widgets ask them
// and as code without widgets asks them: the safe answer is the default
// and the escape button and holds the focus, so Return, Space, Tab and
// Space, Escape and the close button all keep the machine still; a key held
// from before the box appeared never answers, nor does a plain letter; Alt
// and a button's letter, pressed afresh, does. A box without a safe answer
// gets a Close.
class TestMotionQuestion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void safeAction_data();
    void safeAction();
    void widgetsQuestion_data();
    void widgetsQuestion();
    void questionOfCodeWithoutWidgets_data();
    void questionOfCodeWithoutWidgets();
    void continueQuestion_data();
    void continueQuestion();
};

void TestMotionQuestion::initTestCase()
{
    HeldKeys::watch();
    FileDialog::setAskFunction({});
}

void TestMotionQuestion::safeAction_data()
{
    QTest::addColumn<Actions>("actions");
    QTest::addColumn<int>("safe");
    using A = ADialog;
    QTest::newRow("yes no") << Actions({A::Yes, A::No}) << int(A::No);
    QTest::newRow("yes cancel forget") << Actions({A::Yes, A::Cancel, A::Forget}) << int(A::Cancel);
    QTest::newRow("ok abort") << Actions({A::Ok, A::Abort}) << int(A::Abort);
    // No besides Cancel still goes on (without the safe position).
    QTest::newRow("cancel before no") << Actions({A::Yes, A::No, A::Cancel}) << int(A::Cancel);
    QTest::newRow("ok cancel skip") << Actions({A::Ok, A::Cancel, A::Skip}) << int(A::Cancel);
    QTest::newRow("none keeps still") << Actions({A::Ok, A::Skip}) << int(A::None);
}

void TestMotionQuestion::safeAction()
{
    QFETCH(Actions, actions);
    QFETCH(int, safe);
    QMainWindow window;
    WidgetsInterface ui(&window);
    std::unique_ptr<ADialog> dialog(ui.askBeforeMotion(nullptr, ADialog::Question, QString(), QStringLiteral("Go?"), actions));
    QVERIFY(dialog->guardsMotion());
    QCOMPARE(int(dialog->safeAction()), safe);
    QCOMPARE(int(dialog->defaultAction()), safe);
    // A plain question is none of that.
    std::unique_ptr<ADialog> plain(ui.createDialog(nullptr, ADialog::Question, QString(), QStringLiteral("Save?"), actions));
    QVERIFY(!plain->guardsMotion());
    QCOMPARE(int(plain->defaultAction()), int(ADialog::None));
}

void TestMotionQuestion::widgetsQuestion_data()
{
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer"); // 0: still open after it
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButtons yesCancel = QMessageBox::Yes | QMessageBox::Cancel;
    const QMessageBox::StandardButtons three = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QTest::newRow("yes/no, Return") << yesNo << "Return" << int(QMessageBox::No);
    QTest::newRow("yes/no, Space") << yesNo << "Space" << int(QMessageBox::No);
    QTest::newRow("yes/no, Escape") << yesNo << "Escape" << int(QMessageBox::No);
    QTest::newRow("yes/no, closed") << yesNo << "close" << int(QMessageBox::No);
    QTest::newRow("yes/no, held y") << yesNo << "held y" << 0;
    // The operator typing on in a field the box took the keyboard from.
    QTest::newRow("yes/no, a plain y") << yesNo << "y" << 0;
    QTest::newRow("yes/no, Shift+Y") << yesNo << "Y" << 0;
    QTest::newRow("yes/no, a fresh Alt+Y") << yesNo << "alt+y" << int(QMessageBox::Yes);
    QTest::newRow("yes/no, Tab and Space") << yesNo << "Tab Space" << int(QMessageBox::No);
    QTest::newRow("yes/cancel, Tab and Space") << yesCancel << "Tab Space" << int(QMessageBox::Cancel);
    QTest::newRow("yes/cancel, Return") << yesCancel << "Return" << int(QMessageBox::Cancel);
    QTest::newRow("yes/cancel, Escape") << yesCancel << "Escape" << int(QMessageBox::Cancel);
    QTest::newRow("yes/no/cancel, Return") << three << "Return" << int(QMessageBox::Cancel);
    QTest::newRow("yes/no/cancel, Escape") << three << "Escape" << int(QMessageBox::Cancel);
    QTest::newRow("yes/no/cancel, closed") << three << "close" << int(QMessageBox::Cancel);
}

void TestMotionQuestion::widgetsQuestion()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    holdY(&window);
    QString defaultText;
    bool stillOpen = false;
    QTimer::singleShot(0, &window, [&]() {
        QMessageBox *box = openBox();
        if (!box)
            return;
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        answerBy(box, how);
        // A button's letter clicks on a timer: any other answer has closed
        // the box by now, or never will.
        if (answersLater(how))
            testsupport::waitFor([&]() { return !box->isVisible(); }, 10000);
        stillOpen = openBox() == box && box->isVisible() && !buttonOnItsWayDown(box);
        if (openBox() == box && box->isVisible())
            box->done(QMessageBox::NoButton);
    });
    const QMessageBox::StandardButton chosen =
        FileDialog::askBeforeMotion(&window, QMessageBox::Question, QStringLiteral("Title"), QStringLiteral("Go?"), buttons);
    releaseY(&window);
    // Every answer has its Alt and letter.
    QCOMPARE(defaultText, buttons.testFlag(QMessageBox::Cancel) ? QStringLiteral("&Cancel") : QStringLiteral("&No"));
    if (answer == 0)
        QVERIFY(stillOpen);
    else
        QCOMPARE(int(chosen), answer);
}

void TestMotionQuestion::questionOfCodeWithoutWidgets_data()
{
    QTest::addColumn<Actions>("actions");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer"); // -1: still open
    QTest::addColumn<QString>("safeText"); // of the default button
    using A = ADialog;
    QTest::newRow("hard limits, Return") << Actions({A::Yes, A::No}) << "Return" << int(A::No) << "&No";
    QTest::newRow("hard limits, Escape") << Actions({A::Yes, A::No}) << "Escape" << int(A::No) << "&No";
    QTest::newRow("hard limits, closed") << Actions({A::Yes, A::No}) << "close" << int(A::No) << "&No";
    QTest::newRow("hard limits, held y") << Actions({A::Yes, A::No}) << "held y" << -1 << "&No";
    QTest::newRow("homing and resume, a plain y") << Actions({A::Yes, A::No}) << "y" << -1 << "&No";
    QTest::newRow("hard limits, fresh Alt+Y") << Actions({A::Yes, A::No}) << "alt+y" << int(A::Yes) << "&No";
    QTest::newRow("hard limits, Tab and Space") << Actions({A::Yes, A::No}) << "Tab Space" << int(A::No) << "&No";
    // No answer keeps still: a Close of its own does, and holds the keys.
    QTest::newRow("no safe answer, Return") << Actions({A::Ok, A::Skip}) << "Return" << int(A::None) << "&Close";
    QTest::newRow("no safe answer, Space") << Actions({A::Ok, A::Skip}) << "Space" << int(A::None) << "&Close";
    QTest::newRow("no safe answer, Tab and Space") << Actions({A::Ok, A::Skip}) << "Tab Space" << int(A::None)
                                                   << "&Close";
    QTest::newRow("resume offer, Return") << Actions({A::Yes, A::Cancel, A::Forget}) << "Return" << int(A::Cancel)
                                          << "&Cancel";
    QTest::newRow("resume offer, Space") << Actions({A::Yes, A::Cancel, A::Forget}) << "Space" << int(A::Cancel)
                                         << "&Cancel";
    QTest::newRow("pause after a pass, Return") << Actions({A::Ok, A::Abort}) << "Return" << int(A::Abort) << "&Abort";
    // "Pause before next task": OK goes on, from the keyboard too (Alt+O),
    // and a plain letter answers nothing.
    QTest::newRow("pause before next task, fresh Alt+O") << Actions({A::Ok, A::Cancel}) << "alt+o" << int(A::Ok)
                                                         << "&Cancel";
    QTest::newRow("pause before next task, a plain o") << Actions({A::Ok, A::Cancel}) << "o" << -1 << "&Cancel";
    QTest::newRow("pause before next task, fresh Alt+C") << Actions({A::Ok, A::Cancel}) << "alt+c" << int(A::Cancel)
                                                         << "&Cancel";
}

void TestMotionQuestion::questionOfCodeWithoutWidgets()
{
    QFETCH(Actions, actions);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(QString, safeText);
    QMainWindow window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetsInterface ui(&window);
    holdY(&window);
    auto *dialog = qobject_cast<WidgetsDialog *>(
        ui.askBeforeMotion(nullptr, ADialog::Warning, QString(), QStringLiteral("Go?"), actions));
    QVERIFY(dialog);
    QPointer<WidgetsDialog> guard(dialog);
    QSignalSpy finished(dialog, &ADialog::finished);
    QVERIFY(testsupport::waitFor([&]() { return dialog->box() && dialog->box()->isVisible(); }, 10000));
    QMessageBox *box = dialog->box();
    QCOMPARE(int(box->defaultButton()->property("action").toInt()), int(dialog->safeAction()));
    QCOMPARE(box->defaultButton()->text(), safeText);
    QCOMPARE(box->escapeButton(), static_cast<QAbstractButton *>(box->defaultButton()));
    QCOMPARE(box->focusWidget(), static_cast<QWidget *>(box->defaultButton()));
    answerBy(box, how);
    if (answer == -1) {
        QVERIFY(box->isVisible());
        QVERIFY(!buttonOnItsWayDown(box));
        QCOMPARE(finished.count(), 0);
        delete dialog;
    } else {
        // A click by a button's letter is animated: it ends on a timer.
        QVERIFY(testsupport::waitFor([&]() { return finished.count() == 1; }, 10000));
        QCOMPARE(int(finished.first().first().value<ADialog::Action>()), answer);
    }
    releaseY(&window);
    QVERIFY(testsupport::waitFor([&]() { return guard.isNull(); }, 10000));
}

void TestMotionQuestion::continueQuestion_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("continues");
    QTest::newRow("Return") << "Return" << false;
    QTest::newRow("Space") << "Space" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("closed") << "close" << false;
    QTest::newRow("a click on Continue") << "click" << true;
}

// A macro's question before the machine moves on.
void TestMotionQuestion::continueQuestion()
{
    QFETCH(QString, how);
    QFETCH(bool, continues);
    QMainWindow window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetsInterface ui(&window);
    QTimer::singleShot(0, &window, [&]() {
        QMessageBox *box = openBox();
        if (!box)
            return;
        if (how != QLatin1String("click")) {
            answerBy(box, how);
            // Not closed by it: it never will be.
            if (openBox() == box && box->isVisible())
                box->done(QMessageBox::NoButton);
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::AcceptRole)
                button->click();
        }
    });
    QCOMPARE(ui.askToContinue(QStringLiteral("Macro"), QStringLiteral("Move on?")), continues);
}

QCNC_TEST(TestMotionQuestion)
#include "TestMotionQuestion.moc"
