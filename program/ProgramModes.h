#pragma once

#include <QString>

#include <memory>

class GcodeLineLexer;
class ProgramData;

// The modal words a program has given before one of its lines, as the
// board's parser holds them once it has taken the lines before that one:
// the work coordinate system (G54 to G59.3; a program end, M2 or M30,
// selects G54, as the board's own end does). The units and the distance
// mode at a line are the toolpath's (its segments carry them). Words in
// comments do not count. None (empty) until the program gives one: then
// the board's own state holds. The lines are taken in the order of the
// text.
struct ProgramModes
{
    // "G54" .. "G59.3"; empty when none was given.
    QString system;
};

// Reads the modes of one program's lines in order: asked for a later line it
// goes on from where it stopped (a run's record asks every second, for a line
// further on), asked for an earlier one, or for other lines of the program
// (an edit, another load), it reads from the first line again.
class ProgramModesReader
{
public:
    ProgramModesReader();
    ~ProgramModesReader();
    ProgramModesReader(const ProgramModesReader &) = delete;
    ProgramModesReader &operator=(const ProgramModesReader &) = delete;

    // The modes in effect when the line (index) starts; past the end, those
    // after the last line.
    ProgramModes before(const ProgramData &data, int line);

    // The modes after one more line.
    static void follow(QStringView line, GcodeLineLexer &lexer, ProgramModes &modes);

private:
    std::unique_ptr<GcodeLineLexer> m_lexer;
    const ProgramData *m_data = nullptr;
    quint64 m_revision = 0;
    int m_next = 0;
    ProgramModes m_modes;
};
