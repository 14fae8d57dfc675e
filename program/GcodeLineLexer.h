#pragma once

#include "program/BlockStorage.h"
#include "program/SequentialStorage.h"

#include <QString>
#include <QStringView>

#include <utility>

// Splits one program line into words and sorts the words into the classes the
// parser interprets. It knows nothing of the machine; only the modal motion
// code and the axis-used flags outlive a line. Invalid G and M words are
// dropped; every other word is taken (malformed numbers read as 0).
//
// G and M words are held as 16-bit codes: the integer part times 256 plus the
// first decimal digit (G1 256, G38.2 9730, M98 25088).
class GcodeLineLexer
{
public:
    enum ScalarKind { F = 0, S = 1, T = 2, D = 3, H = 4 };
    enum AxisWordMode { NoAxisWords = 0, AxisParameters = 1, MotionAxes = 2, ToolLengthAxes = 3 };
    enum Axis { X = 0, Y, Z, A, B, C };
    enum Arc { I = 0, J, K, R };

    struct Word
    {
        qint32 length;
        const QChar *chars;
        QStringView view() const { return QStringView(chars, length); }
    };

    struct ScalarWord
    {
        qint32 kind;
        double value;
    };

    GcodeLineLexer();

    // Splits and classifies; false, with the previous line's values left in
    // place, when the line has no word (empty, blank or only a comment).
    bool parse(QStringView line);
    // Splits only; the words are in words(). False when there is none.
    bool tokenize(QStringView line);

    const sequential_storage<Word> &words() const { return m_words; }
    const sequential_storage<ScalarWord> &scalarWords() const { return m_scalars; }
    double pValue() const { return m_p; }
    double lValue() const { return m_l; }
    const sequential_storage<quint16> &gCodes() const { return m_gCodes; }
    const sequential_storage<quint16> &mCodes() const { return m_mCodes; }
    const sequential_storage<qint32> &oLabels() const { return m_oLabels; }
    quint16 modalMotion() const { return m_modalMotion; }
    int axisWordMode() const { return m_axisWordMode; }
    // X, Y, Z, A, B, C; NaN when absent.
    const float *axisValues() const { return m_axes; }
    // I, J, K, R; NaN when absent.
    const float *arcValues() const { return m_arcs; }
    bool hasAxisWord() const { return m_hasAxisWord; }
    // Set for an axis once its letter occurred in any line; never cleared.
    const bool *axisUsed() const { return m_axisUsed; }

private:
    void flushWord();
    void classify();
    void appendMotionIfFirstAxisWord();

    sequential_storage<QChar> m_wordBuffer;
    sequential_storage<Word> m_words;
    block_storage<QChar> m_chars;
    Word m_current{0, nullptr};
    sequential_storage<ScalarWord> m_scalars;
    double m_p = 0.0;
    double m_l = 1.0;
    sequential_storage<quint16> m_gCodes;
    sequential_storage<quint16> m_mCodes;
    sequential_storage<qint32> m_oLabels;
    quint16 m_modalMotion = 0;
    qint32 m_axisWordMode = NoAxisWords;
    float m_axes[6];
    float m_arcs[4];
    bool m_hasAxisWord = false;
    bool m_axisUsed[6] = {false, false, false, false, false, false};
};

// The code of a G or M word (the letter included): the digits after the letter
// up to a '.' as an integer times 256, plus the first digit after the '.'.
// "G38.25" is G38.2 and a bare "G" is 0. A word with anything but digits
// there ("GP1", "G-1") or a number above 255 is no code: kInvalidCode, which
// the lexer drops.
constexpr quint16 kInvalidCode = 0xFFFF;
quint16 encodeCodeWord(QStringView word);
constexpr quint16 gcode(int integer, int decimal = 0)
{
    return quint16(integer * 256 + decimal);
}

// The number of a word's text after its letter, read with the C locale's
// decimal point whatever the system locale; text that is no number gives 0.
double wordValue(QStringView text);
// The same for an O label: a base-10 integer, 0 when the text is none.
int wordInteger(QStringView text);

// The text without "( ... )" and "; ..." comments, trimmed.
QString stripComments(const QString &text);
// The first T word's number: (number, true), or (0, false) when there is none.
std::pair<int, bool> extractToolNumber(const QString &text);
// The tool a line selects: its first T word, or (0, false) when it has none
// or when it writes the controller's tool table (G10), whose T word is the
// tool of a table entry, never a selection. The text upper-case, without
// comments.
std::pair<int, bool> selectedToolNumber(const QString &text);
// Whether the line changes the tool: it has the word M6 (M06 ...; not M60 or
// M6.1). The text upper-case, without comments.
bool hasToolChangeWord(const QString &text);
// Whether the board reads lengths and feeds in inches after the line: its
// last G20 or G21 outside comments ("G 20" and "g021" too) decides; a line
// that selects neither keeps `inches`. The lexer is only working space.
bool inchesAfter(QStringView line, bool inches, GcodeLineLexer &lexer);
