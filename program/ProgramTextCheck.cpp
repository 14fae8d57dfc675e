#include "program/ProgramTextCheck.h"

#include "program/GcodeLineLexer.h"
#include "program/ProgramHelpers.h"

#include "core/Thread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextDecoder>
#include <QtAlgorithms>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProgramTextCheck", text);
}

bool isControl(ushort u)
{
    return (u < 0x20 && u != '\t' && u != '\r' && u != '\v' && u != '\f') || u == 0x7f || (u >= 0x80 && u < 0xa0)
        || u == 0xfffd;
}

bool isLetter(QChar c)
{
    const ushort u = c.toUpper().unicode();
    return u >= 'A' && u <= 'Z';
}

bool isDigit(const QString &text, int i)
{
    return i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9';
}

// A word's value starts at i: a number (with a sign or a decimal point
// before its digits), a parameter, an expression or a named label.
bool startsValue(const QString &text, int i)
{
    if (i >= text.size())
        return false;
    const ushort u = text.at(i).unicode();
    if (u == '#' || u == '[' || u == '<')
        return true;
    if (u == '+' || u == '-')
        return isDigit(text, i + 1) || (i + 2 < text.size() && text.at(i + 1) == QLatin1Char('.') && isDigit(text, i + 2));
    if (u == '.')
        return isDigit(text, i + 1);
    return isDigit(text, i);
}

QString shown(QStringView text)
{
    constexpr int length = 60;
    const QString line = text.trimmed().toString();
    return line.size() <= length ? line : line.left(length) + QStringLiteral("...");
}

// The line ends of the text before its first NUL character (all of them
// when it has none), and where that NUL is (-1 for none). A text of
// millions of characters is searched in pieces by several threads.
qint64 lineEndsBeforeNul(QStringView text, qsizetype &nul)
{
    constexpr qsizetype pieceChars = qsizetype(1) << 20;
    const qsizetype length = text.size();
    const int pieces = int(std::clamp<qsizetype>(length / pieceChars, 1, 256));
    const qsizetype size = (length + pieces - 1) / pieces;
    std::vector<qsizetype> nuls(std::size_t(pieces), -1);
    std::vector<qint64> ends(std::size_t(pieces), 0);
    const int threads = pieces > 1 ? std::max(1, std::min(8, QThread::idealThreadCount())) : 1;
    parallelFor(pieces, threads, [&](int k) {
        const qsizetype from = std::min(length, qsizetype(k) * size);
        const QStringView piece = text.mid(from, std::min(length, from + size) - from);
        const qsizetype at = piece.indexOf(QChar(0));
        const QStringView before = at < 0 ? piece : piece.left(at);
        nuls[std::size_t(k)] = at < 0 ? -1 : from + at;
        ends[std::size_t(k)] = std::count(before.utf16(), before.utf16() + before.size(), u'\n');
    });
    qint64 total = 0;
    nul = -1;
    for (int k = 0; k < pieces; ++k) {
        total += ends[std::size_t(k)];
        if (nuls[std::size_t(k)] >= 0) {
            nul = nuls[std::size_t(k)];
            break;
        }
    }
    return total;
}

// The line feeds from `from` to `end`, eight bytes at a time: a byte-wise
// count of a file of millions of lines would cost more than reading it.
qint64 countLineFeeds(const char *from, const char *end)
{
    constexpr quint64 feeds = 0x0A0A0A0A0A0A0A0AULL;
    constexpr quint64 low = 0x7F7F7F7F7F7F7F7FULL;
    qint64 count = 0;
    for (; end - from >= 8; from += 8) {
        quint64 word;
        std::memcpy(&word, from, sizeof word);
        const quint64 t = word ^ feeds;
        // The top bit of each byte that was a line feed (no carry crosses
        // a byte: each sum stays below 0x100).
        count += qPopulationCount(~(((t & low) + low) | t | low));
    }
    for (; from < end; ++from)
        count += *from == '\n' ? 1 : 0;
    return count;
}

} // namespace

ProgramTextCheck::Kind ProgramTextCheck::classify(QStringView line)
{
    const QString code = stripComments(line.toString());
    QString text;
    text.reserve(code.size());
    for (const QChar c : code) {
        if (isControl(c.unicode()))
            return NotGcode;
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            text.append(c);
    }
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    if (text.isEmpty())
        return Neutral;
    const QChar first = text.at(0);
    if (first == QLatin1Char('%') || first == QLatin1Char('$') || first == QLatin1Char('#'))
        return Gcode;
    if (!isLetter(first))
        return NotGcode;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (isLetter(text.at(i)) && startsValue(text, i + 1))
            return Gcode;
    }
    return NotGcode;
}

void ProgramTextCheck::line(QStringView text)
{
    ++m_lineNumber;
    if (!m_problem.isEmpty())
        return;
    if (text.contains(QChar(0))) {
        m_problem = m_name.isEmpty()
            ? tr("The text is not a G-code program: line %1 holds a NUL byte, which no text file does.").arg(m_lineNumber)
            : tr("The file %1 is not a G-code program: line %2 holds a NUL byte, which no text file does.")
                  .arg(m_name)
                  .arg(m_lineNumber);
        return;
    }
    if (m_gcode + m_notGcode >= sampleLines)
        return;
    switch (classify(text)) {
    case Gcode:
        ++m_gcode;
        break;
    case NotGcode:
        if (m_notGcode++ == 0) {
            m_firstBad = m_lineNumber;
            m_firstBadText = shown(text);
        }
        break;
    case Neutral:
        break;
    }
}

void ProgramTextCheck::feed(QStringView text)
{
    if (!m_problem.isEmpty())
        return;
    qsizetype start = 0;
    while (m_gcode + m_notGcode < sampleLines) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            m_partial.append(text.mid(start));
            return;
        }
        const QStringView piece = text.mid(start, end - start);
        if (m_partial.isEmpty()) {
            line(piece);
        } else {
            m_partial.append(piece);
            line(m_partial);
            m_partial.clear();
        }
        if (!m_problem.isEmpty())
            return;
        start = end + 1;
    }
    // Past the sample only NUL characters matter: the rest is searched for
    // the first one in one go (a program of millions of lines is checked
    // before it is loaded), and the lines before it are only counted. The
    // rest of a line that goes on in the next piece is not kept: its end is
    // counted there.
    const QStringView rest = text.mid(start);
    qsizetype nul = -1;
    m_lineNumber += int(lineEndsBeforeNul(rest, nul));
    if (nul >= 0)
        line(rest.mid(nul, 1));
}

QString ProgramTextCheck::finish()
{
    if (!m_partial.isEmpty()) {
        line(m_partial);
        m_partial.clear();
    }
    if (m_problem.isEmpty() && m_notGcode > 0 && m_notGcode * 2 > m_gcode + m_notGcode) {
        m_problem = m_name.isEmpty()
            ? tr("The text is not a G-code program: most of its lines are not G-code, the first of them line %1: "
                 "\"%2\".")
                  .arg(m_firstBad)
                  .arg(m_firstBadText)
            : tr("The file %1 is not a G-code program: most of its lines are not G-code, the first of them line %2: "
                 "\"%3\".")
                  .arg(m_name)
                  .arg(m_firstBad)
                  .arg(m_firstBadText);
    }
    return m_problem;
}

QString ProgramTextCheck::checkText(QStringView text, const QString &name)
{
    ProgramTextCheck check(name);
    check.feed(text);
    return check.finish();
}

void ProgramTextCheck::feedBytes(const char *bytes, qsizetype size)
{
    if (!m_problem.isEmpty())
        return;
    const auto *nul = static_cast<const char *>(std::memchr(bytes, 0, std::size_t(size)));
    const char *end = nul ? nul : bytes + size;
    m_lineNumber += int(countLineFeeds(bytes, end));
    if (nul)
        line(QStringView(u"\0", 1));
}

QString ProgramTextCheck::checkFile(const QString &path)
{
    if (isDxfFile(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    ProgramTextCheck check(QFileInfo(path).fileName());
    constexpr int chunkSize = 1 << 20;
    QByteArray chunk;
    std::unique_ptr<QTextDecoder> decoder;
    // In UTF-8 and Latin-1 a NUL character is the byte 0 and a line feed
    // the byte 10, and no other character holds either: past the lines
    // looked at, where only a NUL matters, the bytes are searched as they
    // are (a program of millions of lines is checked before it is loaded,
    // twice when the operator opens it as a task).
    bool bytewise = false;
    while (!check.isRefused()) {
        chunk.resize(chunkSize);
        const qint64 n = file.read(chunk.data(), chunkSize);
        if (n <= 0)
            break;
        chunk.resize(int(n));
        if (!decoder) {
            QTextCodec *codec = QTextCodec::codecForUtfText(chunk, QTextCodec::codecForLocale());
            decoder.reset(codec->makeDecoder());
            bytewise = codec->mibEnum() == 106 || codec->mibEnum() == 4;
        }
        if (bytewise && check.isPastSample())
            check.feedBytes(chunk.constData(), chunk.size());
        else
            check.feed(decoder->toUnicode(chunk.constData(), int(n)));
    }
    return check.finish();
}
