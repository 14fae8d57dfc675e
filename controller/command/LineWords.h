#pragma once

#include <QByteArray>

namespace controller::command::line_words {

// A command line as the board's parser reads it: upper case, no whitespace,
// no comments (in parentheses or after ";"); it ends at a line break.
QByteArray wordsOf(const QByteArray &line);

bool isDigit(char c);

// Reads the number that starts at `i` in `words` as the board reads it:
// digits, then an optional fraction after a point; moves `i` past it. False
// when there was no digit at all (`value` is then 0).
bool readNumber(const QByteArray &words, int &i, double &value);

} // namespace controller::command::line_words
