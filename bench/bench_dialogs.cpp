// How long the main window's dialogs take to open: the settings dialog, the
// controller properties and the tools dialog, each opened through its menu
// action and closed again, several times in a row, with the window connected
// to the fake board (in a thread of its own) and idle. An opening is timed
// from the action until the dialog has been shown and painted; printed for
// each dialog: the first opening, the later ones (shortest, median, longest),
// and the share of them the action itself took (the dialog built and
// opened) before the window's thread went back to its event loop. Run under
// a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_dialogs [openings of each, default 6]
#include "bench/BenchEventLoop.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "tests/support/BoardThread.h"
#include "tests/support/WindowServices.h"
#include "ui/frmMain.h"
#include "widgets/ThemeManager.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The first paint of a dialog that is not the ones already open.
class PaintWatch : public QObject
{
public:
    QPointer<QDialog> dialog;
    bool painted = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            auto *widget = qobject_cast<QWidget *>(watched);
            auto *window = widget ? qobject_cast<QDialog *>(widget->window()) : nullptr;
            if (window && window->isVisible()) {
                dialog = window;
                painted = true;
            }
        }
        return false;
    }
};

struct Opening
{
    double shownMs = 0;
    double actionMs = 0;
};

// Opens the dialog of the action, waits for its first paint, closes it.
bool open(QAction *action, Opening *opening)
{
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    action->trigger();
    opening->actionMs = clock.nsecsElapsed() / 1e6;
    const bool shown = bench::runUntil([&]() { return watch.painted; }, 60000, 1);
    opening->shownMs = clock.nsecsElapsed() / 1e6;
    qApp->removeEventFilter(&watch);
    if (!shown || !watch.dialog)
        return false;
    watch.dialog->reject();
    // Closed and, when it goes with its closing, gone; the window idle again.
    bench::runUntil([&]() { return !watch.dialog || !watch.dialog->isVisible(); }, 60000);
    QElapsedTimer settle;
    settle.start();
    bench::runUntil([&]() { return settle.elapsed() > 300; }, 60000);
    return true;
}

void print(const char *name, const std::vector<Opening> &openings)
{
    if (openings.empty())
        return;
    std::vector<double> later;
    double actionShare = 0;
    for (size_t i = 1; i < openings.size(); ++i) {
        later.push_back(openings[i].shownMs);
        actionShare += openings[i].actionMs / openings[i].shownMs;
    }
    std::sort(later.begin(), later.end());
    std::printf("  %-24s first %7.1f ms (the action %6.1f ms)", name, openings[0].shownMs, openings[0].actionMs);
    if (!later.empty())
        std::printf(", then %7.1f / %7.1f / %7.1f ms shortest / median / longest (the action %3.0f %% of it)",
                    later.front(), later[later.size() / 2], later.back(), 100.0 * actionShare / later.size());
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 6;
    if (qEnvironmentVariableIsEmpty("BENCH_LOG"))
        qInstallMessageHandler(dropMessages);

    testsupport::BoardThread board;
    const QString port = board.open(true);
    if (port.isEmpty())
        return 1;
    board.run([&board]() {
        board.fake()->setState(QStringLiteral("Idle"));
        board.fake()->setRecording(false);
    });
    controller::Controller controller;
    testsupport::WindowServices services(&controller);
    // The program's look: its theme's style sheet, which every widget of a
    // dialog is polished with (the program's own build beside the bench).
    ThemeManager themes;
    services.provider.themeManagerObject = &themes;
    Theme theme;
    theme.title = QStringLiteral("Dark teal");
    theme.rccPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/themes/dark_teal/theme.rcc");
    themes.setTheme(theme, true);
    const bool themed = !themes.styleSheet().isEmpty();
    frmMain window;
    window.resize(1280, 1000);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port.toUShort());
    if (!bench::runUntil([&controller]() { return controller.session() && controller.cncStatus()->isIdle(); }, 120000)) {
        std::printf("the board was not identified\n");
        return 1;
    }
    QElapsedTimer settle;
    settle.start();
    bench::runUntil([&]() { return settle.elapsed() > 1000; }, 60000);

    std::printf("dialogs of the main window opened %d times each, connected and idle, %s:\n", openings,
                themed ? "with the program's theme" : "without a theme (none found beside the program)");
    const struct
    {
        const char *name;
        const char *action;
    } dialogs[] = {{"settings", "actServiceSettings"},
                   {"controller properties", "action_Properties"},
                   {"tools", "actionATC"}};
    int failures = 0;
    for (const auto &dialog : dialogs) {
        QAction *action = window.findChild<QAction *>(QLatin1String(dialog.action));
        if (!action) {
            std::printf("  %-24s no action %s\n", dialog.name, dialog.action);
            ++failures;
            continue;
        }
        std::vector<Opening> times;
        for (int i = 0; i < openings; ++i) {
            Opening opening;
            if (!open(action, &opening)) {
                std::printf("  %-24s did not open\n", dialog.name);
                ++failures;
                break;
            }
            times.push_back(opening);
        }
        print(dialog.name, times);
    }
    return failures == 0 ? 0 : 1;
}
