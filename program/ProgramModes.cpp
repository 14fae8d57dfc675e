/*
 * Works out the coordinate system in effect before a line by replaying the lines ahead of it.
 * before() keeps a cursor and the modes reached there; follow() applies one line to them through
 * the reader's lexer.
 */
#include "program/ProgramModes.h"

#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

#include <algorithm>

ProgramModesReader::ProgramModesReader()
    : m_lexer(std::make_unique<GcodeLineLexer>())
{
}

ProgramModesReader::~ProgramModesReader() = default;

void ProgramModesReader::follow(QStringView line, GcodeLineLexer &lexer, ProgramModes &modes)
{
    // Without a G or M the line changes no system (most lines of a long
    // program are moves in the mode before).
    bool any = false;
    for (const QChar c : line) {
        const char16_t u = c.toUpper().unicode();
        if (u == u'G' || u == u'M') {
            any = true;
            break;
        }
    }
    if (!any || !lexer.parse(line))
        return;
    for (const quint16 code : lexer.gCodes()) {
        switch (code) {
        case gcode(54): case gcode(55): case gcode(56): case gcode(57): case gcode(58): case gcode(59):
            modes.system = QStringLiteral("G%1").arg(code / 256);
            break;
        // The remainder is the digit after the point: 59 * 256 + 1 gives "G59.1".
        case gcode(59, 1): case gcode(59, 2): case gcode(59, 3):
            modes.system = QStringLiteral("G59.%1").arg(code % 256);
            break;
        default:
            break;
        }
    }
    // Runs after the G codes, so "G55 M30" leaves G54 whatever the word order.
    for (const quint16 code : lexer.mCodes()) {
        if (code == gcode(2) || code == gcode(30))
            modes.system = QStringLiteral("G54");
    }
}

ProgramModes ProgramModesReader::before(const ProgramData &data, int line)
{
    const int end = std::min(std::max(line, 0), data.lineCount());
    if (&data != m_data || data.revision() != m_revision || end < m_next) {
        m_data = &data;
        m_revision = data.revision();
        m_next = 0;
        m_modes = ProgramModes();
    }
    for (; m_next < end; ++m_next)
        follow(*data.line(m_next), *m_lexer, m_modes);
    return m_modes;
}
