#pragma once

#include "execution/BindableExecutor.h"
#include "execution/GCodeProgram.h"

#include <QPointer>

// The executor of a G-code program's lines. Subprogram calls (G65 / M98) are
// asked first, then the command bindings (macros bound to command words);
// the main executor of a program fails its run when it ends without having
// sent the program end (M2 / M30).
//
// A subprogram call runs as another G-code executor over the body lines,
// made by the caller's subprogram binder. It is part of the caller's run in
// every respect: its lines pass the same skip patterns and transformers as
// the program's own (axis mapping, radius correction, ignored tool
// changes), the transformers see the body line's own index, its body ends
// with M17 without any program-end check, and calls nest at most
// maxCallDepth deep; a deeper call fails the run.
//
// A run that starts from a line above the first meets the board in G0 or G1
// (the commands that lead to the line set no arc mode: the board refuses an
// arc word without axis words): the first line that moves, when the program
// reaches it in an arc, is sent with the program's G2 or G3 when it has no
// motion word of its own (start_line::carriedMotion).
class GCodeExecutor : public BindableExecutor
{
    Q_OBJECT
public:
    static constexpr int maxCallDepth = 64;

    // The main executor of a program run.
    explicit GCodeExecutor(GCodeProgram *program,
                           controller::command::TCommandContext owner = controller::command::TCommandContext());
    // A subprogram call made from the caller's current line.
    GCodeExecutor(GCodeProgram *program, GCodeExecutor *caller);
    ~GCodeExecutor() override;

    GCodeProgram *program() const { return m_program.data(); }
    // The executor whose line this call replaces; null for the main executor.
    GCodeExecutor *caller() const { return m_caller.data(); }
    // 0 for the main executor, one more for each call level.
    int callDepth() const { return m_callDepth; }

    // The program line of the line taken last: for the main executor the
    // program's read cursor minus one, for a call the body line.
    int currentLineIndex() const override;
    void setCurrentLineIndex(int index) { m_lineIndex = index; }

protected:
    void doStart(ExecutionContext *context) override;
    QString preprocessLine(const QString &line) override;

private:
    QPointer<GCodeProgram> m_program;
    // The line that carries the arc word of a run started from a line, and
    // the word; none once that line has gone.
    int m_carriedLine = -1;
    QString m_carriedWord;
    QPointer<GCodeExecutor> m_caller;
    int m_callDepth = 0;
    int m_lineIndex = -1;
};
