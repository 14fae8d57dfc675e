/*
 * Spots a G65 or M98 call in a program line and returns an executor for the subprogram's body, or
 * an empty pointer when nothing is bound. bindExecutor finds the body through the program's model,
 * reads the repeat count and checks the nesting depth. The new executor then takes its lines one
 * at a time from a CallLineSource, which goes back to the first body line for each further pass.
 */
#include "execution/SubprogramBinder.h"

#include "core/SharedPtrDelayedDelete.h"
#include "execution/GCodeExecutor.h"
#include "execution/GCodeProgram.h"
#include "program/GCodeModel.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

#include <memory>

namespace {

// Hands out the body lines of a call, pass after pass.
struct CallLineSource
{
    QPointer<ProgramData> data;
    QPointer<GCodeExecutor> caller;
    GCodeExecutor *call;
    int first;
    int next;
    int last;
    int remaining;
    bool passYielded = false;

    std::optional<QString> operator()()
    {
        if (remaining == 0)
            return std::nullopt;
        if (remaining < 0) {
            // Cleared first, so the error is raised once, on the calling executor; later calls end
            // at the check above.
            remaining = 0;
            if (caller)
                caller->setError(error::CommandCheckCategory::error(0));
            return std::nullopt;
        }
        // Read anew on each call: once the program data is gone the count is 0, and data is not
        // dereferenced below.
        const int count = data ? data->lineCount() : 0;
        for (;;) {
            if (next <= last && next < count) {
                passYielded = true;
                call->setCurrentLineIndex(next);
                return data->line(next++)->toString();
            }
            // One pass is complete; a pass without any line ends the call.
            --remaining;
            if (remaining == 0 || !passYielded) {
                remaining = 0;
                return std::nullopt;
            }
            next = first;
            passYielded = false;
        }
    }
};

error::Error nestingError(int line, int label)
{
    error::Error error = error::CommandCheckCategory::error(error::CommandCheckCategory::callNestingCode);
    error.setDetail(QStringLiteral("depth"), GCodeExecutor::maxCallDepth);
    // Line indexes start at 0, the reported line at 1: index 41 is given as 42.
    error.setDetail(QStringLiteral("line"), line + 1);
    error.setDetail(QStringLiteral("label"), label);
    return error;
}

} // namespace

SubprogramBinder::SubprogramBinder(GCodeProgram *program, GCodeExecutor *executor)
    : QObject(nullptr)
    , m_program(program)
    , m_executor(executor)
{
    // Without a program, its data or its visualizer data, m_model stays null and bindExecutor
    // binds nothing.
    m_programData = program ? program->programData() : nullptr;
    if (VisualizerProgramData *vis = m_programData ? VisualizerProgramData::of(m_programData) : nullptr)
        m_model = vis->model();
}

ProgramExecutor::SPtr SubprogramBinder::bindExecutor(const QString &line)
{
    if (!m_programData || !m_model)
        return {};
    // Every line of a run passes here: a call holds a 98 or a 65, which a
    // plain search finds at a fraction of the cost of a search for the
    // words in either case.
    const bool mayCallM98 = line.contains(QLatin1String("98"));
    const bool mayCallG65 = line.contains(QLatin1String("65"));
    if ((!mayCallM98 || !line.contains(QLatin1String("M98"), Qt::CaseInsensitive))
        && (!mayCallG65 || !line.contains(QLatin1String("G65"), Qt::CaseInsensitive)))
        return {};
    static const QRegularExpression call(QStringLiteral("(?:G65|M98).*P(?<P>\\d+)(?:.*L(?<L>-?\\d+))?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = call.match(line);
    if (!match.hasMatch())
        return {};
    const int number = match.captured(QStringLiteral("P")).toInt();
    const SubprogramLookup sub = m_model->findSubprogram(number);
    if (!sub.found) {
        qWarning() << "[subprog]"
                   << "Can't find subprogram info" << number;
        return {};
    }
    int repetitions = 1;
    const QString count = match.captured(QStringLiteral("L"));
    // "M98 P100 L3" gives 3 and "M98 P100" gives 1. "M98 L3 P100" has no L after P but does
    // contain one, so it gives -1, which the line source turns into an error when first asked for
    // a line.
    if (!count.isEmpty())
        repetitions = count.toInt();
    else if (line.contains(QLatin1Char('L'), Qt::CaseInsensitive))
        repetitions = -1;

    // Comes after the look-up, so at the depth limit a call of an unknown subprogram still only
    // logs a warning.
    if (m_executor->callDepth() >= GCodeExecutor::maxCallDepth) {
        const error::Error error = nestingError(m_executor->currentLineIndex(), number);
        qWarning() << "[subprog]" << error.message();
        m_executor->setError(error);
        return {};
    }

    auto executor = SharedPtrDelayedDelete::create<GCodeExecutor>(m_program.data(), m_executor);
    const int first = sub.firstLine + 1;
    executor->setLineSource(
        CallLineSource{m_programData, m_executor, executor.data(), first, first, sub.endLine - 1, repetitions});
    return executor;
}
