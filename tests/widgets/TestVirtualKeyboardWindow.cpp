/*
 * Drives the on-screen keyboard with simulated taps and checks where its panel appears, how large
 * it is and when it hides. The constructor chooses the input method and then builds the
 * QApplication, so no other application object may exist by then. Around each test, init builds a
 * keyboard and an active window with a field near either end and a button between them, and
 * cleanup takes them down. The tests share tap, whose event source separates touch from a real
 * mouse. Much of the panel's reaction comes through the event loop, hence the waiting QTRY checks.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/SoftwareKeyboardEnvironment.h"
#include "widgets/VirtualKeyboard.h"

#include <QApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using software_keyboard::VirtualKeyboard;

// The real keyboard panel, loaded from its QML under Xvfb with Qt's virtual
// keyboard input method; builds its own application after choosing it.
class TestVirtualKeyboardWindow : public QObject
{
    Q_OBJECT
public:
    TestVirtualKeyboardWindow()
    {
        // Qt picks its input method while the application object is constructed, so this call has
        // to stay ahead of the next line.
        software_keyboard::setVirtualKeyboardImModule();
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

private slots:
    void init();
    void cleanup();
    void panelLoads();
    void touchedFieldGetsKeyboardBesideIt_data();
    void touchedFieldGetsKeyboardBesideIt();
    void realMouseKeepsItHidden();
    void touchElsewhereHidesAfterDelivery();
    void digitsLayoutResizes();

private:
    // Focuses the field as a tap would and lets the input method ask for the panel.
    void tap(QWidget *widget, Qt::MouseEventSource source);
    void saveScreenshot(const QString &name);

    // QApplication keeps using argc and argv for its whole life. As members declared before
    // m_application they are initialised before it and destroyed after it; the array ends with the
    // null entry that argv requires.
    int m_argc = 1;
    char m_name[8] = "widgets";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<QWidget> m_window;
    // Children of m_window, so these pointers are valid only between init and cleanup.
    QLineEdit *m_top = nullptr;
    QLineEdit *m_bottom = nullptr;
    QPushButton *m_button = nullptr;
    VirtualKeyboard *m_keyboard = nullptr;
};

void TestVirtualKeyboardWindow::init()
{
    // The application is the parent, yet cleanup deletes the keyboard itself so that the next test
    // or data row starts with a new one.
    m_keyboard = new VirtualKeyboard(qApp);
    m_window = std::make_unique<QWidget>();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves 40 pixels free above and below: with an available area of 800 by 600 at the origin,
    // the window starts at y 40 and is 520 high.
    m_window->setGeometry(screen.adjusted(0, 40, 0, -40));
    auto *layout = new QVBoxLayout(m_window.get());
    m_top = new QLineEdit(m_window.get());
    m_button = new QPushButton(QStringLiteral("Elsewhere"), m_window.get());
    // Like the jog buttons: tapping it leaves the focus in the field.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_bottom = new QLineEdit(m_window.get());
    layout->addWidget(m_top);
    layout->addWidget(m_button);
    // The stretch pushes the second field to the lower edge, where a panel 250 high has no room
    // beneath it.
    layout->addStretch();
    layout->addWidget(m_bottom);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestVirtualKeyboardWindow::cleanup()
{
    // Hidden while the focused field still exists; the window then goes before the keyboard
    // object.
    QGuiApplication::inputMethod()->hide();
    m_window.reset();
    delete m_keyboard;
    m_keyboard = nullptr;
}

void TestVirtualKeyboardWindow::saveScreenshot(const QString &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Window id 0 stands for the entire screen. The picture goes to the working directory, and the
    // result of save is not looked at, so a picture that cannot be written does not fail a test.
    screen->grabWindow(0).save(QStringLiteral("%1.png").arg(name));
}

void TestVirtualKeyboardWindow::tap(QWidget *widget, Qt::MouseEventSource source)
{
    const QPoint pos = widget->rect().center();
    // Built by hand because the event has to carry the source: SynthesizedBySystem marks a press
    // the system made from a touch, NotSynthesized one from a real mouse. sendEvent delivers it
    // before returning.
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapTo(widget->window(), pos), widget->mapToGlobal(pos),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, source);
    QApplication::sendEvent(widget, &press);
    // The left button is the one that changed, while the set of buttons still held is now empty.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapTo(widget->window(), pos), widget->mapToGlobal(pos),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier, source);
    QApplication::sendEvent(widget, &release);
    widget->activateWindow();
    widget->setFocus(Qt::MouseFocusReason);
    // On a timeout this macro returns from tap only: the failure is recorded, show() is not called
    // and the calling test carries on.
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    QGuiApplication::inputMethod()->show();
}

void TestVirtualKeyboardWindow::panelLoads()
{
    QQuickWidget *window = m_keyboard->keyboardWidget();
    QVERIFY(window);
    QCOMPARE(window->status(), QQuickWidget::Ready);
    QVERIFY(window->isHidden());
    QVERIFY(!window->parentWidget());
    // Taking the focus would pull it out of the field being typed into, so both the widget's
    // policy and a window flag refuse it.
    QCOMPARE(window->focusPolicy(), Qt::NoFocus);
    // Masked first, so that further flags on the window do not upset the comparison.
    QCOMPARE(window->windowFlags() & (Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                      | Qt::WindowDoesNotAcceptFocus),
             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    QVERIFY(m_keyboard->keyboardItem());
    QVERIFY(m_keyboard->keyboardStyle());
    // The visible panel takes this size for ordinary text, as touchedFieldGetsKeyboardBesideIt
    // confirms. The style's own width is on another scale, 2100 being three times 700.
    QCOMPARE(m_keyboard->designSize(), QSize(700, 250));
    QCOMPARE(m_keyboard->keyboardStyle()->property("keyboardDesignWidth").toReal(), 2100.0);
    QCOMPARE(m_keyboard->keyboardStyle()->property("keyboardRelativeLeftMargin").toReal(), 0.05);
}

void TestVirtualKeyboardWindow::touchedFieldGetsKeyboardBesideIt_data()
{
    QTest::addColumn<bool>("bottomField");
    QTest::newRow("upper field: below it") << false;
    QTest::newRow("lower field: above it") << true;
}

void TestVirtualKeyboardWindow::touchedFieldGetsKeyboardBesideIt()
{
    QFETCH(bool, bottomField);
    QLineEdit *field = bottomField ? m_bottom : m_top;
    tap(field, Qt::MouseEventSynthesizedBySystem);
    QQuickWidget *window = m_keyboard->keyboardWidget();
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(700, 250));
    const QRect fieldOnScreen(field->mapToGlobal(QPoint()), field->size());
    const QRect keyboard = window->frameGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. For a field whose
    // top is 500 the keyboard ends at 494, leaving rows 495 to 499 free; for a field covering rows
    // 40 to 64 it starts at 69.
    if (bottomField)
        QCOMPARE(keyboard.bottom(), fieldOnScreen.top() - 5 - 1);
    else
        QCOMPARE(keyboard.top(), fieldOnScreen.bottom() + 5);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(keyboard));
    saveScreenshot(bottomField ? QStringLiteral("keyboard-above") : QStringLiteral("keyboard-below"));
}

void TestVirtualKeyboardWindow::realMouseKeepsItHidden()
{
    tap(m_top, Qt::MouseEventNotSynthesized);
    // tap asks for the panel here as well, so it is the mouse press before it that must keep the
    // panel down.
    QVERIFY(m_keyboard->lastPressFromMouse());
    QTRY_VERIFY(!QGuiApplication::inputMethod()->isVisible());
    QVERIFY(m_keyboard->keyboardWidget()->isHidden());
}

void TestVirtualKeyboardWindow::touchElsewhereHidesAfterDelivery()
{
    tap(m_top, Qt::MouseEventSynthesizedBySystem);
    QQuickWidget *window = m_keyboard->keyboardWidget();
    QTRY_VERIFY(window->isVisible());

    // A press on the keyboard itself leaves it up.
    QMouseEvent onKeyboard(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), window->mapToGlobal(QPoint(10, 10)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Qt::MouseEventSynthesizedBySystem);
    QApplication::sendEvent(window, &onKeyboard);
    // Gives a hide that was merely queued the chance to run before visibility is checked.
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());

    bool visibleAtDelivery = false;
    // pressed is emitted inside mousePress, so the flag records whether the panel was still up
    // while the button handled the press. The hiding comes afterwards and is awaited below.
    QObject::connect(m_button, &QPushButton::pressed, this, [&]() { visibleAtDelivery = window->isVisible(); });
    QTest::mousePress(m_button, Qt::LeftButton);
    QVERIFY(visibleAtDelivery);
    QTRY_VERIFY(window->isHidden());
    QTest::mouseRelease(m_button, Qt::LeftButton);
}

void TestVirtualKeyboardWindow::digitsLayoutResizes()
{
    // Set before the tap, so the hint is in place when the field gets the focus.
    m_top->setInputMethodHints(Qt::ImhDigitsOnly);
    tap(m_top, Qt::MouseEventSynthesizedBySystem);
    QTRY_COMPARE(m_keyboard->keyboardItem()->property("layoutType").toString(), QStringLiteral("digits"));
    QTRY_COMPARE(m_keyboard->designSize(), QSize(300, 300));
    // The field keeps the focus, so the second tap only has to bring the panel back, now at the
    // size of the digits layout.
    QGuiApplication::inputMethod()->hide();
    QTRY_VERIFY(m_keyboard->keyboardWidget()->isHidden());
    tap(m_top, Qt::MouseEventSynthesizedBySystem);
    QTRY_COMPARE(m_keyboard->keyboardWidget()->size(), QSize(300, 300));
    saveScreenshot(QStringLiteral("keyboard-digits"));
}

// Registered differently from TestWidgetUtils and TestWidgetsDialog, because this class creates
// its own QApplication in the constructor.
QCNC_TEST_NOAPP(TestVirtualKeyboardWindow)
#include "TestVirtualKeyboardWindow.moc"
