#include "core/Vector.h"

namespace {
template<typename V>
void registerOne()
{
    // qMetaTypeId registers the type under its declared name ("Vector3D") when
    // it has no id yet; the comparator is added once whoever registered first.
    const int id = qMetaTypeId<V>();
    if (!QMetaType::hasRegisteredComparators(id))
        QMetaType::registerEqualsComparator<V>();
}
} // namespace

bool registerVectorMetaTypes()
{
    static const bool done = []() {
        registerOne<Vector2D>();
        registerOne<Vector3D>();
        registerOne<Vector4D>();
        registerOne<Vector5D>();
        registerOne<Vector6D>();
        return true;
    }();
    return done;
}
