#pragma once

#include "core/Vector.h"

#include <QObject>

namespace controller {

class CncDataProvider;

// The work position: the machine position minus the active work offset,
// axis by axis, with rotary axes wrapped into one turn.
//
// Its two inputs come from the status reports ("MPos:" and "WCO:"). They are
// pushed in through setMachinePosition and setWorkOffset by whoever follows
// the status model. Placeholder until the status report is built: then the
// constructor connects the status model's machinePosChanged and
// workOffsetChanged here itself.
class WorkPosition : public QObject
{
    Q_OBJECT
public:
    WorkPosition(CncDataProvider *provider, QObject *parent = nullptr);

    const Vector6D &position() const { return m_position; }
    const Vector6D &machinePosition() const { return m_machinePosition; }
    const Vector6D &workOffset() const { return m_workOffset; }

    void setMachinePosition(const Vector6D &position);
    void setWorkOffset(const Vector6D &offset);

    // Recomputes the position; emits changed() when any axis moved by 1e-7 or more.
    void update();

signals:
    void changed();

private:
    CncDataProvider *m_provider;
    Vector6D m_position;
    Vector6D m_machinePosition;
    Vector6D m_workOffset;
};

} // namespace controller
