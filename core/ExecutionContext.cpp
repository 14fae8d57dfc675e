#include "core/ExecutionContext.h"

QSharedPointer<ExecutionContext> ExecutionContext::toShared()
{
    if (QSharedPointer<ExecutionContext> shared = sharedFromThis())
        return shared;
    // A context that had an owner and lost it is on its way out; a second
    // owner would delete it twice.
    if (m_owned)
        return {};
    m_owned = true;
    return QSharedPointer<ExecutionContext>(this);
}
