#include "execution/CommandListProgram.h"

#include "core/SharedPtrDelayedDelete.h"
#include "controller/run/ExecutorAborter.h"
#include "execution/Program.h"
#include "controller/run/StringExecutor.h"
#include "settings/MainSettings.h"

#include <QPointer>

CompositeExecutable *makeCommandListExecutable(const QStringList &commands, MainSettings *settings, bool oneAtATime)
{
    auto *program = new Program;
    QPointer<MainSettings> guardedSettings(settings);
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
