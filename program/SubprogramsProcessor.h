#pragma once

#include "program/GcodeLineLexer.h"
#include "program/GcodeParser.h"
#include "program/SequentialStorage.h"

#include <QHash>

#include <vector>

class ParserLineSource;

// A subprogram: the O line that starts it and the M17 line that ends it.
struct SubprogramEntry
{
    qint32 number;
    qint32 line;
    // -1 until known.
    qint32 endLine;
};

struct SubprogramFrame
{
    qint32 kind;
    qint32 label;
    // Repetitions still to run.
    qint32 repeat;
    qint32 callLine;
};

// Makes the parser follow subprogram calls the way the controller runs them:
// a call (M98 or G65, P the label, L the repeat count) jumps the line cursor to
// the label, M17 repeats the body or returns after the calling line, and a
// body met in the normal flow is passed over. Moves inside a call count
// towards the outermost calling line.
//
// The lines holding M17 and the O words of the program are found in one pass
// over the program, the first time a label or a call needs them; labels are
// looked up by number. So a program of any number of labels and calls costs
// time linear in its length, not a scan of the rest of the program per label.
class SubprogramsProcessor : public GcodeParser::SubprogramsDelegate
{
public:
    // Calls nested deeper than this stop the parse with an error: a
    // subprogram that calls itself, directly or through others, would
    // otherwise grow the call stack without end.
    static constexpr int maxCallDepth = 64;

    SubprogramsProcessor(GcodeParser::LineCursor *cursor, QString *error);

    void setLineSource(ParserLineSource *source) { m_source = source; }

    void label(int number) override;
    void endSubprogram() override;
    void callSubprogram(const GcodeParser::SubprogramCall &call) override;

    const sequential_storage<SubprogramEntry> &labels() const { return m_labels; }
    // Moves the label table out; the processor keeps an empty one.
    sequential_storage<SubprogramEntry> takeLabels();
    // Every label added to the table and every end line that changed, in
    // order: the table of an earlier line comes back by undoing the changes
    // made after it (a parse that went on past the line where it stopped).
    int labelChanges() const { return int(m_changes.size()); }
    void undoLabelChanges(int keep);
    int callDepth() const { return m_stack.count(); }

private:
    struct LabelWord
    {
        qint32 line;
        qint32 number;
    };

    int findLabel(int number) const;
    int appendLabel(int number, int line);
    void setEndLine(int index, int line);
    // Finds the M17 lines and O words of the whole program once; false when
    // the job was cancelled before the pass ended.
    bool ensureIndex();

    ParserLineSource *m_source = nullptr;
    GcodeParser::LineCursor *m_cursor;
    QString *m_error;
    sequential_storage<SubprogramEntry> m_labels;
    QHash<qint32, int> m_labelIndex;
    sequential_storage<SubprogramFrame> m_stack;
    GcodeLineLexer m_scanLexer;

    bool m_indexed = false;
    // Ascending indexes of the lines with an M17 word.
    std::vector<qint32> m_endLines;
    // Every O word in program order.
    std::vector<LabelWord> m_labelWords;
    // The O words before this one that stand at or after the line a call
    // searches from are in the label table already: the line the searches
    // start from never goes back.
    std::size_t m_labelWordsTaken = 0;

    // A label added (oldEndLine kAdded) or an end line changed.
    struct LabelChange
    {
        qint32 index;
        qint32 oldEndLine;
    };
    static constexpr qint32 kAdded = -2;
    std::vector<LabelChange> m_changes;
};
