#pragma once

#include "execution/BindableExecutor.h"

#include <QObject>
#include <QPointer>

class GCodeExecutor;
class GCodeModel;
class GCodeProgram;
class ProgramData;

// Replaces a subprogram call "G65 P<n> [L<count>]" or "M98 P<n> [L<count>]"
// by a call executor that runs the body of subprogram O<n> (the lines between
// its label and its M17, as the program's parsed model lists them) count
// times. The repeat count is only taken after P; a count below 0, or an L
// that is no count, fails the call with "Bad subroutine repeat count" when it
// begins. A call of a subprogram the program does not have is sent as
// written.
class SubprogramBinder : public QObject, public BindableExecutor::Binder
{
    Q_OBJECT
public:
    SubprogramBinder(GCodeProgram *program, GCodeExecutor *executor);

    ProgramExecutor::SPtr bindExecutor(const QString &line) override;

private:
    QPointer<GCodeProgram> m_program;
    QPointer<ProgramData> m_programData;
    QPointer<GCodeModel> m_model;
    GCodeExecutor *m_executor;
};
