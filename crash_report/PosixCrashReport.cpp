#include "crash_report/PosixCrashReport.h"

#include "core/SignalStack.h"
#include "crash_report/ReportText.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

namespace crash_report {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFatalSignalCount = int(sizeof(kFatalSignals) / sizeof(kFatalSignals[0]));
constexpr int kMaxFrames = 256;
constexpr int kRegisterCount = 9;
constexpr int kRegisterColumns = 4;
constexpr int kMaxModules = 4096;
constexpr std::size_t kPathCapacity = 4096;
// A fault this close to the stack pointer is taken for a stack overflow.
constexpr std::uintptr_t kStackGuardReach = 64 * 1024;
// How long another thread has to answer, and all of them together.
constexpr long kThreadAnswerNs = 200L * 1000 * 1000;
constexpr long kAllThreadsNs = 2000L * 1000 * 1000;
constexpr long kPollNs = 100L * 1000;

const char *const kRegisterNames[kRegisterCount] = {"rdi", "rsi", "rbx", "rdx", "rcx", "rax", "rbp", "rip", "rsp"};

// What install() prepares: nothing is computed or allocated once the
// process fails.
struct Prepared
{
    char directory[kPathCapacity] = {};
    char title[512] = {};
    char systemLines[8192] = {};
    long utcOffset = 0;
    int captureSignal = 0;
};
Prepared g_prepared;

std::atomic<bool> g_active{false};
// The thread writing the report; 0 while none is.
std::atomic<long> g_reportingThread{0};
struct sigaction g_previousFatal[kFatalSignalCount];
struct sigaction g_previousCapture;

char g_writeBuffer[16 * 1024];

struct ThreadCapture
{
    long tid = 0;
    bool hasRegisters = false;
    std::uint64_t registers[kRegisterCount] = {};
    std::uintptr_t frames[kMaxFrames] = {};
    int frameCount = 0;
};
ThreadCapture g_failing;
ThreadCapture g_other;

// The handshake with the thread asked for its capture: idle, asked (the
// failing thread waits), writing (the asked thread fills g_other), done.
enum CapturePhase { Idle, Asked, Writing, Done };
std::atomic<long> g_askedThread{0};
std::atomic<int> g_capturePhase{Idle};

struct Module
{
    std::uintptr_t start;
    std::uintptr_t end;
    std::uintptr_t base;
    std::size_t nameOffset;
};
Module g_modules[kMaxModules];
int g_moduleCount = 0;
char g_names[128 * 1024];
std::size_t g_namesSize = 0;

long currentThreadId()
{
    return long(::syscall(SYS_gettid));
}

void sleepNs(long ns)
{
    timespec pause{0, ns};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

long monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000000000L + now.tv_nsec;
}

// --- registers and frames ---------------------------------------------

std::uintptr_t instructionPointer(const ucontext_t *context)
{
#if defined(__x86_64__)
    return std::uintptr_t(context->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
    return 0;
#endif
}

std::uintptr_t stackPointer(const ucontext_t *context)
{
#if defined(__x86_64__)
    return std::uintptr_t(context->uc_mcontext.gregs[REG_RSP]);
#else
    (void)context;
    return 0;
#endif
}

struct UnwindState
{
    std::uintptr_t *frames;
    int count;
};

_Unwind_Reason_Code collectFrame(_Unwind_Context *context, void *argument)
{
    auto *state = static_cast<UnwindState *>(argument);
    if (state->count >= kMaxFrames)
        return _URC_END_OF_STACK;
    int beforeInstruction = 0;
    const std::uintptr_t ip = std::uintptr_t(_Unwind_GetIPInfo(context, &beforeInstruction));
    // The outermost frame of a thread reports address 0: the walk ends there.
    if (ip == 0)
        return _URC_END_OF_STACK;
    state->frames[state->count++] = ip;
    return _URC_NO_REASON;
}

// The registers and frames of the calling thread as the signal found it. The
// frames of the handler itself are dropped: the walk starts at the
// interrupted instruction (all frames are kept when it is not found).
void captureThread(const ucontext_t *context, ThreadCapture &out)
{
    out.tid = currentThreadId();
#if defined(__x86_64__)
    const greg_t *g = context->uc_mcontext.gregs;
    const int order[kRegisterCount] = {REG_RDI, REG_RSI, REG_RBX, REG_RDX, REG_RCX, REG_RAX, REG_RBP, REG_RIP, REG_RSP};
    for (int i = 0; i < kRegisterCount; ++i)
        out.registers[i] = std::uint64_t(g[order[i]]);
    out.hasRegisters = true;
#else
    out.hasRegisters = false;
#endif
    UnwindState state{out.frames, 0};
    _Unwind_Backtrace(&collectFrame, &state);
    const std::uintptr_t ip = instructionPointer(context);
    int first = 0;
    while (first < state.count && out.frames[first] != ip)
        ++first;
    if (first == state.count)
        first = 0;
    for (int i = first; i < state.count; ++i)
        out.frames[i - first] = out.frames[i];
    out.frameCount = state.count - first;
}

// --- modules ------------------------------------------------------------

bool parseHex(const char *&p, std::uintptr_t &value)
{
    value = 0;
    const char *start = p;
    for (;; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = value * 16 + std::uintptr_t(digit);
    }
    return p != start;
}

const char *skipField(const char *p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    return p;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
// The load address of a file is that of its first mapping, less its offset;
// the executable mappings of files (and the vDSO) become modules.
void addMapping(const char *line, char *lastPath, std::uintptr_t &lastBase)
{
    const char *p = line;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t offset = 0;
    if (!parseHex(p, start) || *p++ != '-' || !parseHex(p, end) || *p++ != ' ')
        return;
    const bool executable = p[0] && p[1] && p[2] == 'x';
    p = skipField(p);
    if (!parseHex(p, offset))
        return;
    p = skipField(p);                // to the device
    p = skipField(p);                // to the inode
    const char *path = skipField(p); // to the path
    if (!*path)
        return;
    if (std::strcmp(path, lastPath) != 0) {
        std::strncpy(lastPath, path, kPathCapacity - 1);
        lastPath[kPathCapacity - 1] = '\0';
        lastBase = start - offset;
    }
    if (!executable || (path[0] != '/' && std::strcmp(path, "[vdso]") != 0) || g_moduleCount == kMaxModules)
        return;
    Module &module = g_modules[g_moduleCount];
    // Consecutive mappings of one file share their name.
    if (g_moduleCount > 0 && std::strcmp(g_names + g_modules[g_moduleCount - 1].nameOffset, path) == 0) {
        module.nameOffset = g_modules[g_moduleCount - 1].nameOffset;
    } else {
        const std::size_t length = std::strlen(path);
        if (g_namesSize + length + 1 > sizeof(g_names))
            return;
        module.nameOffset = g_namesSize;
        std::memcpy(g_names + g_namesSize, path, length + 1);
        g_namesSize += length + 1;
    }
    module.start = start;
    module.end = end;
    module.base = lastBase;
    ++g_moduleCount;
}

void loadModules()
{
    g_moduleCount = 0;
    g_namesSize = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    static char chunk[4096];
    static char line[kPathCapacity + 256];
    static char lastPath[kPathCapacity];
    lastPath[0] = '\0';
    std::uintptr_t lastBase = 0;
    std::size_t lineSize = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] != '\n') {
                if (lineSize + 1 < sizeof(line))
                    line[lineSize++] = chunk[i];
                continue;
            }
            line[lineSize] = '\0';
            addMapping(line, lastPath, lastBase);
            lineSize = 0;
        }
    }
    ::close(fd);
}

const Module *moduleAt(std::uintptr_t address)
{
    for (int i = 0; i < g_moduleCount; ++i) {
        if (address >= g_modules[i].start && address < g_modules[i].end)
            return &g_modules[i];
    }
    return nullptr;
}

// --- the report ---------------------------------------------------------

void writeThreadSection(ReportBuffer &out, const ThreadCapture &thread)
{
    out.append("Thread id: ");
    out.appendDecimal(thread.tid);
    out.newLine();
    out.newLine();
    out.append("Registers:");
    out.newLine();
    if (thread.hasRegisters) {
        NamedValue registers[kRegisterCount];
        for (int i = 0; i < kRegisterCount; ++i)
            registers[i] = NamedValue{kRegisterNames[i], thread.registers[i]};
        formatColumns(out, registers, kRegisterCount, kRegisterColumns);
    }
    out.newLine();
    for (int i = 0; i < thread.frameCount; ++i) {
        const std::uintptr_t address = thread.frames[i];
        out.appendChar('[');
        out.appendDecimal(i);
        out.append("] ");
        if (const Module *module = moduleAt(address)) {
            const char *name = g_names + module->nameOffset;
            const char *slash = std::strrchr(name, '/');
            out.append(slash ? slash + 1 : name);
            out.appendChar(' ');
            toHex(out, address - module->base);
        } else {
            out.appendChar(' ');
            toHex(out, address);
        }
        out.newLine();
    }
}

// Asks the thread for its capture and waits for it; false when it does not
// answer in time (it is then told to leave g_other alone).
bool askThread(long tid, long deadline)
{
    // The thread first: a late answer of a thread asked before must not
    // find the new request open.
    g_askedThread.store(tid);
    g_capturePhase.store(Asked);
    if (::syscall(SYS_tgkill, long(::getpid()), tid, g_prepared.captureSignal) != 0) {
        g_capturePhase.store(Idle);
        return false;
    }
    const long until = monotonicNs() + kThreadAnswerNs;
    while (g_capturePhase.load() != Done && monotonicNs() < until && monotonicNs() < deadline)
        sleepNs(kPollNs);
    int phase = Asked;
    if (g_capturePhase.compare_exchange_strong(phase, Idle))
        return false;
    // The thread is writing: it finishes in a moment.
    while (g_capturePhase.load() != Done)
        sleepNs(kPollNs);
    g_capturePhase.store(Idle);
    return true;
}

void writeOtherThreads(ReportBuffer &out, long self)
{
    const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const long deadline = monotonicNs() + kAllThreadsNs;
    static char entries[8192];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, entries, sizeof(entries));
        if (n <= 0)
            break;
        for (long offset = 0; offset < n;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, entries + offset + 16, sizeof(recordLength));
            const char *name = entries + offset + 19;
            offset += recordLength;
            long tid = 0;
            for (const char *c = name; *c; ++c) {
                if (*c < '0' || *c > '9') {
                    tid = 0;
                    break;
                }
                tid = tid * 10 + (*c - '0');
            }
            if (tid == 0 || tid == self || monotonicNs() >= deadline)
                continue;
            if (!askThread(tid, deadline))
                continue;
            out.newLine();
            writeThreadSection(out, g_other);
        }
    }
    ::close(fd);
}

void makeDirectories(char *path)
{
    for (char *p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        ::mkdir(path, 0755);
        *p = '/';
    }
    ::mkdir(path, 0755);
}

// The report file of the stamp; "-1", "-2"... are added when a report of the
// same second exists already.
int createReportFile(const char *stamp)
{
    static char path[kPathCapacity + 64];
    const std::size_t directoryLength = std::strlen(g_prepared.directory);
    if (directoryLength == 0 || directoryLength >= kPathCapacity)
        return -1;
    std::memcpy(path, g_prepared.directory, directoryLength + 1);
    makeDirectories(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[8] = {};
        int s = 0;
        if (attempt > 0) {
            suffix[s++] = '-';
            if (attempt >= 10)
                suffix[s++] = char('0' + attempt / 10);
            suffix[s++] = char('0' + attempt % 10);
        }
        char *p = path + directoryLength;
        *p++ = '/';
        std::memcpy(p, stamp, 15);
        p += 15;
        std::memcpy(p, suffix, std::size_t(s));
        p += s;
        std::memcpy(p, ".log", 5);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void writeReport(int signal, const siginfo_t *info, const ucontext_t *context)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char stamp[16];
    formatStamp(stamp, now.tv_sec, g_prepared.utcOffset);

    const std::uintptr_t faultAddress = std::uintptr_t(info->si_addr);
    const std::uintptr_t sp = stackPointer(context);
    const bool stackOverflow = signal == SIGSEGV && sp != 0
                               && (faultAddress > sp ? faultAddress - sp : sp - faultAddress) <= kStackGuardReach;

    const int fd = createReportFile(stamp);
    if (fd < 0)
        return;
    ReportBuffer out(g_writeBuffer, sizeof(g_writeBuffer), fd);
    out.append(g_prepared.title);
    out.newLine();
    out.append(stamp);
    out.newLine();
    out.newLine();
    out.append(g_prepared.systemLines);
    out.newLine();
    out.append(exceptionName(signal, info->si_code, stackOverflow));
    out.newLine();
    out.newLine();
    if (stackOverflow) {
        // The overflowed stack is not walked.
        toHex(out, instructionPointer(context));
        out.newLine();
    } else {
        captureThread(context, g_failing);
        loadModules();
        writeThreadSection(out, g_failing);
        writeOtherThreads(out, g_failing.tid);
    }
    out.flush();
    ::close(fd);
}

// Ends the process with the signal, as it would have ended without us: the
// default action is restored and the signal, blocked while the handler
// runs, is delivered as soon as it returns.
void endWith(int signal)
{
    struct sigaction defaults;
    std::memset(&defaults, 0, sizeof(defaults));
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    ::syscall(SYS_tgkill, long(::getpid()), currentThreadId(), signal);
}

void fatalHandler(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    const long self = currentThreadId();
    long reporting = 0;
    if (!g_reportingThread.compare_exchange_strong(reporting, self)) {
        if (reporting == self) {
            // A fault inside the report: it stays as far as it got.
            endWith(signal);
            return;
        }
        // Another thread reports and then ends the process.
        for (;;)
            sleepNs(100L * 1000 * 1000);
    }
    if (g_active.load())
        writeReport(signal, info, static_cast<const ucontext_t *>(context));
    endWith(signal);
    errno = savedErrno;
}

// Another thread's answer: its registers and frames into g_other, when it is
// the thread asked and the failing thread still waits.
void captureHandler(int, siginfo_t *, void *context)
{
    const int savedErrno = errno;
    int phase = Asked;
    if (g_askedThread.load() == currentThreadId() && g_capturePhase.compare_exchange_strong(phase, Writing)) {
        captureThread(static_cast<const ucontext_t *>(context), g_other);
        g_capturePhase.store(Done);
    }
    errno = savedErrno;
}

void copyText(char *target, std::size_t capacity, const QByteArray &text)
{
    const std::size_t length = qMin(std::size_t(text.size()), capacity - 1);
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

} // namespace

PosixCrashReport::PosixCrashReport() = default;

PosixCrashReport::~PosixCrashReport()
{
    if (!m_installed)
        return;
    g_active.store(false);
    for (int i = 0; i < kFatalSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &g_previousFatal[i], nullptr);
    ::sigaction(g_prepared.captureSignal, &g_previousCapture, nullptr);
}

void PosixCrashReport::install()
{
    if (m_installed)
        return;
    copyText(g_prepared.directory, sizeof(g_prepared.directory), QFile::encodeName(dumpDirectory()));
    copyText(g_prepared.title, sizeof(g_prepared.title), title().toUtf8());
    copyText(g_prepared.systemLines, sizeof(g_prepared.systemLines),
             (systemLines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    g_prepared.utcOffset = local.tm_gmtoff;
    // A real-time signal nobody else in the program uses.
    g_prepared.captureSignal = SIGRTMIN + 5;

    // The unwinder sets itself up at its first use; that must not happen
    // inside a failing process.
    UnwindState warmUp{g_failing.frames, 0};
    _Unwind_Backtrace(&collectFrame, &warmUp);
    g_failing.frameCount = 0;

    // An overflowed stack has no room for the handler: it runs on a stack
    // of its own. The program's other threads get theirs as they start.
    installSignalStack();

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = &fatalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kFatalSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &action, &g_previousFatal[i]);

    struct sigaction capture;
    std::memset(&capture, 0, sizeof(capture));
    capture.sa_sigaction = &captureHandler;
    capture.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&capture.sa_mask);
    ::sigaction(g_prepared.captureSignal, &capture, &g_previousCapture);

    g_active.store(true);
    m_installed = true;
}

} // namespace crash_report
