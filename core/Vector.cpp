/*
 * Gives each vector type its Qt metatype name and an equality comparator through one template.
 */
#include "core/Vector.h"

namespace {

template<typename V>
void registerVector(const char *name)
{
    const int id = qRegisterMetaType<V>(name);
    // Qt accepts one comparator per type, so a repeated call skips this.
    if (!QMetaType::hasRegisteredComparators(id))
        QMetaType::registerEqualsComparator<V>();
}

} // namespace

void registerVectorMetaTypes()
{
    registerVector<Vector2D>("Vector2D");
    registerVector<Vector3D>("Vector3D");
    registerVector<Vector4D>("Vector4D");
    registerVector<Vector5D>("Vector5D");
    registerVector<Vector6D>("Vector6D");
}
