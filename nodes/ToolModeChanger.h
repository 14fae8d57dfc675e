#pragma once

#include <QList>
#include <QObject>

namespace executivenode {
class ExecutiveNode;
}

// Brings executive nodes into and out of work on the operator's command:
// activating a node sends the script of its driver's activation macro to the
// controller, line by line (empty lines skipped), deactivating sends the
// deactivation macro's script. For a pneumatic head these are, by default,
// a pause, the switch of its output and a second pause. A driver without
// such a macro (a stepper's) sends nothing.
//
// The changer remembers the nodes it activated: a second activation of the
// same node sends nothing, until it is deactivated or destroyed (a reload of
// the nodes makes new objects, which count as not activated). Deactivating
// always sends. It does not touch the tool mode or the active node, and
// does not look at the replies.
class ToolModeChanger : public QObject
{
    Q_OBJECT
public:
    explicit ToolModeChanger(QObject *parent = nullptr);

    // Null does nothing.
    void activate(executivenode::ExecutiveNode *node);
    void deactivate(executivenode::ExecutiveNode *node);

    const QList<executivenode::ExecutiveNode *> &activatedNodes() const { return m_activatedNodes; }

private:
    static void sendScript(const QString &script);

    QList<executivenode::ExecutiveNode *> m_activatedNodes;
};
