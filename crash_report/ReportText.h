#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Text of a crash report, written while the process is failing: inside a
// signal handler, possibly on a small alternate stack, with the heap maybe
// broken. Nothing here allocates, locks or calls into Qt; everything works on
// fixed buffers and plain system calls.
namespace crash_report {

// Collects text in a fixed buffer. With a file descriptor the buffer is
// written out whenever it fills and at flush, so the text has no length
// limit; without one, text beyond the capacity is dropped (and noted).
class ReportBuffer
{
public:
    ReportBuffer(char *storage, std::size_t capacity, int fd = -1);

    void append(const char *text);
    void append(const char *text, std::size_t length);
    void appendChar(char c);
    void appendDecimal(long long value);
    // Digits only, lower case, zero-padded to width digits (0: no padding).
    void appendHexDigits(std::uint64_t value, int width);
    void newLine() { appendChar('\n'); }
    // Writes what is held to the descriptor; false when a write failed.
    bool flush();

    const char *data() const { return m_storage; }
    std::size_t size() const { return m_size; }
    bool truncated() const { return m_truncated; }
    bool failed() const { return m_failed; }

private:
    char *m_storage;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    int m_fd;
    bool m_truncated = false;
    bool m_failed = false;
};

// "0x" followed by the value in lower-case hexadecimal, its digits
// zero-padded to width (0: no leading zeros).
void toHex(ReportBuffer &out, std::uint64_t value, int width = 0);
// The number of characters of "0x" and the value without leading zeros.
int hexLength(std::uint64_t value);

struct NamedValue
{
    const char *name;
    std::uint64_t value;
};

// Register lines: "name: 0x..." pairs separated by one blank, columns pairs
// per line. The values share one field width: that of the widest "0x" text,
// so every value shows two digits more than the widest needs.
void formatColumns(ReportBuffer &out, const NamedValue *values, int count, int columns);

// The name of a failure, after the names of the Windows exception codes, so
// that reports read alike on every system: a signal with its si_code;
// stackOverflow for a fault on the guard of the stack.
const char *exceptionName(int signal, int code, bool stackOverflow);

// "yyyyMMdd-HHmmss" of the seconds since the epoch shifted by the offset
// from UTC (local time); 16 bytes with the terminating zero.
void formatStamp(char *out, std::time_t utcSeconds, long utcOffsetSeconds);

} // namespace crash_report
