#include "execution/RadiusCorrectionTransformer.h"

#include "execution/ProgramWithData.h"
#include "controller/run/StringExecutor.h"

RadiusCorrectionTransformer::RadiusCorrectionTransformer(ProgramWithData *program, QObject *parent)
    : CmdTransformer(parent)
    , RadiusCorrection(program)
{
}

void installRadiusCorrectionTransformer(ProgramWithData *program)
{
    if (!program)
        return;
    const ProgramExecutor::SPtr main = program->mainExecutor();
    auto *executor = qobject_cast<StringExecutor *>(main.data());
    if (!executor)
        return;
    executor->addTransformer(new RadiusCorrectionTransformer(program, executor));
}
