#include "program/SubprogramsProcessor.h"

#include "program/ParserLineSource.h"

#include <QCoreApplication>

namespace {
bool isM17(const GcodeLineLexer::Word &word)
{
    return word.chars[0] == QLatin1Char('M') && encodeCodeWord(word.view()) == gcode(17);
}
} // namespace

SubprogramsProcessor::SubprogramsProcessor(GcodeParser::LineCursor *cursor, QString *error)
    : m_cursor(cursor)
    , m_error(error)
    , m_labels(85)
    , m_stack(64)
{
}

int SubprogramsProcessor::findLabel(int number) const
{
    for (int i = 0; i < m_labels.count(); ++i) {
        if (m_labels[i].number == number)
            return i;
    }
    return -1;
}

int SubprogramsProcessor::appendLabel(int number, int line)
{
    m_labels.append(SubprogramEntry{number, line, -1});
    return m_labels.count() - 1;
}

void SubprogramsProcessor::label(int number)
{
    int index = findLabel(number);
    if (index < 0)
        index = appendLabel(number, m_cursor->currentLine);

    if (m_labels[index].endLine >= 0) {
        m_cursor->skipLines = m_labels[index].endLine - m_cursor->currentLine;
        return;
    }
    if (!m_source)
        return;
    const int lineCount = m_source->lineCount();
    for (int i = m_labels[index].line; i >= 0 && i < lineCount; ++i) {
        if (m_source->isCancelled())
            return;
        if (!m_scanLexer.tokenize(m_source->line(i)))
            continue;
        for (const GcodeLineLexer::Word &word : m_scanLexer.words()) {
            if (isM17(word)) {
                m_labels[index].endLine = i;
                m_cursor->skipLines = i - m_cursor->currentLine;
                return;
            }
        }
    }
}

void SubprogramsProcessor::callSubprogram(const GcodeParser::SubprogramCall &call)
{
    if (call.repeat <= 0)
        return;

    int index = findLabel(call.label);
    if (index < 0 && m_source) {
        const int lineCount = m_source->lineCount();
        for (int i = m_cursor->progress; i < lineCount && index < 0; ++i) {
            if (m_source->isCancelled())
                return;
            if (!m_scanLexer.tokenize(m_source->line(i)))
                continue;
            for (const GcodeLineLexer::Word &word : m_scanLexer.words()) {
                if (word.chars[0] != QLatin1Char('O'))
                    continue;
                const int number = wordInteger(QStringView(word.chars + 1, word.length - 1));
                int found = findLabel(number);
                if (found < 0)
                    found = appendLabel(number, i);
                if (number == call.label) {
                    index = found;
                    break;
                }
            }
        }
    }
    if (index < 0)
        return;

    if (m_stack.count() >= maxCallDepth) {
        if (m_error && m_error->isEmpty()) {
            *m_error = QCoreApplication::translate("SubprogramsProcessor",
                                                   "Subprogram calls nested more than %1 levels deep at line %2 "
                                                   "(call of O%3): a subprogram probably calls itself.")
                           .arg(maxCallDepth)
                           .arg(m_cursor->currentLine + 1)
                           .arg(call.label);
        }
        return;
    }

    m_stack.append(SubprogramFrame{call.kind, call.label, call.repeat, m_cursor->currentLine});
    m_cursor->currentLine = m_labels[index].line;
    if (!m_cursor->inCall) {
        ++m_cursor->progress;
        m_cursor->inCall = true;
    }
}

void SubprogramsProcessor::endSubprogram()
{
    if (m_stack.isEmpty())
        return;
    SubprogramFrame &frame = m_stack.last();
    const int index = findLabel(frame.label);
    --frame.repeat;
    // The end of the program stands in for a missing M17; it is no line.
    if (index >= 0 && m_cursor->currentLine < m_cursor->lineCount)
        m_labels[index].endLine = m_cursor->currentLine;

    if (frame.repeat > 0 && index >= 0) {
        m_cursor->currentLine = m_labels[index].line;
        return;
    }
    m_cursor->currentLine = frame.callLine;
    m_stack.remove(m_stack.count() - 1, 1);
    if (m_stack.isEmpty())
        m_cursor->inCall = false;
}

sequential_storage<SubprogramEntry> SubprogramsProcessor::takeLabels()
{
    sequential_storage<SubprogramEntry> labels(std::move(m_labels));
    m_labels.setGrowSize(85);
    return labels;
}
