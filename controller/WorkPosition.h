#pragma once

#include "core/Vector.h"

#include <QObject>

namespace controller {

class CncDataProvider;

// The work position: the machine position minus the active work offset,
// axis by axis, with rotary axes wrapped into one turn. It follows the status
// reports ("MPos:" and "WCO:") and the axes' types.
class WorkPosition : public QObject
{
    Q_OBJECT
public:
    WorkPosition(CncDataProvider *provider, QObject *parent = nullptr);

    const Vector6D &position() const { return m_position; }

    // Recomputes the position; emits changed() when any axis moved by 1e-7 or more.
    void update();

signals:
    void changed();

private:
    CncDataProvider *m_provider;
    Vector6D m_position;
};

} // namespace controller
