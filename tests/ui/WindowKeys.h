#pragma once

// What the window tests under an X server share for keys typed into the
// real window (xdotool through the X server, auto-repeat and all): a log of
// one key's events, steps that go on inside the questions' own event loops,
// the lines the board took, the open question box and screenshots.

#include "tests/support/BoardFree.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/WindowRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace uitest {
namespace keys {

inline bool hasXDisplay()
{
    return !qgetenv("DISPLAY").isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb");
}

// One key's events as the application receives them: its auto-repeats and
// its releases that are no repeat. A repeat is counted at its release half
// (X repeats a held key as a release and a press, both flagged): a press
// that a shortcut takes never reaches the window as a KeyPress.
class KeyLog : public QObject
{
public:
    explicit KeyLog(int key) : m_key(key) { qApp->installEventFilter(this); }
    ~KeyLog() override { qApp->removeEventFilter(this); }
    int repeats = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once per event: at the window it comes to, not again at each
        // widget it travels through.
        if (!watched->isWindowType() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != m_key)
            return false;
        if (event->type() == QEvent::KeyRelease && key->isAutoRepeat())
            ++repeats;
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
            ++releases;
        return false;
    }

private:
    int m_key;
};

// Steps run one after the other from a timer, so that they go on inside
// the questions' own event loops too; each returns true when it is done.
class Script
{
public:
    QList<std::function<bool()>> steps;
    // The step it waits at (steps.size() when all are done).
    int at = 0;

    bool run(int timeoutMs = 60000)
    {
        QTimer driver;
        driver.setInterval(10);
        at = 0;
        QObject::connect(&driver, &QTimer::timeout, [&]() {
            while (at < steps.size() && steps.at(at)())
                ++at;
        });
        driver.start();
        const bool finished = WindowRig::waitFor([&]() { return at >= steps.size(); }, timeoutMs);
        driver.stop();
        return finished;
    }
};

// The lines the board took that are no "$" command.
inline QStringList programLines(const WindowRig &rig)
{
    QStringList lines = rig.board.fake.receivedCommands();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith('$'); }),
                lines.end());
    return lines;
}

// Behind whatever was sent so far, the lines the board took.
inline QStringList settledLines(WindowRig &rig)
{
    const controller::command::TCommand fence = testsupport::sendWhenFree(rig.board.controller.get(), QStringLiteral("G4P0"));
    if (!rig.waitFor([fence]() { return fence->isOk() || fence->isError(); }))
        return {QStringLiteral("(no answer to the fence)")};
    QStringList lines = programLines(rig);
    lines.removeAll(QStringLiteral("G4P0"));
    return lines;
}

// The open message box once it has the keyboard: keys the X server sends
// before that go to the window it blocks, and are lost.
inline QMessageBox *activeBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeWindow());
    return box && box->isVisible() ? box : nullptr;
}

// A button's letter clicks it animated: the button shows itself down at
// once, and the click comes on a timer.
inline bool buttonOnItsWayDown(QMessageBox *box)
{
    const QList<QAbstractButton *> buttons = box->buttons();
    return std::any_of(buttons.begin(), buttons.end(), [](QAbstractButton *button) { return button->isDown(); });
}

inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace keys
} // namespace uitest
