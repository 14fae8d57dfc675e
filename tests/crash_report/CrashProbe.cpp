// crash_probe <mode>: installs the crash report and fails the way the mode
// says, so that a test can read the report it leaves. Before failing it
// prints what the test checks the report against, one "name value" per line:
// the thread ids, the load address of the program and the offset of the
// function that fails.
//   null         writes through a null pointer on the main thread
//   thread-null  the same on a second thread
//   recursion    recurses until the main thread's stack overflows
//   thread-recursion  the same on a second thread the program starts (Thread)
//   divide       divides an integer by zero
//   terminate    lets an exception escape main (std::terminate)
//   anonymous    fails in code that belongs to no module
// The application data folder comes from XDG_DATA_HOME.
#include "core/Thread.h"
#include "crash_report/CrashReport.h"

#include <QCoreApplication>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

volatile int g_keepGoing = 1;

long threadId()
{
    return long(::syscall(SYS_gettid));
}

void printValue(const char *name, unsigned long long value, bool hex)
{
    std::printf(hex ? "%s %llx\n" : "%s %llu\n", name, value);
    std::fflush(stdout);
}

void printFunction(const void *function)
{
    Dl_info info{};
    if (::dladdr(function, &info) == 0)
        return;
    printValue("base", reinterpret_cast<unsigned long long>(info.dli_fbase), true);
    printValue("function", reinterpret_cast<unsigned long long>(function)
                               - reinterpret_cast<unsigned long long>(info.dli_fbase),
               true);
}

__attribute__((noinline)) void writeThroughNull()
{
    volatile int *volatile pointer = nullptr;
    *pointer = 1;
}

__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[256];
    frame[0] = char(depth);
    if (!g_keepGoing)
        return 0;
    return recurse(depth + 1) + frame[0];
}

__attribute__((noinline)) int divideByZero()
{
    // Both read at run time: with a constant numerator the compiler divides
    // without the division instruction.
    volatile int numerator = 1;
    volatile int zero = 0;
    return numerator / zero;
}

// mov byte ptr [0], 1; ret
void runAnonymousCode()
{
    static const unsigned char code[] = {0xc6, 0x04, 0x25, 0x00, 0x00, 0x00, 0x00, 0x01, 0xc3};
    void *page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return;
    std::memcpy(page, code, sizeof(code));
    printValue("anonymous", reinterpret_cast<unsigned long long>(page), true);
    reinterpret_cast<void (*)()>(page)();
}

} // namespace

int main(int argc, char **argv)
{
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel Millrook"));
    crash_report::CrashReport report(&app);
    if (argc < 2)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);

    // A second thread that waits, so that the report has another thread to
    // show besides the one that fails.
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::promise<void> started;
    std::thread helper([&]() {
        printValue("helper", threadId(), false);
        started.set_value();
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&]() { return released; });
    });
    started.get_future().wait();
    printValue("main", threadId(), false);

    if (mode == QLatin1String("null")) {
        printFunction(reinterpret_cast<const void *>(&writeThroughNull));
        writeThroughNull();
    } else if (mode == QLatin1String("thread-null")) {
        printFunction(reinterpret_cast<const void *>(&writeThroughNull));
        std::thread failing([]() {
            printValue("failing", threadId(), false);
            writeThroughNull();
        });
        failing.join();
    } else if (mode == QLatin1String("recursion")) {
        printFunction(reinterpret_cast<const void *>(&recurse));
        recurse(0);
    } else if (mode == QLatin1String("thread-recursion")) {
        printFunction(reinterpret_cast<const void *>(&recurse));
        Thread failing([]() {
            printValue("failing", threadId(), false);
            recurse(0);
        });
        failing.start();
        failing.wait();
    } else if (mode == QLatin1String("divide")) {
        printFunction(reinterpret_cast<const void *>(&divideByZero));
        divideByZero();
    } else if (mode == QLatin1String("terminate")) {
        throw std::runtime_error("escapes main");
    } else if (mode == QLatin1String("anonymous")) {
        runAnonymousCode();
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    wake.notify_all();
    helper.join();
    return 1;
}
