#include "program/RefusedWords.h"

#include "program/ProgramData.h"

#include <QCoreApplication>

namespace refused_words {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RefusedWords", text);
}

bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9';
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// The line without its comments; empty for a line that carries none of the
// words a board reads as G-code (see the header).
QString wordsOf(QStringView line)
{
    QString words;
    words.reserve(line.size());
    int depth = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (depth > 0) {
            if (c == QLatin1Char(')'))
                --depth;
            continue;
        }
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('$') || c == QLatin1Char('%') || c == QLatin1Char('#') || c == QLatin1Char('[')
            || c == QLatin1Char('{'))
            return QString();
        if (!isBlank(c))
            words.append(c.toUpper());
    }
    if (words.startsWith(QLatin1Char('/')))
        words.remove(0, 1);
    if (words.startsWith(QLatin1Char('O')))
        return QString();
    return words;
}

} // namespace

QString check(QStringView line)
{
    // Most lines are plain: a cheap look first.
    const QString words = wordsOf(line);
    if (words.isEmpty())
        return QString();
    QStringList problems;
    const int n = int(words.size());
    int i = 0;
    while (i < n) {
        const QChar letter = words.at(i);
        if (!isLetter(letter)) {
            ++i;
            continue;
        }
        int j = i + 1;
        const bool negative = j < n && words.at(j) == QLatin1Char('-');
        if (j < n && (negative || words.at(j) == QLatin1Char('+')))
            ++j;
        int digits = 0;
        int integer = 0;
        bool integerTooLarge = false;
        bool dot = false;
        for (; j < n && (isDigit(words.at(j)) || (words.at(j) == QLatin1Char('.') && !dot)); ++j) {
            if (words.at(j) == QLatin1Char('.')) {
                dot = true;
                continue;
            }
            ++digits;
            if (!dot) {
                integer = integer * 10 + (words.at(j).unicode() - u'0');
                if (integer > 255)
                    integerTooLarge = true;
            }
        }
        const QString word = words.mid(i, j - i);
        if (digits == 0) {
            problems << tr("%1: no number").arg(word);
            i = j;
            continue;
        }
        // "1E3" and "1e-3": the letter after the number begins no word.
        if (j < n && words.at(j) == QLatin1Char('E')
            && ((j + 1 < n && isDigit(words.at(j + 1)))
                || (j + 2 < n && (words.at(j + 1) == QLatin1Char('-') || words.at(j + 1) == QLatin1Char('+'))
                    && isDigit(words.at(j + 2))))) {
            int k = j + 1;
            if (!isDigit(words.at(k)))
                ++k;
            while (k < n && isDigit(words.at(k)))
                ++k;
            problems << tr("%1: a number with an exponent").arg(words.mid(i, k - i));
            i = k;
            continue;
        }
        if ((letter == QLatin1Char('G') || letter == QLatin1Char('M'))
            && (integerTooLarge || negative))
            problems << tr("%1: no such code").arg(word);
        i = j;
    }
    return problems.join(QStringLiteral("; "));
}

Report checkProgram(const ProgramData &data, int limit)
{
    Report report;
    const int lines = data.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QStringView *line = data.line(i);
        if (!line || line->isEmpty())
            continue;
        const QString problem = check(*line);
        if (problem.isEmpty())
            continue;
        ++report.count;
        if (report.lines.size() < limit) {
            report.lines << i + 1;
            report.problems << problem;
        }
    }
    return report;
}

} // namespace refused_words
