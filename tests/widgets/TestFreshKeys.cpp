#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "widgets/FreshKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

namespace {

// One key event at a time stamp, to the widget with the focus in the
// window, as the window hands it on.
void send(QWidget *window, QEvent::Type type, int key, bool autoRepeat, ulong time)
{
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : key == Qt::Key_Space ? QStringLiteral(" ")
                                                                                            : QString(QChar(key).toLower());
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    event.setTimestamp(time);
    QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &event);
}

} // namespace

// A question that only fresh keys answer: the key held as it opened, its
// repeats and its release pass it by, a key pressed afterwards answers,
// and an auto-repeat never does.
class TestFreshKeys : public QObject
{
    Q_OBJECT
private slots:
    void onlyFreshKeysAnswer_data();
    void onlyFreshKeysAnswer();
};

void TestFreshKeys::onlyFreshKeysAnswer_data()
{
    QTest::addColumn<int>("held");      // down as the question opens
    // Of the held key: "R+" and "R-" a press and a release told as repeats,
    // "r" a repeat told as a release and a press (one time stamp), "+" and
    // "-" a press and a release, "w-" its release over the window under the
    // box (not yet the active window as the key came up); "Y" a fresh Y
    // typed, "Y+" a repeat of Y.
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("answer");    // 0: still open
    QTest::newRow("held Return, its repeats and release") << int(Qt::Key_Return) << "R+ R- R+ R- R+ -" << 0;
    QTest::newRow("then Return again: the default, No") << int(Qt::Key_Return) << "R+ R- R+ - + -" << int(QMessageBox::No);
    QTest::newRow("held Space, then Space again: No has the focus") << int(Qt::Key_Space) << "R+ R- - + -"
                                                                    << int(QMessageBox::No);
    QTest::newRow("held Space, then a fresh Y") << int(Qt::Key_Space) << "R+ - Y" << int(QMessageBox::Yes);
    // A press that is no repeat follows a release, seen or not: Qt drops
    // the keys of the window the box blocks, where the key that asked
    // comes up before the box has the keyboard.
    QTest::newRow("pressed again, its release unseen") << int(Qt::Key_Return) << "+ R+" << int(QMessageBox::No);
    QTest::newRow("repeats told as releases and presses") << int(Qt::Key_Return) << "R+ r r r R+" << 0;
    QTest::newRow("then let go and pressed again") << int(Qt::Key_Return) << "r r - +" << int(QMessageBox::No);
    QTest::newRow("a repeat of a key nobody saw go down") << int(Qt::Key_Space) << "Y+ Y+" << 0;
    // The key that asked comes up over the window: the next press answers.
    QTest::newRow("Return up over the window, then Return") << int(Qt::Key_Return) << "w- + -" << int(QMessageBox::No);
    QTest::newRow("up over the window, a repeat of it") << int(Qt::Key_Return) << "w- r" << 0;
}

void TestFreshKeys::onlyFreshKeysAnswer()
{
    QFETCH(int, held);
    QFETCH(QString, events);
    QFETCH(int, answer);
    HeldKeys::watch();
    QWidget host;
    host.resize(200, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    ulong time = 1000;
    send(&host, QEvent::KeyPress, held, false, time);
    QVERIFY(HeldKeys::keys().contains(held));

    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Start"),
                                                QStringLiteral("Run G code program part.nc?"),
                                                QMessageBox::Yes | QMessageBox::No, &host);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::No);
    int result = 0;
    QObject::connect(box, &QDialog::finished, &host, [&result](int r) { result = r; });
    auto *guard = new FreshKeysOnly(box);
    QObject::connect(box, &QObject::destroyed, guard, [guard]() { delete guard; });
    box->open();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    for (const QString &event : events.split(QLatin1Char(' '))) {
        if (!box)
            break;
        time += 30;
        if (event == QLatin1String("R+")) {
            send(box, QEvent::KeyPress, held, true, time);
        } else if (event == QLatin1String("R-")) {
            send(box, QEvent::KeyRelease, held, true, time);
        } else if (event == QLatin1String("r")) {
            send(box, QEvent::KeyRelease, held, false, time);
            send(box, QEvent::KeyPress, held, false, time);
        } else if (event == QLatin1String("+")) {
            send(box, QEvent::KeyPress, held, false, time);
        } else if (event == QLatin1String("-")) {
            send(box, QEvent::KeyRelease, held, false, time);
        } else if (event == QLatin1String("w-")) {
            send(&host, QEvent::KeyRelease, held, false, time);
        } else if (event == QLatin1String("Y+")) {
            send(box, QEvent::KeyPress, Qt::Key_Y, true, time);
        } else {
            send(box, QEvent::KeyPress, Qt::Key_Y, false, time);
            send(box, QEvent::KeyRelease, Qt::Key_Y, false, time + 10);
        }
    }
    if (answer != 0) {
        // A click by a button's letter is animated: it ends on a timer.
        QVERIFY(testsupport::waitFor([&]() { return result != 0; }, 10000));
        QCOMPARE(result, answer);
    } else {
        // Open, and no button on its way down (an animated click shows
        // itself down at once).
        QVERIFY(box && box->isVisible());
        QCOMPARE(result, 0);
        for (QAbstractButton *button : box->buttons())
            QVERIFY2(!button->isDown(), qPrintable(button->text()));
        box->close();
    }
    // Every key came up again: none is held any more.
    send(&host, QEvent::KeyRelease, held, false, time + 30);
    QVERIFY(!HeldKeys::keys().contains(held));
}

QCNC_TEST(TestFreshKeys)
#include "TestFreshKeys.moc"
