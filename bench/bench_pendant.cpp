// The pendant's hand wheel against the fake board, which models GRBL's
// planner and moves in real time (3000 mm/min, 200 mm/s² on every axis),
// through a fake USB device, the pendant wiring and the real jog
// controller. Prints:
// - continuous jogging at the feed knob positions LEAD, P60 and P10: the
//   wheel turns 2 steps per report at 50 reports a second for a second,
//   then rests; the time from the last wheel report to the jog cancel 0x85
//   and the distance the machine moved after that report;
// - a step-mode spin at P10 (0.1 mm a step), one step per report at 200
//   reports a second for a second: the distance commanded, the distance
//   moved, and the time from the last report until the board is Idle;
// - the display: the time from a display request in the GUI thread to the
//   submit of its first transfer in "usb events", over 200 requests
//   (median, 90th percentile, worst).
//
//   bench_pendant

#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "input/remote_control/HandWheelJog.h"
#include "input/remote_control/RemoteControl.h"
#include "input/remote_control/XhcWhb04bActions.h"
#include "input/remote_control/XhcWhb04bDevice.h"
#include "machine/JogController.h"
#include "settings/MainSettings.h"
#include "tests/input/FakeUsbBackend.h"
#include "tests/input/InputFakes.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestMainProvider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

class JogControls : public inputtest::SpyControls
{
public:
    IJogController *real = nullptr;
    IJogController *jogController() const override { return real; }
};

class Provider : public testsupport::TestMainProvider
{
public:
    IControlFunctions *controls = nullptr;
    IControlFunctions *controlFunctions() const override { return controls; }
};

QByteArray report(int key, int feed, int axis, int wheel)
{
    static int counter = 0;
    QByteArray bytes(8, '\0');
    bytes[0] = 0x04;
    bytes[1] = char(++counter);
    bytes[2] = char(key);
    bytes[4] = char(feed);
    bytes[5] = char(axis);
    bytes[6] = char(wheel);
    return bytes;
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double distance(const QList<double> &a, const QList<double> &b)
{
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += (a.at(i) - b.at(i)) * (a.at(i) - b.at(i));
    return std::sqrt(sum);
}

struct Bench
{
    testsupport::ControllerBoard board;
    Provider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    std::unique_ptr<JogController> jog;
    JogControls controls;
    inputtest::FakeUsbBackend backend;
    std::unique_ptr<remote_control::RemoteControl> remote;

    bool start()
    {
        for (int axis = 0; axis < 6; ++axis) {
            board.fake.setSetting(110 + axis, QStringLiteral("3000.000"));
            board.fake.setSetting(120 + axis, QStringLiteral("200.000"));
        }
        board.fake.setPlannerModel(true);
        provider.controllerObject = board.controller.get();
        provider.mainSettingsObject = settings.get();
        if (!board.openReady())
            return false;
        jog = std::make_unique<JogController>(board.controller.get(), nullptr);
        jog->setFeedLists(settings->jogFeeds, settings->jogFeedsRotary);
        controls.real = jog.get();
        provider.controls = &controls;
        settings->remoteControlDevice.setValue(QStringLiteral("XHC WHB04B"));
        remote = std::make_unique<remote_control::RemoteControl>(nullptr, &backend);
        return waitUntil([this]() { return backend.readsInFlight() == 1; });
    }
    ~Bench()
    {
        remote.reset();
        jog.reset();
    }
    remote_control::HandWheelJog *wheel() const
    {
        return static_cast<remote_control::XhcWhb04bActions *>(remote->pendant()->actions())->handWheelJog();
    }
    bool idle()
    {
        return waitUntil([this]() { return board.status()->isIdle() && !jog->isJogging(); });
    }
};

void continuous(Bench &bench, const char *name, int feedCode)
{
    bench.backend.queueReport(QByteArray::fromHex("0410000000100000"));
    bench.backend.queueReport(report(0x0E, feedCode, 0x11, 0));
    bench.backend.queueReport(report(0, feedCode, 0x11, 0));
    waitUntil([&]() { return bench.wheel()->isContinuous(); });
    bench.board.fake.clearRecord();
    for (int i = 0; i < 50; ++i) {
        bench.backend.queueReport(report(0, feedCode, 0x11, 2));
        spin(20);
    }
    const QList<double> atLast = bench.board.fake.position();
    QElapsedTimer sinceLast;
    sinceLast.start();
    waitUntil([&]() { return bench.board.fake.realTimeBytes().contains(char(0x85)); });
    const qint64 toCancel = sinceLast.elapsed();
    bench.idle();
    std::printf("continuous %-4s: last report to 0x85 %4lld ms, moved after the last report %.3f mm\n", name,
                static_cast<long long>(toCancel), distance(bench.board.fake.position(), atLast));
}

void stepSpin(Bench &bench)
{
    bench.backend.queueReport(QByteArray::fromHex("0410000000100000"));
    bench.backend.queueReport(report(0x0F, 0x0F, 0x11, 0));
    bench.backend.queueReport(report(0, 0x0F, 0x11, 0));
    waitUntil([&]() { return !bench.wheel()->isContinuous(); });
    bench.idle();
    const QList<double> before = bench.board.fake.position();
    for (int i = 0; i < 200; ++i) {
        bench.backend.queueReport(report(0, 0x0F, 0x11, 1));
        spin(5);
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    bench.idle();
    std::printf("step spin P10: commanded %.3f mm, moved %.3f mm, last report to Idle %lld ms\n", 200 * 0.1,
                distance(bench.board.fake.position(), before), static_cast<long long>(sinceLast.elapsed()));
}

void display(Bench &bench)
{
    bench.idle();
    QList<double> delays;
    for (int i = 0; i < 200; ++i) {
        const int before = bench.backend.controlTimes().size();
        const qint64 asked = nowNs();
        bench.remote->pendant()->requestUpdate();
        waitUntil([&]() { return bench.backend.controlTimes().size() >= before + 3; });
        delays << (bench.backend.controlTimes().at(before) - asked) / 1e6;
        spin(2);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("display request to first transfer: median %.3f ms, 90%% %.3f ms, worst %.3f ms (%d requests)\n",
                delays.at(delays.size() / 2), delays.at(delays.size() * 9 / 10), delays.last(), int(delays.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    Bench bench;
    if (!bench.start()) {
        std::fprintf(stderr, "the fake board or the fake pendant did not start\n");
        return 1;
    }
    continuous(bench, "LEAD", 0x9B);
    continuous(bench, "P60", 0x1A);
    continuous(bench, "P10", 0x0F);
    stepSpin(bench);
    display(bench);
    return 0;
}
