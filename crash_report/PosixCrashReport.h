#pragma once

#include "crash_report/CrashReportBase.h"

namespace crash_report {

// The crash report on Linux. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT; std::terminate and fatal log messages end in SIGABRT) on any
// thread writes one report and then lets the signal end the process as it
// would have without the reporter.
//
// The failure's name follows the Windows exception names (an access
// violation, a stack overflow, an integer division by zero...; an abort is
// an "Unrecognized Exception"). For a stack overflow the report holds only
// the address of the faulting instruction. Otherwise it holds a section per
// thread: first the failing thread, then every other thread of the process
// in the order of /proc/self/task, each with its id, its registers (rdi, rsi,
// rbx, rdx, rcx, rax, rbp, rip, rsp) and its stack frames, innermost first,
// as "[n] module 0xoffset" with the offset from the module's load address
// (addr2line reads it), or an empty module and the absolute address for code
// in no module. Another thread is asked for its registers and frames with a
// real-time signal, which it answers in its own handler; a thread that does
// not answer within a short time is left out. Up to 256 frames per thread.
//
// The handler does only what is safe in a signal handler: the folder, the
// head of the report and the buffers are prepared by install(), the file is
// written with plain system calls, the local time is taken from the offset
// to UTC measured at install (a change of daylight saving time later in the
// run is not followed). A stack overflow is reported on every thread that
// has a signal stack of its own (installSignalStack): the thread that
// installs gets one here, the program's other threads as they start
// (Thread). A thread the toolkit starts for itself has none, and an
// overflow of its stack ends the process without a report.
class PosixCrashReport : public CrashReportBase
{
public:
    PosixCrashReport();
    // Gives the signals back to the handlers found at install.
    ~PosixCrashReport() override;

    void install() override;

private:
    bool m_installed = false;
};

} // namespace crash_report
