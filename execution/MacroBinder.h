#pragma once

#include "execution/BindableExecutor.h"

#include <QObject>
#include <QPointer>

class GCodeExecutor;

// Replaces a line that has a command word the user bound to macros by the
// run of those macros. The bindings themselves, their patterns and the macro
// run belong to the macros library, reached through ICommandBindings; while
// the application offers none, no line is replaced.
class MacroBinder : public QObject, public BindableExecutor::Binder
{
    Q_OBJECT
public:
    explicit MacroBinder(GCodeExecutor *executor);

    ProgramExecutor::SPtr bindExecutor(const QString &line) override;
    void setControllerContext(QObject *context) override { m_context = context; }

private:
    GCodeExecutor *m_executor;
    QPointer<QObject> m_context;
};
