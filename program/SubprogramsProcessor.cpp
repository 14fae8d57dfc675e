/*
 * Steers the parser through subprogram calls by writing to the line cursor it shares with the
 * parser. callSubprogram pushes a frame and jumps to the label's line; endSubprogram either jumps
 * there again or pops the frame and goes back to the calling line; label works out how many lines
 * to skip to reach a body's M17. All three rely on the label table, which ensureIndex helps to
 * fill from a single scan of the program. Each change to that table is also journalled, so that
 * undoLabelChanges can restore an earlier state.
 */
#include "program/SubprogramsProcessor.h"

#include "program/ParserLineSource.h"

#include <QCoreApplication>

#include <algorithm>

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
    return m_labelIndex.value(number, -1);
}

// Entries are only ever appended, so the index stored in the hash and in the journal stays valid
// until the entry is undone or the table is taken.
int SubprogramsProcessor::appendLabel(int number, int line)
{
    m_labels.append(SubprogramEntry{number, line, -1});
    const int index = m_labels.count() - 1;
    m_labelIndex.insert(number, index);
    m_changes.push_back({index, kAdded});
    return index;
}

void SubprogramsProcessor::setEndLine(int index, int line)
{
    SubprogramEntry &entry = m_labels[index];
    // An unchanged end line must not be journalled: labelChanges() counts real changes only.
    if (entry.endLine == line)
        return;
    m_changes.push_back({index, entry.endLine});
    entry.endLine = line;
}

void SubprogramsProcessor::undoLabelChanges(int keep)
{
    // Changes are undone newest first. By the time an added label comes up, all labels appended
    // after it are gone, so cutting the table to its index removes just that one. A negative keep
    // undoes nothing.
    while (keep >= 0 && int(m_changes.size()) > keep) {
        const LabelChange change = m_changes.back();
        m_changes.pop_back();
        if (change.oldEndLine == kAdded) {
            m_labelIndex.remove(m_labels[change.index].number);
            m_labels.resize(change.index);
        } else {
            m_labels[change.index].endLine = change.oldEndLine;
        }
    }
}

bool SubprogramsProcessor::ensureIndex()
{
    if (m_indexed)
        return true;
    if (!m_source)
        return false;
    // A cancelled pass leaves m_indexed false and the lists half filled, so the next attempt
    // starts from empty ones.
    m_endLines.clear();
    m_labelWords.clear();
    const int lineCount = m_source->lineCount();
    for (int i = 0; i < lineCount; ++i) {
        if (m_source->isCancelled())
            return false;
        if (!m_scanLexer.tokenize(m_source->line(i)))
            continue;
        bool end = false;
        for (const GcodeLineLexer::Word &word : m_scanLexer.words()) {
            if (word.chars[0] == QLatin1Char('O'))
                m_labelWords.push_back(LabelWord{i, wordInteger(QStringView(word.chars + 1, word.length - 1))});
            else if (!end && isM17(word))
                end = true;
        }
        // A line is listed once even if it holds several M17 words, and the scan order keeps the
        // list ascending, as the binary search in label() needs.
        if (end)
            m_endLines.push_back(i);
    }
    m_indexed = true;
    return true;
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
    // The first M17 from the label's line on ends the body.
    if (!ensureIndex())
        return;
    const auto end = std::lower_bound(m_endLines.begin(), m_endLines.end(), m_labels[index].line);
    if (end == m_endLines.end())
        return;
    setEndLine(index, *end);
    m_cursor->skipLines = *end - m_cursor->currentLine;
}

void SubprogramsProcessor::callSubprogram(const GcodeParser::SubprogramCall &call)
{
    if (call.repeat <= 0)
        return;

    int index = findLabel(call.label);
    if (index < 0 && ensureIndex()) {
        // Every O word from the line of the call on joins the table, up to the
        // one called.
        const int from = m_cursor->progress;
        auto first = std::lower_bound(m_labelWords.begin(), m_labelWords.end(), from,
                                      [](const LabelWord &word, int line) { return word.line < line; });
        // Starts at whichever is later: the first O word at or after the cursor's progress, or the
        // first one that earlier searches have not taken yet.
        std::size_t k = std::max(std::size_t(first - m_labelWords.begin()), m_labelWordsTaken);
        for (; k < m_labelWords.size(); ++k) {
            const LabelWord &word = m_labelWords[k];
            int found = findLabel(word.number);
            // A number that occurs twice keeps its first entry; the later O word adds nothing.
            if (found < 0)
                found = appendLabel(word.number, word.line);
            if (word.number == call.label) {
                index = found;
                ++k;
                break;
            }
        }
        m_labelWordsTaken = std::max(m_labelWordsTaken, k);
    }
    if (index < 0)
        return;

    // The test comes before the push: 64 frames may be open, and the 65th call is refused with the
    // cursor left where it is. An error already set is kept.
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
    // Only the outermost call advances progress; nested calls find inCall set and leave it alone.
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
    // The count drops at the end of each run: with L3 it goes 3, 2, 1, 0, jumping back at 2 and 1
    // and returning at 0, so the body runs three times.
    --frame.repeat;
    // The end of the program stands in for a missing M17; it is no line.
    if (index >= 0 && m_cursor->currentLine < m_cursor->lineCount)
        setEndLine(index, m_cursor->currentLine);

    if (frame.repeat > 0 && index >= 0) {
        m_cursor->currentLine = m_labels[index].line;
        return;
    }
    // frame refers into the stack, so callLine has to be read before the frame is removed.
    m_cursor->currentLine = frame.callLine;
    m_stack.remove(m_stack.count() - 1, 1);
    if (m_stack.isEmpty())
        m_cursor->inCall = false;
}

sequential_storage<SubprogramEntry> SubprogramsProcessor::takeLabels()
{
    sequential_storage<SubprogramEntry> labels(std::move(m_labels));
    m_labels.setGrowSize(85);
    // The hash and the journal hold indexes into the table just moved out, so they must be emptied
    // along with it.
    m_labelIndex.clear();
    m_changes.clear();
    return labels;
}
