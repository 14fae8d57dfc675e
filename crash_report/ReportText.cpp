/*
 * Turns numbers, signal codes and times into the text of a crash report, using only the caller's
 * memory, small stack arrays and write(). Text for a ReportBuffer ends up in appendChar, which
 * flushes a full buffer to the descriptor or marks the text as truncated. toHex and formatColumns
 * build on that path, while exceptionName and formatStamp use no ReportBuffer. The tail of a
 * report reaches the descriptor only through a final flush by the caller, as no destructor does
 * it.
 */
#include "crash_report/ReportText.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace crash_report {

ReportBuffer::ReportBuffer(char *storage, std::size_t capacity, int fd)
    : m_storage(storage)
    , m_capacity(capacity)
    , m_fd(fd)
{
}

void ReportBuffer::append(const char *text)
{
    if (text)
        append(text, std::strlen(text));
}

void ReportBuffer::append(const char *text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        appendChar(text[i]);
}

void ReportBuffer::appendChar(char c)
{
    if (m_size == m_capacity) {
        // A failed flush still empties the buffer, so this character is lost but later ones find
        // room again. Without a descriptor the buffer stays full and keeps its beginning.
        if (m_fd < 0 || !flush()) {
            m_truncated = true;
            return;
        }
    }
    m_storage[m_size++] = c;
}

void ReportBuffer::appendDecimal(long long value)
{
    char digits[24];
    int count = 0;
    // Negated digit by digit, so the most negative value needs no special case.
    const bool negative = value < 0;
    // The digits come out last first: -12 stores '2', then '1', and is read back after the sign as
    // "-12". Testing at the end gives 0 its one digit.
    do {
        const int digit = int(value % 10);
        digits[count++] = char('0' + (digit < 0 ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative)
        appendChar('-');
    while (count > 0)
        appendChar(digits[--count]);
}

void ReportBuffer::appendHexDigits(std::uint64_t value, int width)
{
    char digits[16];
    int count = 0;
    // Sixteen digits hold any 64-bit value. Width only pads and never cuts: 0x1f gives "001f" at
    // width 4 and "1f" at width 1.
    do {
        digits[count++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad)
        appendChar('0');
    while (count > 0)
        appendChar(digits[--count]);
}

bool ReportBuffer::flush()
{
    // With no descriptor the text stays in place for data() and size().
    if (m_fd < 0)
        return !m_failed;
    std::size_t written = 0;
    // write() may take only part of the text or be interrupted by a signal, so the loop goes on
    // from the first byte not yet written.
    while (written < m_size) {
        const ssize_t n = ::write(m_fd, m_storage + written, m_size - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_failed = true;
            break;
        }
        written += std::size_t(n);
    }
    // Emptied after a failure too, which drops the unwritten rest; appendChar relies on the free
    // room. m_failed stays set, so every later flush also returns false.
    m_size = 0;
    return !m_failed;
}

int hexLength(std::uint64_t value)
{
    // Starts at one because 0 still prints a digit: 0 gives 3 ("0x0"), 0x1f gives 4.
    int digits = 1;
    while (value >>= 4)
        ++digits;
    return digits + 2;
}

void toHex(ReportBuffer &out, std::uint64_t value, int width)
{
    out.append("0x", 2);
    out.appendHexDigits(value, width);
}

void formatColumns(ReportBuffer &out, const NamedValue *values, int count, int columns)
{
    // For 0x5 and 0x1234 the widest text has 6 characters, so they print as 0x000005 and 0x001234.
    int width = 0;
    for (int i = 0; i < count; ++i) {
        const int length = hexLength(values[i].value);
        if (length > width)
            width = length;
    }
    // The width counts the "0x" but pads the digits alone, hence the two
    // extra digits; kept so that reports compare across versions.
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out.appendChar(columns > 0 && i % columns == 0 ? '\n' : ' ');
        out.append(values[i].name);
        out.append(": ", 2);
        toHex(out, values[i].value, width);
    }
    if (count > 0)
        out.newLine();
}

const char *exceptionName(int signal, int code, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? "EXCEPTION_STACK_OVERFLOW" : "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
        return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF:
            return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV:
            return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF:
            return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND:
            return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES:
            return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV:
            return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB:
            return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default:
            return "Unrecognized Exception";
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION" : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
        return code == TRAP_TRACE ? "EXCEPTION_SINGLE_STEP" : "EXCEPTION_BREAKPOINT";
    default:
        // An abort (std::terminate, a fatal message) has no exception code of its own.
        return "Unrecognized Exception";
    }
}

namespace {
// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long days, int &year, int &month, int &day)
{
    // Counts from 1 March of year 0 instead, so that a leap day is the last day of its year and
    // shifts no month. Day 0 becomes 719468: era 4, year 369 of the era, day 306 of that year,
    // which comes out as 1970-01-01.
    days += 719468;
    // Division truncates toward zero; the shift for negative days makes it round down, keeping
    // dayOfEra within 0 to 146096.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the year that began in March, hence the added one.
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void putDigits(char *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}
} // namespace

void formatStamp(char *out, std::time_t utcSeconds, long utcOffsetSeconds)
{
    // Plain arithmetic in place of localtime(), which may take locks and is not allowed in a
    // signal handler.
    long long local = (long long)utcSeconds + utcOffsetSeconds;
    long long days = local / 86400;
    long long rest = local % 86400;
    // Before the epoch the remainder is negative: -1 second becomes 86399 of day -1, giving
    // 19691231-235959.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    putDigits(out, year, 4);
    putDigits(out + 4, month, 2);
    putDigits(out + 6, day, 2);
    out[8] = '-';
    putDigits(out + 9, int(rest / 3600), 2);
    putDigits(out + 11, int(rest / 60 % 60), 2);
    putDigits(out + 13, int(rest % 60), 2);
    out[15] = '\0';
}

} // namespace crash_report
