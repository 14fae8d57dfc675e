#include "execution/BindableExecutor.h"

#include "program/GcodeLineLexer.h"

BindableExecutor::BindableExecutor(controller::command::TCommandContext owner)
    : StringExecutor(std::move(owner))
{
}

BindableExecutor::~BindableExecutor()
{
    for (Binder *binder : m_binders)
        delete binder;
}

void BindableExecutor::addBinder(Binder *binder)
{
    if (binder)
        m_binders.push_back(binder);
}

void BindableExecutor::setControllerContext(ControllerExecutionContext *context)
{
    ProgramExecutor::setControllerContext(context);
    for (Binder *binder : m_binders)
        binder->setControllerContext(context);
}

void BindableExecutor::doAbort(bool immediate)
{
    StringExecutor::doAbort(immediate);
    if (ProgramExecutor::SPtr r = m_replacement.toStrongRef())
        r->abort(immediate);
}

bool BindableExecutor::canSendNext() const
{
    return StringExecutor::canSendNext() && m_replacement.isNull();
}

QString BindableExecutor::preprocessLine(const QString &line)
{
    const QString text = stripComments(line);
    if (text.isEmpty())
        return QString();
    ProgramExecutor::SPtr r;
    for (Binder *binder : m_binders) {
        r = binder->bindExecutor(text);
        if (r)
            break;
    }
    // The binder may have failed the run (a bad call); nothing is sent then.
    if (!isActive())
        return QString();
    if (!r)
        return text;
    m_replacement = r;
    followNested(r);
    ProgramExecutor *replacing = r.data();
    connect(replacing->executableSignals(), &ExecutableSignals::done, this, [this, replacing]() {
        // Its last reference may have gone already, and a next replacement begun.
        const ProgramExecutor::SPtr current = m_replacement.toStrongRef();
        if (!current || current.data() == replacing)
            m_replacement.clear();
    });
    r->start(context());
    emit cmdReplaced(r);
    return QString();
}
