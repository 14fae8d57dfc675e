/*
 * Finds the tool a program holds, or has lined up, at a line by replaying its T and M6 words from
 * the top; both public functions run the same scan.
 */
#include "program/StartLineTool.h"

#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

namespace start_line {

namespace {

struct ToolsAtLine
{
    std::optional<int> changedTo;
    // The last selection made after the last change.
    std::optional<int> pending;
};

ToolsAtLine toolsAtLine(const ProgramData *data, int line)
{
    ToolsAtLine tools;
    if (!data)
        return tools;
    // The line itself is excluded, and a line past the end scans the whole program.
    const int end = line < data->lineCount() ? line : data->lineCount();
    std::optional<int> selected;
    for (int i = 0; i < end; ++i) {
        const QStringView *text = data->line(i);
        if (!text)
            continue;
        const QString upper = stripComments(text->toString()).toUpper();
        if (upper.isEmpty())
            continue;
        const std::pair<int, bool> tool = selectedToolNumber(upper);
        if (tool.second) {
            // Read before the change below, so "T3 M6" on one line changes to 3.
            selected = tool.first;
            tools.pending = selected;
        }
        if (hasToolChangeWord(upper)) {
            if (selected)
                tools.changedTo = selected;
            // Only pending is cleared; selected stays, so a later M6 without a T word keeps the
            // same tool.
            tools.pending.reset();
        }
    }
    return tools;
}

} // namespace

std::optional<int> toolAtLine(const ProgramData *data, int line)
{
    return toolsAtLine(data, line).changedTo;
}

std::optional<int> toolSelectedAtLine(const ProgramData *data, int line)
{
    return toolsAtLine(data, line).pending;
}

} // namespace start_line
