#include "nodes/ui/NodesResources.h"

#include <QtGlobal>

static void registerResources()
{
    // Outside any namespace, as the generated registration function requires.
    Q_INIT_RESOURCE(nodes);
}

void initNodesResources()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered)
}
