#pragma once

#include <QByteArray>
#include <QString>

namespace controller::sequence_tag {

// The sequence tag of a text line: the host writes the line's bytes without
// their final "\r", then 0xC0, the number as three decimal digits and 0xC0,
// then "\r"; every line the board sends back for it ends with the same five
// bytes. The 0xC0 bytes are no UTF-8: a received line, decoded, carries each
// of them as U+FFFD.
//
// The one reading and writing of the tag: the link's flow tags the lines
// handed on to it as it writes them, and everyone who reads the board's
// answers takes the number from their end.

// The tag's length on the wire.
constexpr int length = 5;
// Numbers run from 0 to count - 1.
constexpr int count = 256;

// The bytes of a text line (ending in "\r") with the number's tag before the
// "\r"; the number must lie within 0 .. count - 1.
QByteArray tagged(const QByteArray &line, int number);

// The number of tagged bytes as the host writes them ("...", tag, "\r"), and
// with line set the bytes as they were before the tag ("...\r"); -1 for
// bytes without a tag, whose line is left alone.
int numberOfWritten(const QByteArray &bytes, QByteArray *line = nullptr);

// The number at the end of a received line as the link decodes it; -1 when
// the line ends with no tag.
int numberOfReceived(const QString &line);

// The length on the wire of a command's bytes: a text line's with its tag,
// a byte command's as it is.
inline int wireLength(const QByteArray &bytes)
{
    return bytes.size() + (bytes.endsWith('\r') ? length : 0);
}

} // namespace controller::sequence_tag
