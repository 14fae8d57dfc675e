/*
 * Runs G-code lines either for the program itself or, with a caller, for a subprogram body. Both
 * constructors install the same two binders; the caller decides where the line index comes from.
 * doStart() looks for a carried arc word, and preprocessLine() adds it once to the line that needs
 * it.
 */
#include "execution/GCodeExecutor.h"

#include "execution/GCodeProgram.h"
#include "execution/MacroBinder.h"
#include "execution/SubprogramBinder.h"
#include "program/StartLineCommands.h"

GCodeExecutor::GCodeExecutor(GCodeProgram *program, controller::command::TCommandContext owner)
    : BindableExecutor(std::move(owner))
    , m_program(program)
{
    addBinder(new SubprogramBinder(program, this));
    addBinder(new MacroBinder(this));
    enableProgramEndCheck();
}

GCodeExecutor::GCodeExecutor(GCodeProgram *program, GCodeExecutor *caller)
    : BindableExecutor(caller ? caller->sharedExecutor() : controller::command::TCommandContext())
    , m_program(program)
    , m_caller(caller)
    , m_callDepth(caller ? caller->callDepth() + 1 : 0)
{
    addBinder(new SubprogramBinder(program, this));
    addBinder(new MacroBinder(this));
    if (caller)
        pipeline().shareRules(&caller->pipeline());
}

GCodeExecutor::~GCodeExecutor() = default;

int GCodeExecutor::currentLineIndex() const
{
    if (m_caller)
        return m_lineIndex;
    const GCodeProgram *program = m_program.data();
    // The cursor already stands past the line taken: 12 gives 11, and 0 gives -1, as does a
    // program that is gone.
    return program ? program->nextIndex() - 1 : -1;
}

void GCodeExecutor::doStart(ExecutionContext *context)
{
    // The program's read cursor is the run's start line now.
    const GCodeProgram *program = m_program.data();
    if (!m_caller && program) {
        const start_line::CarriedMotion carried = start_line::carriedMotion(program->programData(), program->nextIndex());
        m_carriedLine = carried.line;
        m_carriedWord = carried.word;
    }
    BindableExecutor::doStart(context);
}

QString GCodeExecutor::preprocessLine(const QString &line)
{
    QString text = BindableExecutor::preprocessLine(line);
    if (m_carriedLine < 0 || m_caller)
        return text;
    const int index = currentLineIndex();
    if (index == m_carriedLine && !text.isEmpty())
        text = start_line::withMotionWord(text, m_carriedWord);
    // Spent at the carried line even if its text is empty, and also once the run is past it: with
    // 10 carried, 7 keeps it, 10 or 12 clears it.
    if (index >= m_carriedLine)
        m_carriedLine = -1;
    return text;
}
