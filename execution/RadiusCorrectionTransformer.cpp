/*
 * Runs every corrected line through a check that copies a correction failure to the parent
 * executor, and attaches such a transformer to a program's main string executor.
 */
#include "execution/RadiusCorrectionTransformer.h"

#include "execution/ProgramWithData.h"
#include "controller/run/StringExecutor.h"
#include "core/Error.h"

RadiusCorrectionTransformer::RadiusCorrectionTransformer(ProgramWithData *program, QObject *parent)
    : CmdTransformer(parent)
    , RadiusCorrection(program)
{
}

QString RadiusCorrectionTransformer::checked(const QString &corrected)
{
    if (!failure().isError())
        return corrected;
    // The reason goes with the run's error, before the executor refuses the
    // marked line (see BindableExecutor).
    auto *executor = dynamic_cast<Executable *>(parent());
    // An error the executor already has is kept, so the earlier cause stays the reported one.
    if (executor && !executor->error().isError())
        executor->setError(failure());
    return corrected;
}

void installRadiusCorrectionTransformer(ProgramWithData *program)
{
    if (!program)
        return;
    const ProgramExecutor::SPtr main = program->mainExecutor();
    auto *executor = qobject_cast<StringExecutor *>(main.data());
    if (!executor)
        return;
    // As parent, the executor owns the transformer and is where checked() reports failures.
    executor->addTransformer(new RadiusCorrectionTransformer(program, executor));
}
