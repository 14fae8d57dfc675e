#include "execution/GCodeExecutor.h"

#include "execution/GCodeProgram.h"
#include "execution/MacroBinder.h"
#include "execution/SubprogramBinder.h"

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
    return program ? program->nextIndex() - 1 : -1;
}
