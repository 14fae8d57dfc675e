#include "program/StartLineTool.h"

#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

namespace start_line {

std::optional<int> toolAtLine(const ProgramData *data, int line)
{
    if (!data)
        return std::nullopt;
    const int end = line < data->lineCount() ? line : data->lineCount();
    std::optional<int> selected;
    std::optional<int> changedTo;
    for (int i = 0; i < end; ++i) {
        const QStringView *text = data->line(i);
        if (!text)
            continue;
        const QString upper = stripComments(text->toString()).toUpper();
        if (upper.isEmpty())
            continue;
        const std::pair<int, bool> tool = selectedToolNumber(upper);
        if (tool.second)
            selected = tool.first;
        if (hasToolChangeWord(upper) && selected)
            changedTo = selected;
    }
    return changedTo;
}

} // namespace start_line
