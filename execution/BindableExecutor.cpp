#include "execution/BindableExecutor.h"

#include "core/Error.h"
#include "execution/RadiusCorrection.h"
#include "program/GcodeLineLexer.h"

namespace {
// A line that is one parenthesised comment alone, as CAM output puts
// between its passes: nothing of it is left once its comments are taken
// out, and it needs no pattern to tell.
bool isCommentAlone(const QString &line)
{
    const QStringRef text = QStringRef(&line).trimmed();
    return text.size() >= 2 && text.front() == QLatin1Char('(') && text.back() == QLatin1Char(')')
        && text.indexOf(QLatin1Char('('), 1) < 0;
}
} // namespace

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
    if (isCommentAlone(line))
        return QString();
    const QString text = stripComments(line);
    if (text.isEmpty())
        return QString();
    // A tape delimiter, as CAM post-processors (and our drawing converter)
    // start and end programs with: a board of the GRBL family refuses it
    // ("error:1") and the run would stop on it. The program keeps the line.
    if (text == QLatin1String("%"))
        return QString();
    if (text.endsWith(RadiusCorrection::failureMarker(), Qt::CaseInsensitive)) {
        // A line the radius correction could not correct: the controller
        // would refuse it, but the lines already sent behind it would run
        // from the wrong place. Nothing more is sent; the first error of the
        // run (the correction's reason) stays.
        if (!error().isError())
            setError(error::CommandCheckCategory::error(error::CommandCheckCategory::radiusCorrectionCode));
        return QString();
    }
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
