// A configuration restore through the controller properties dialog: a backup
// file of 300 settings sent by the dialog's command chain (one line at a
// time, each after the answer to the one before and at least 50 ms after it)
// to the fake board (in a thread of its own, answering every setting 10 ms
// late) over TCP loopback, then read back. Prints the wall time from the
// click on Restore to the dialog's message, the lines per second, the GUI
// thread's longest stall (the longest time a 1 ms timer of the GUI thread
// waited beyond its interval) and the lines the board refused or never got.
// The aim: at most 10 % above 300 x 50 ms, nothing lost, no stall over 50 ms.
//   build/bench/bench_config_restore [lines]
#include "controller/config/SettingLine.h"
#include "bench/BenchEventLoop.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/ConfigTypes.h"
#include "tests/support/BoardThread.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WindowServices.h"
#include "ui/FileDialog.h"
#include "ui/properties/frmCncProperties.h"
#include "ui_frmCncProperties.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}


// The settings of the backup: every key of the firmware, then numbers beyond
// them, as many as asked for; each with a value of its type.
QStringList settingLines(int count)
{
    using namespace controller::config;
    QStringList lines;
    const QMetaEnum keys = QMetaEnum::fromType<ConfigKeys::Keys>();
    for (int i = 0; i < keys.keyCount() && lines.size() < count; ++i) {
        const int key = keys.value(i);
        lines << controller::config::settingLine(key, formatValue(key, 1 + i % 7));
    }
    for (int key = 1000; lines.size() < count; ++key)
        lines << controller::config::settingLine(key, QString::number(key % 10));
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 300;
    qInstallMessageHandler(dropMessages);

    const QStringList lines = settingLines(count);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("restore.bkp"));
    {
        QByteArray data;
        for (const QString &line : lines)
            data += line.toLatin1() + "\r\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex() + "\r\n" + data);
    }

    testsupport::BoardThread board;
    const QString port = board.open(true);
    if (port.isEmpty())
        return 1;
    board.run([&board, &lines]() {
        board.fake()->setState(QStringLiteral("Idle"));
        // The board holds every setting of the file, so that it takes each one.
        for (const QString &line : lines)
            board.fake()->setSetting(line.mid(1, line.indexOf(QLatin1Char('=')) - 1).toInt(), QStringLiteral("0"));
    });

    controller::Controller controller;
    testsupport::WindowServices services(&controller);
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port.toUShort());
    if (!testsupport::waitFor([&controller]() { return controller.session() && controller.cncStatus()->isIdle(); },
                              30000)) {
        std::printf("the board was not identified\n");
        return 1;
    }
    board.run([&board]() {
        board.fake()->setReplyDelay(10);
        board.fake()->clearRecord();
    });

    QStringList messages;
    FileDialog::setAskFunction(
        [&messages](QWidget *, QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
    FileDialog::setOpenFunction(
        [&path](QWidget *, const QString &, const QString &, const QString &, QString *) { return QStringList{path}; });

    QWidget window;
    auto *dialog = new frmCncProperties(&window);
    dialog->open();
    if (!testsupport::waitFor([dialog]() { return dialog->mgmtState() == frmCncProperties::Idle; }, 30000))
        return 1;
    dialog->form()->pushButtonConfigBrowse->click();

    bench::StallMeter stalls;
    QElapsedTimer timer;
    stalls.start();
    timer.start();
    dialog->form()->pushButtonConfigRestore->click();
    if (!testsupport::waitFor([&messages]() { return !messages.isEmpty(); }, 600000))
        return 1;
    const double seconds = timer.elapsed() / 1000.0;
    const double longest = stalls.stop();

    int received = 0;
    board.run([&board, &received]() {
        for (const QString &command : board.fake()->receivedCommands())
            received += command.startsWith(QLatin1Char('$')) && command != QLatin1String("$$") ? 1 : 0;
    });
    const QString report = messages.first();
    const int refused = report.count(QStringLiteral("Refused:"));
    const int lost = report.count(QStringLiteral("Not sent:"));
    const double aim = count * 0.050;

    std::printf("restore of %d settings, a line at least 50 ms after the one before, the board answering 10 ms late\n",
                count);
    std::printf("%-44s %10.2f s (aim at most %.2f s)\n", "wall time, Restore to the message", seconds, aim * 1.1);
    std::printf("%-44s %10.1f lines/s\n", "lines per second", count / seconds);
    std::printf("%-44s %10.1f ms\n", "longest stall of the GUI thread", longest);
    std::printf("%-44s %10d of %d\n", "lines the board got", received, count);
    std::printf("%-44s %10d refused, %d lost\n", "lines not taken", refused, lost);
    if (refused || lost)
        std::printf("%s\n", qPrintable(report));
    delete dialog;
    FileDialog::setAskFunction({});
    FileDialog::setOpenFunction({});
    return refused || lost || received != count ? 2 : 0;
}
