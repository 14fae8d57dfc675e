/*
 * Builds programs whose steps are made by a builder function from a copied command list. The
 * settings are held by a guarded pointer and asked for the abort commands when the builder runs,
 * so a change made after the step was created still counts, and settings deleted meanwhile give an
 * empty list.
 */
#include "execution/CommandListProgram.h"

#include "core/SharedPtrDelayedDelete.h"
#include "controller/run/ExecutorAborter.h"
#include "execution/Program.h"
#include "controller/run/StringExecutor.h"
#include "execution/ToolChangeRun.h"
#include "settings/MainSettings.h"

#include <QPointer>

CompositeExecutable *makeCommandListExecutable(const QStringList &commands, MainSettings *settings, bool oneAtATime)
{
    auto *program = new Program;
    QPointer<MainSettings> guardedSettings(settings);
    // The builder holds the program as a plain pointer: it is stored in that same program, and a
    // shared or owning reference would be circular.
    program->setStepsBuilder([program, commands, guardedSettings, oneAtATime](ExecutionContext *) {
        auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
        executor->feedFromList(commands);
        executor->setWaitForCompletion(oneAtATime);
        const QStringList restore = guardedSettings ? guardedSettings->abortSafePositionCommands() : QStringList();
        executor->setAborter(new ExecutorAborter(restore));
        program->addExecutor(executor);
    });
    return program;
}

CompositeExecutable *makeFramedCommandListExecutable(const QStringList &commands, MainSettings *settings)
{
    auto *program = new Program;
    QPointer<MainSettings> guardedSettings(settings);
    program->setStepsBuilder([program, commands, guardedSettings](ExecutionContext *) {
        auto lines = SharedPtrDelayedDelete::create<StringExecutor>();
        lines->feedFromList(commands);
        lines->setWaitForCompletion(true);
        auto frame = SharedPtrDelayedDelete::create<ToolChangeRun>();
        frame->setKind(ToolChangeRun::Kind::Millimetres);
        frame->setChange(lines);
        const QStringList restore = guardedSettings ? guardedSettings->abortSafePositionCommands() : QStringList();
        // The aborter sits on the frame, not on the lines inside it, because the frame is the
        // executor that the program runs.
        frame->setAborter(new ExecutorAborter(restore));
        program->addExecutor(frame);
    });
    return program;
}
