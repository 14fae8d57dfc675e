#include "program/RefusedWords.h"

#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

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

// The codes the board takes, as ten times their number ("G38.2" is 382),
// in ascending order: GRBL 1.1's and this board's own.
constexpr int boardGCodes[] = {0,   10,  20,  30,  40,  100, 170, 180, 190, 200, 210, 280, 281, 300, 301,
                               382, 383, 384, 385, 400, 431, 490, 530, 540, 550, 560, 570, 580, 590, 591,
                               592, 593, 610, 680, 690, 800, 900, 910, 911, 920, 921, 930, 940};
constexpr int boardMCodes[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 300, 560, 610, 620, 630, 640, 650};
// The program's own: subprogram calls and their ends, which it runs itself.
constexpr int programGCodes[] = {650};
constexpr int programMCodes[] = {170, 980};

bool listed(const int *begin, const int *end, int code)
{
    return std::binary_search(begin, end, code);
}

template<size_t N>
bool listed(const int (&codes)[N], int code)
{
    return listed(std::begin(codes), std::end(codes), code);
}

// Why the board refuses the code (ten times its number, -1 for one with
// more than one decimal digit); empty when it takes it or the program
// handles it.
QString codeProblem(QChar letter, const QString &word, int code, const Handled &handled)
{
    if (letter == QLatin1Char('M')) {
        if (code >= 0 && (listed(boardMCodes, code) || listed(programMCodes, code)))
            return QString();
        return tr("%1: a code the controller does not take").arg(word);
    }
    if (code >= 0 && (listed(boardGCodes, code) || listed(programGCodes, code)))
        return QString();
    if (code == 410 || code == 420) {
        if (handled.radiusCorrection)
            return QString();
        return tr("%1: cutter radius compensation, which the controller does not do (the program's own is off)")
            .arg(word);
    }
    if (code == 730 || code == 760 || (code >= 810 && code <= 890 && code % 10 == 0))
        return tr("%1: a canned cycle, which the controller does not run").arg(word);
    return tr("%1: a code the controller does not take").arg(word);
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
        if (c == QLatin1Char('$') || c == QLatin1Char('#') || c == QLatin1Char('[') || c == QLatin1Char('{'))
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

QString check(QStringView line, const Handled &handled)
{
    // Most lines are plain: a cheap look first.
    const QString words = wordsOf(line);
    if (words.isEmpty())
        return QString();
    QStringList problems;
    // A tape mark begins or ends a program on a punched tape; to the board
    // it is no word at all.
    if (words.contains(QLatin1Char('%')))
        problems << tr("%: a tape mark, which the controller does not take");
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
        // The decimals of a code: its first, and whether another one is not 0.
        int decimal = 0;
        int decimals = 0;
        bool moreDecimals = false;
        for (; j < n && (isDigit(words.at(j)) || (words.at(j) == QLatin1Char('.') && !dot)); ++j) {
            if (words.at(j) == QLatin1Char('.')) {
                dot = true;
                continue;
            }
            ++digits;
            const int digit = words.at(j).unicode() - u'0';
            if (!dot) {
                integer = integer * 10 + digit;
                if (integer > 255)
                    integerTooLarge = true;
            } else if (decimals++ == 0) {
                decimal = digit;
            } else if (digit != 0) {
                moreDecimals = true;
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
        const bool code = letter == QLatin1Char('G') || letter == QLatin1Char('M');
        if (code && (integerTooLarge || negative)) {
            problems << tr("%1: no such code").arg(word);
        } else if (code) {
            const QString problem =
                codeProblem(letter, word, moreDecimals ? -1 : integer * 10 + decimal, handled);
            if (!problem.isEmpty())
                problems << problem;
        }
        i = j;
    }
    // A line a binding replaces never reaches the board as it stands.
    if (!problems.isEmpty() && handled.replaced && handled.replaced(stripComments(line.toString()).trimmed()))
        return QString();
    return problems.join(QStringLiteral("; "));
}

Report checkProgram(const ProgramData &data, const Handled &handled, int limit)
{
    Report report;
    const int lines = data.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QStringView *line = data.line(i);
        if (!line || line->isEmpty())
            continue;
        const QString problem = check(*line, handled);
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
