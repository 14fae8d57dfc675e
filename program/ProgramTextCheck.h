#pragma once

#include <QString>
#include <QStringView>

// Tells a G-code program from a file that only carries a program's name: a
// binary file (an image, an archive, a program) or a document opened by
// mistake. Parsed as G-code such a file becomes a toolpath of random arcs
// with an estimate of days, and sent to the machine it would move it.
//
// A text is refused when a line holds a NUL character (no text file does),
// or when most of its first lines (up to sampleLines lines that are neither
// blank nor only a comment) are not G-code: a G-code line, once its comments
// are dropped, is "%", a "$" command or a "#" parameter, or starts with a
// letter (an optional "/" before) and holds at least one letter followed by a
// number; and it holds no control character and no undecodable byte. The message
// names the first line that is not G-code, counted from 1.
//
// The text may be fed in pieces of any size (a piece may end inside a line).
class ProgramTextCheck
{
public:
    static constexpr int sampleLines = 1000;

    // The name the messages give the text (usually the file's name).
    explicit ProgramTextCheck(const QString &name = QString()) : m_name(name) {}

    void feed(QStringView text);
    // After the last piece: why the text is no G-code program; empty when it
    // may be one.
    QString finish();
    // True once the answer is known to be a refusal: the rest need not be fed.
    bool isRefused() const { return !m_problem.isEmpty(); }

    static QString checkText(QStringView text, const QString &name = QString());
    // Reads the file in pieces and decodes it as program files are read
    // (system encoding, a Unicode byte-order mark selects a Unicode one).
    // DXF drawings, and files that cannot be read (the load reports those),
    // give no problem.
    static QString checkFile(const QString &path);

    enum Kind { Neutral, Gcode, NotGcode };
    // How one line counts; blank and comment-only lines are neutral.
    static Kind classify(QStringView line);

private:
    void line(QStringView text);
    // The sample is complete: only a NUL character matters in the rest,
    // which has no line begun in a piece before (feed keeps none past it).
    bool isPastSample() const { return m_gcode + m_notGcode >= sampleLines && m_partial.isEmpty(); }
    // A piece of the rest in an encoding where the byte 0 is a NUL and the
    // byte 10 a line feed, and no other character holds either.
    void feedBytes(const char *bytes, qsizetype size);

    QString m_name;
    QString m_partial;
    QString m_problem;
    int m_lineNumber = 0;
    int m_gcode = 0;
    int m_notGcode = 0;
    int m_firstBad = 0;
    QString m_firstBadText;
};
