/*
 * Feeds a run from text: each call of nextCommand takes one line from the pipeline, transforms it
 * and wraps the result in a command whose context is this executor.
 */
#include "controller/run/StringExecutor.h"

#include "core/SharedPtrDelayedDelete.h"

using controller::command::Command;
using controller::command::TCommand;

StringExecutor::StringExecutor(controller::command::TCommandContext owner)
    : ProgramExecutor(std::move(owner))
{
}

StringExecutor::~StringExecutor() = default;

void StringExecutor::setLineSource(LineSource source)
{
    m_pipeline.setLineSource(std::move(source));
}

void StringExecutor::feedFromList(const QStringList &lines)
{
    // Goes through the virtual setter, so a subclass that overrides it also sees lists and split
    // text.
    setLineSource(LinePipeline::listSource(lines));
}

void StringExecutor::feedFromText(const QString &text)
{
    feedFromList(LinePipeline::splitText(text));
}

void StringExecutor::setSkipView(std::function<QString(const QString &)> view)
{
    m_pipeline.setSkipView(std::move(view));
}

void StringExecutor::addSkipPattern(const QString &pattern)
{
    m_pipeline.addSkipPattern(pattern);
}

void StringExecutor::addTransformer(CmdTransformer *transformer)
{
    m_pipeline.addTransformer(transformer);
}

TCommand StringExecutor::nextCommand()
{
    const std::optional<QString> line = takeNextLine();
    if (!line)
        return {};
    const QString text = LinePipeline::finish(transformLine(*line));
    // A null command by itself ends the step in doSendNext; lineDropped makes the loop ask again,
    // and the dropped line still counts towards linesPerStep.
    if (text.isEmpty()) {
        // Dropped by a transformer or the preprocessor: the step goes on.
        lineDropped();
        return {};
    }
    return SharedPtrDelayedDelete::create<Command>(text, sharedFromThis());
}
