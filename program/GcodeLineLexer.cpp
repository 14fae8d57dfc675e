/*
 * Cuts a program line into words and sorts them by letter for the parser. parse runs tokenize,
 * which gathers characters in m_wordBuffer and lets flushWord copy each finished word into
 * m_chars, and then classify, which fills the value lists. The words point into m_chars, which
 * tokenize rewinds, so they are good only until the next line is split. The free functions convert
 * a word's text or search a whole line for comments, tool words and units.
 */
#include "program/GcodeLineLexer.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

constexpr float nanF = std::numeric_limits<float>::quiet_NaN();

inline bool isDigitChar(char16_t c)
{
    if (c < 128)
        return c >= u'0' && c <= u'9';
    return QChar::isDigit(c);
}

inline bool isLetterChar(char16_t c)
{
    if (c < 128)
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return QChar::isLetter(c);
}

// Exact powers of ten: a mantissa below 2^53 divided by one of them is
// rounded once, as the toolkit's conversion rounds, so both give the same
// double.
constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

double wordValue(QStringView text)
{
    const QChar *s = text.data();
    const int n = int(text.size());
    int i = 0;
    bool negative = false;
    if (i < n && s[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    quint64 mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool dot = false;
    bool plain = true;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (digits < 18)
                mantissa = mantissa * 10 + (c - u'0');
            ++digits;
            if (dot)
                ++fraction;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            plain = false;
            break;
        }
    }
    // Fifteen digits stay below 2^53, so the mantissa is exact as a double and fraction stays
    // inside the table. A lone "." has no digit and fails this test.
    if (plain && digits > 0 && digits <= 15) {
        double v = double(mantissa);
        if (fraction > 0)
            v /= powersOfTen[fraction];
        return negative ? -v : v;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

// Up to nine digits cannot exceed 999999999, so the loop needs no overflow test. Signs and longer
// texts go to toInt, where a value outside int fails and gives 0.
int wordInteger(QStringView text)
{
    const int n = int(text.size());
    if (n > 0 && n <= 9) {
        int v = 0;
        bool plain = true;
        for (int i = 0; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                plain = false;
                break;
            }
            v = v * 10 + (c - u'0');
        }
        if (plain)
            return v;
    }
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

quint16 encodeCodeWord(QStringView word)
{
    const int n = int(word.size());
    quint32 number = 0;
    int i = 1;
    for (; i < n && word[i] != QLatin1Char('.'); ++i) {
        const char16_t c = word[i].unicode();
        // Only digits make a code: "GP1" would otherwise count P as the digit
        // 32 and read as G321, whose low 16 bits are G65, a subprogram call.
        if (c < u'0' || c > u'9')
            return kInvalidCode;
        number = number * 10u + quint32(c - u'0');
        // Tested after each digit, so number never grows past 2559 and cannot wrap, however long
        // the word.
        if (number > 255u)
            return kInvalidCode; // no code has a number that needs more than 8 bits
    }
    quint32 code = number * 256u;
    // A point with nothing after it, as in "G1.", adds no decimal. The largest result is 255 * 256
    // + 9 = 65289, so no real code equals kInvalidCode.
    if (i + 1 < n) {
        const char16_t c = word[i + 1].unicode();
        if (c < u'0' || c > u'9')
            return kInvalidCode;
        code += quint32(c - u'0');
    }
    return quint16(code);
}

GcodeLineLexer::GcodeLineLexer()
    : m_wordBuffer(512)
    , m_words(128)
    , m_chars(512)
    , m_scalars(64)
    , m_gCodes(512)
    , m_mCodes(512)
    , m_oLabels(256)
{
    // One line may hold any number of words of any length: the lists grow
    // geometrically so that a line costs time linear in its length.
    m_wordBuffer.setGeometric(true);
    m_words.setGeometric(true);
    m_chars.setGeometric(true);
    m_scalars.setGeometric(true);
    m_gCodes.setGeometric(true);
    m_mCodes.setGeometric(true);
    m_oLabels.setGeometric(true);
    for (float &v : m_axes)
        v = nanF;
    for (float &v : m_arcs)
        v = nanF;
}

// Upper-cases the word's first letter, so that later comparisons need only capitals, and copies
// the word to m_chars. An empty buffer adds nothing, so a stored word has at least one character,
// which classify relies on when it takes length - 1.
void GcodeLineLexer::flushWord()
{
    const int length = m_wordBuffer.count();
    if (length == 0)
        return;
    QChar &first = m_wordBuffer[0];
    if (first.unicode() >= u'a' && first.unicode() <= u'z')
        first = QChar(char16_t(first.unicode() - (u'a' - u'A')));
    else if (first.unicode() >= 128)
        first = first.toUpper();
    m_current.length = length;
    m_current.chars = m_chars.appendRun(m_wordBuffer.data(), length);
    m_words.append(m_current);
    m_wordBuffer.clear();
}

// Letters gather until a digit, minus or point starts the number, and the first character that
// cannot continue the number ends the word. "G1X10" thus splits at the X, and "G 1" is one word
// because the blank before the number is skipped.
bool GcodeLineLexer::tokenize(QStringView line)
{
    m_words.clear();
    m_chars.rewind();
    m_wordBuffer.clear();

    const QChar *s = line.data();
    const int n = int(line.size());
    bool inNumber = false;
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'(') {
            ++depth;
            continue;
        }
        // Nested parentheses are counted, so "(a(b)c)" is skipped whole; a semicolon ends the line
        // even while one is open.
        if (depth > 0) {
            if (c == u')')
                --depth;
            else if (c == u';')
                break;
            continue;
        }
        if (c == u';')
            break;
        if (inNumber) {
            if (isDigitChar(c) || c == u'.') {
                m_wordBuffer.append(s[i]);
                continue;
            }
            flushWord();
            if (isLetterChar(c))
                m_wordBuffer.append(s[i]);
            inNumber = false;
        } else if (isDigitChar(c) || c == u'-' || c == u'.') {
            m_wordBuffer.append(s[i]);
            inNumber = true;
        } else if (isLetterChar(c)) {
            m_wordBuffer.append(s[i]);
        }
    }
    flushWord();
    return m_words.count() > 0;
}

bool GcodeLineLexer::parse(QStringView line)
{
    if (!tokenize(line))
        return false;
    classify();
    return true;
}

// Lets a line such as "X5" repeat the motion in force: its first axis or arc word adds
// m_modalMotion to the G codes, unless a G word earlier on the line has claimed the axis words.
// Before any motion word the mode is 0, the code of G0.
void GcodeLineLexer::appendMotionIfFirstAxisWord()
{
    if (!m_hasAxisWord && m_axisWordMode == NoAxisWords)
        m_gCodes.append(m_modalMotion);
    m_hasAxisWord = true;
}

// Clears the previous line's values and takes the words in order, so a later P, L or axis word
// replaces an earlier one. L starts at 1, which gives a call without L a repeat count of 1.
void GcodeLineLexer::classify()
{
    m_scalars.clear();
    m_gCodes.clear();
    m_mCodes.clear();
    m_oLabels.clear();
    m_axisWordMode = NoAxisWords;
    m_p = 0.0;
    m_l = 1.0;
    for (float &v : m_axes)
        v = nanF;
    for (float &v : m_arcs)
        v = nanF;
    m_hasAxisWord = false;

    for (const Word &word : m_words) {
        const QStringView rest(word.chars + 1, word.length - 1);
        int axis = -1;
        int arc = -1;
        int scalar = -1;
        switch (word.chars[0].unicode()) {
        case u'X': axis = X; break;
        case u'Y': axis = Y; break;
        case u'Z': axis = Z; break;
        case u'A': axis = A; break;
        case u'B': axis = B; break;
        case u'C': axis = C; break;
        case u'I': arc = I; break;
        case u'J': arc = J; break;
        case u'K': arc = K; break;
        case u'R': arc = R; break;
        case u'F': scalar = F; break;
        case u'S': scalar = S; break;
        case u'T': scalar = T; break;
        case u'D': scalar = D; break;
        case u'H': scalar = H; break;
        case u'P':
            m_p = wordValue(rest);
            continue;
        case u'L':
            m_l = wordValue(rest);
            continue;
        case u'M': {
            const quint16 code = encodeCodeWord(word.view());
            if (code != kInvalidCode)
                m_mCodes.append(code);
            continue;
        }
        case u'O':
            m_oLabels.append(wordInteger(rest));
            continue;
        case u'G': {
            const quint16 code = encodeCodeWord(word.view());
            if (code == kInvalidCode)
                continue;
            m_gCodes.append(code);
            switch (code) {
            case gcode(0): case gcode(1): case gcode(2): case gcode(3): case gcode(5): case gcode(33):
            case gcode(38): case gcode(73): case gcode(76): case gcode(81): case gcode(82): case gcode(83):
            case gcode(85): case gcode(86): case gcode(89):
                m_axisWordMode = MotionAxes;
                m_modalMotion = code;
                break;
            // These codes take the axis words as their own parameters, so "G92 X0" stores the X
            // value but adds no motion code.
            case gcode(10): case gcode(28): case gcode(30): case gcode(92):
                m_axisWordMode = AxisParameters;
                break;
            case gcode(43, 1):
                m_axisWordMode = ToolLengthAxes;
                break;
            default:
                break;
            }
            continue;
        }
        default:
            continue; // N line numbers and letters without meaning here
        }
        if (axis >= 0) {
            appendMotionIfFirstAxisWord();
            m_axes[axis] = float(wordValue(rest));
            m_axisUsed[axis] = true;
        } else if (arc >= 0) {
            appendMotionIfFirstAxisWord();
            m_arcs[arc] = float(wordValue(rest));
        } else {
            m_scalars.append(ScalarWord{scalar, wordValue(rest)});
        }
    }
}

// Parentheses go first, so a semicolon inside them does not cut off what follows: "(a;b) X1"
// becomes "X1".
QString stripComments(const QString &text)
{
    static const QRegularExpression parentheses(QStringLiteral("\\(+[^\\(]*\\)+"));
    static const QRegularExpression semicolon(QStringLiteral(";.*"));
    QString result = text;
    if (result.contains(QLatin1Char('(')))
        result.remove(parentheses);
    if (result.contains(QLatin1Char(';')))
        result.remove(semicolon);
    return result.trimmed();
}

std::pair<int, bool> extractToolNumber(const QString &text)
{
    static const QRegularExpression tool(QStringLiteral("T(\\d+)(?!\\d)"));
    const QRegularExpressionMatch match = tool.match(text);
    if (!match.hasMatch())
        return {0, false};
    return {match.capturedRef(1).toInt(nullptr, 10), true};
}

std::pair<int, bool> selectedToolNumber(const QString &text)
{
    // Words may run together ("G90G10L1P1"): the G letter starts the word.
    static const QRegularExpression toolTable(QStringLiteral("G0*10(?![\\d.])"));
    // The pattern accepts leading zeros, as in "G010", but neither G100 nor G10.1, whose T word
    // still selects a tool.
    if (text.contains(QLatin1Char('T')) && toolTable.match(text).hasMatch())
        return {0, false};
    return extractToolNumber(text);
}

bool hasToolChangeWord(const QString &text)
{
    static const QRegularExpression change(QStringLiteral("M0*6(?![\\d.])"));
    return text.contains(QLatin1Char('M')) && change.match(text).hasMatch();
}

bool inchesAfter(QStringView line, bool inches, GcodeLineLexer &lexer)
{
    // G20 and G21 both contain a 2, so a line without one is not split at all. tokenize alone
    // replaces the lexer's words and leaves its classified values and modal motion as they were.
    if (!line.contains(QLatin1Char('2')) || !lexer.tokenize(line))
        return inches;
    for (const GcodeLineLexer::Word &word : lexer.words()) {
        if (word.chars[0] != QLatin1Char('G'))
            continue;
        const quint16 code = encodeCodeWord(word.view());
        if (code == gcode(20))
            inches = true;
        else if (code == gcode(21))
            inches = false;
    }
    return inches;
}
