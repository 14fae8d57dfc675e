#include "controller/command/MotionLine.h"

#include "controller/command/LineWords.h"

#include <cmath>

namespace controller::command {

namespace {

bool isAxisLetter(char letter)
{
    return letter == 'X' || letter == 'Y' || letter == 'Z' || letter == 'A' || letter == 'B' || letter == 'C';
}

// A G code in tenths: G38.2 is 382, G0 is 0.
bool isMotionCode(long tenths)
{
    switch (tenths) {
    case 0:    // G0
    case 10:   // G1
    case 20:   // G2
    case 30:   // G3
    case 280:  // G28
    case 300:  // G30
    case 382:  // G38.2 .. G38.5
    case 383:
    case 384:
    case 385:
    case 730:  // G73
        return true;
    default:
        return tenths >= 810 && tenths <= 890 && tenths % 10 == 0; // G81 .. G89
    }
}

// Commands whose axis words are parameters, not a place to go to.
bool takesAxisWords(long tenths)
{
    return tenths == 100 || tenths == 920 || tenths == 431; // G10, G92, G43.1
}

} // namespace

bool canMoveMachine(const QByteArray &line)
{
    const QByteArray words = line_words::wordsOf(line);
    if (words.startsWith('$'))
        return words.startsWith("$J=") || words.startsWith("$H");
    bool axisWord = false;
    bool axisParameters = false;
    int i = 0;
    while (i < words.size()) {
        const char letter = words.at(i++);
        if (isAxisLetter(letter)) {
            axisWord = true;
            continue;
        }
        if (letter != 'G' && letter != 'M')
            continue;
        // The number of the word, read as the board reads it.
        double value = 0.0;
        const bool digits = line_words::readNumber(words, i, value);
        if (!digits)
            continue;
        const long tenths = std::lround(value * 10.0);
        if (letter == 'M') {
            if (tenths == 30 || tenths == 40) // M3, M4
                return true;
            continue;
        }
        if (isMotionCode(tenths))
            return true;
        axisParameters = axisParameters || takesAxisWords(tenths);
    }
    return axisWord && !axisParameters;
}

} // namespace controller::command
