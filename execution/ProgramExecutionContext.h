#pragma once

#include "core/GenericHolder.h"
#include "controller/run/ControllerExecutionContext.h"

// The context of a run started by the operator: bound to the controller, and
// holding the services the run's code reads by type (the settings, the
// script variables, the main executor, the task lists, the tool radii of
// the run). The main executor fills it for every run; code that finds a
// context of another kind, or an entry missing, does without.
class ProgramExecutionContext : public ControllerExecutionContext, public GenericHolder
{
    Q_OBJECT
public:
    explicit ProgramExecutionContext(controller::Controller *controller) : ControllerExecutionContext(controller) {}

    // The held service of the run's context; null for another kind of context.
    template<typename T>
    static T *heldBy(const QObject *context)
    {
        const auto *programContext = qobject_cast<const ProgramExecutionContext *>(context);
        return programContext ? programContext->held<T>() : nullptr;
    }
};
