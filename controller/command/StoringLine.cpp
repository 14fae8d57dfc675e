/*
 * Classifies command lines by their effect on the board: whether they write its memory or only ask
 * for information. The storing check works on normalised words, the query check on an exact match
 * of the trimmed text.
 */
#include "controller/command/StoringLine.h"

#include "controller/command/LineWords.h"

#include <cmath>

namespace controller::command {

namespace {

bool isStoringSystemCommand(const QByteArray &words)
{
    // For "$110=500" the index is 4 and the name "110". An index below 2 means no "=" or no name.
    const int equals = words.indexOf('=');
    if (equals < 2)
        return false;
    const QByteArray name = words.mid(1, equals - 1);
    if (name == "RST" || name == "I")
        return true;
    // "$110=" a setting, "$N0=" a start-up line.
    const int first = name.startsWith('N') ? 1 : 0;
    // "$N=" has no line number after the letter.
    if (first == name.size())
        return false;
    for (int i = first; i < name.size(); ++i) {
        if (!line_words::isDigit(name.at(i)))
            return false;
    }
    return true;
}

} // namespace

bool isStoringLine(const QByteArray &line)
{
    const QByteArray words = line_words::wordsOf(line);
    if (words.startsWith('$'))
        return isStoringSystemCommand(words);
    bool g10 = false;
    int l = -1;
    int i = 0;
    while (i < words.size()) {
        const char letter = words.at(i++);
        // The number of the word, read as the board reads it.
        bool negative = false;
        // The sign is stepped over so that its digits are read with it; a negative word is then
        // ignored.
        if (i < words.size() && (words.at(i) == '-' || words.at(i) == '+'))
            negative = words.at(i++) == '-';
        double value = 0.0;
        const bool digits = line_words::readNumber(words, i, value);
        if (!digits || negative)
            continue;
        if (letter == 'G') {
            // Tenths tell G28.1 from G28.
            const long tenths = std::lround(value * 10.0);
            if (tenths == 281 || tenths == 301)
                return true;
            // Kept until the line ends, because the L word may come before or after G10.
            g10 = g10 || tenths == 100;
        } else if (letter == 'L') {
            l = int(value);
        }
    }
    return g10 && (l == 1 || l == 2 || l == 20);
}

bool isQueryLine(const QByteArray &data)
{
    QByteArray line = data.trimmed().toUpper();
    // The tag starts at this byte; what precedes it is compared.
    const int tag = line.indexOf('\xC0');
    if (tag >= 0)
        line.truncate(tag);
    static const char *const queries[] = {"$G", "$#", "$$", "$I", "$N", "$458", "$459"};
    // Whole-line equality keeps "$N0=G21" from passing as "$N".
    for (const char *query : queries) {
        if (line == query)
            return true;
    }
    return false;
}

} // namespace controller::command
