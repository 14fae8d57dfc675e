#pragma once

#include "controller/DeviceStatus.h"
#include "controller/IOState.h"
#include "controller/StatusReport.h"

#include <QObject>
#include <QString>

namespace controller {

// The extension board as the status report shows it: its state ("Xs:"), its
// inputs ("Xi:") and its outputs ("Xo:"). A report without "Xs:" means that
// no board answers (DISCONECTED); one without "Xi:" or "Xo:" that no pin of
// that kind is active.
class ExtentionStatus : public QObject
{
    Q_OBJECT
public:
    explicit ExtentionStatus(QObject *parent = nullptr);
    ~ExtentionStatus() override;

    // Takes the three fields of one status report; each part emits only when it changed.
    void apply(const StatusReport &report);
    // No board answers and no pin is active, as before the first report;
    // each part that changes emits.
    void reset();

    DeviceStatus::Status status() const { return DeviceStatus::Status(m_status); }
    BoardInputsState *inputs() const { return m_inputs; }
    BoardOutputsState *outputs() const { return m_outputs; }

signals:
    void statusChanged();
    void inputsChanged();
    void outputsChanged();

private:
    int m_status = DeviceStatus::DISCONECTED;
    BoardInputsState *m_inputs;
    BoardOutputsState *m_outputs;
};

} // namespace controller
