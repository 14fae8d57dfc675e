#pragma once

#include <QObject>

namespace controller {

// The machine state from the status reports.
// Placeholder until the status report is built.
class CncStatus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool isIdle() const { return false; }

signals:
    void statusChanged();
};

} // namespace controller
