#pragma once

#include "controller/run/StringExecutor.h"

#include <QWeakPointer>

#include <list>

// A string executor that offers every line, before it is sent, to an ordered
// list of binders. A binder may answer with an executor of its own (a
// subprogram call, a macro bound to a command word): the line is then not
// sent, that executor runs in its place as part of this run (its commands
// count as ours, its error fails us, an abort of ours aborts it), and the
// lines after it follow once it is done.
class BindableExecutor : public StringExecutor
{
    Q_OBJECT
public:
    class Binder
    {
    public:
        virtual ~Binder() = default;
        // The executor that replaces the line (comments removed, trimmed);
        // null when this binder does not take it.
        virtual ProgramExecutor::SPtr bindExecutor(const QString &line) = 0;
        // The run's context, when the executor gets it.
        virtual void setControllerContext(QObject *context) { Q_UNUSED(context) }
    };

    explicit BindableExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());
    ~BindableExecutor() override;

    // Takes ownership; binders are asked in the order they were added.
    void addBinder(Binder *binder);
    // The executor running in place of a line now; null when none is.
    ProgramExecutor::SPtr replacement() const { return m_replacement.toStrongRef(); }

signals:
    void cmdReplaced(ProgramExecutor::SPtr executor);

protected:
    void setControllerContext(ControllerExecutionContext *context) override;
    void doAbort(bool immediate) override;
    bool canSendNext() const override;
    QString preprocessLine(const QString &line) override;

private:
    std::list<Binder *> m_binders;
    QWeakPointer<ProgramExecutor> m_replacement;
};
