/*
 * Writes a line's number into its tag and reads it back from the two forms a line takes: raw bytes
 * ending in "\r", and received text already decoded with no line end. Both readers check the
 * length and the markers first, then share digits(), so a near miss gives -1 rather than a wrong
 * number. Nothing is kept between calls.
 */
#include "controller/SequenceTag.h"

namespace controller::sequence_tag {

namespace {
constexpr char marker = '\xC0';
constexpr ushort decodedMarker = 0xFFFD;

// The number of three digit characters, or -1.
template<typename Char, typename Code>
int digits(const Char *first, Code code)
{
    int number = 0;
    for (int i = 0; i < 3; ++i) {
        const int c = code(first[i]);
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}
} // namespace

QByteArray tagged(const QByteArray &line, int number)
{
    QByteArray bytes = line;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    const char tag[6] = {marker, char('0' + number / 100), char('0' + number / 10 % 10), char('0' + number % 10),
                         marker, '\r'};
    bytes.append(tag, 6);
    return bytes;
}

int numberOfWritten(const QByteArray &bytes, QByteArray *line)
{
    const int n = bytes.size();
    // Traced for "G0" with number 7: n is 8, the markers stand at 2 and 6, the digits at 3 to 5,
    // and left(2) gives back "G0".
    if (n < length + 1 || bytes.at(n - 1) != '\r' || bytes.at(n - 2) != marker || bytes.at(n - 6) != marker)
        return -1;
    const int number = digits(bytes.constData() + n - 5, [](char c) { return int(uchar(c)); });
    if (number >= 0 && line) {
        *line = bytes.left(n - length - 1);
        line->append('\r');
    }
    return number;
}

int numberOfReceived(const QString &line)
{
    const int n = line.size();
    if (n < length)
        return -1;
    const QChar *end = line.constData() + n;
    if (end[-1].unicode() != decodedMarker || end[-5].unicode() != decodedMarker)
        return -1;
    return digits(end - 4, [](QChar c) { return int(c.unicode()); });
}

} // namespace controller::sequence_tag
