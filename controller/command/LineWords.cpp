/*
 * Reduces a raw line to one normal form and reads numbers out of it. Callers run wordsOf first,
 * then readNumber at an index into its result.
 */
#include "controller/command/LineWords.h"

namespace controller::command::line_words {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArray wordsOf(const QByteArray &line)
{
    QByteArray words;
    words.reserve(line.size());
    bool inComment = false;
    for (const char c : line) {
        if (inComment) {
            inComment = c != ')';
            continue;
        }
        if (c == '(') {
            inComment = true;
            continue;
        }
        // Reached only outside parentheses, so "g1 (a;b) x2" still becomes "G1X2".
        if (c == ';' || c == '\r' || c == '\n')
            break;
        // Compared as unsigned, or bytes from 0x80 up could count as negative and be dropped.
        if (uchar(c) <= ' ')
            continue;
        words.append(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    return words;
}

bool readNumber(const QByteArray &words, int &i, double &value)
{
    value = 0.0;
    bool digits = false;
    while (i < words.size() && isDigit(words.at(i))) {
        // No sign is accepted here; the caller steps over it first.
        value = value * 10.0 + (words.at(i++) - '0');
        digits = true;
    }
    if (i < words.size() && words.at(i) == '.') {
        ++i;
        double scale = 0.1;
        while (i < words.size() && isDigit(words.at(i))) {
            value += (words.at(i++) - '0') * scale;
            scale /= 10.0;
            digits = true;
        }
    }
    return digits;
}

} // namespace controller::command::line_words
