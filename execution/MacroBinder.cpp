#include "execution/MacroBinder.h"

#include "core/MainProvider.h"
#include "execution/GCodeExecutor.h"
#include "execution/ICommandBindings.h"

MacroBinder::MacroBinder(GCodeExecutor *executor)
    : QObject(nullptr)
    , m_executor(executor)
{
}

ProgramExecutor::SPtr MacroBinder::bindExecutor(const QString &line)
{
    MainProvider *provider = MainProvider::instance();
    ICommandBindings *bindings = provider ? provider->commandBindings() : nullptr;
    if (!bindings)
        return {};
    return bindings->bindExecutor(line, m_executor->sharedExecutor(), m_context.data());
}
