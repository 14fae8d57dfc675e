#pragma once

#include <optional>

class ProgramData;

namespace start_line {

// The tool a program has in its spindle when it reaches a line (index): the
// tool the last tool change (M6) before the line changed to, that is the
// last T word before that M6 (on its line or an earlier one). None when no
// change before the line has a selected tool, or without program data. A T
// word after the last change only selects the next tool; a tool table line
// (G10) selects nothing.
std::optional<int> toolAtLine(const ProgramData *data, int line);

// The tool a program has selected ahead when it reaches a line (index): the
// last T word before the line when no tool change (M6) came after it, which
// the program's next change changes to. None when the last selection was
// changed to already, when there is none, or without program data.
std::optional<int> toolSelectedAtLine(const ProgramData *data, int line);

} // namespace start_line
