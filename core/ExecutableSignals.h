#pragma once

#include "core/Error.h"
#include "core/Postable.h"

#include <QObject>

class ExecutionContext;

// The signals of an executable, and the place its steps are posted to: calls
// posted here run on the thread that created the executable, and are dropped
// when the executable (and so this object) is gone.
class ExecutableSignals : public QObject, public Postable
{
    Q_OBJECT
public:
    ExecutableSignals() : QObject(nullptr), Postable(this) {}

signals:
    void started(ExecutionContext *context);
    void workElapsedTimeChanged();
    void done();
    void doneSuccessfully();
    void enabledChanged();
    void errorOccurred(error::Error error);
};
