/*
 * Copies task settings by value through assign().
 */
#include "controller/BackgroundTaskAttributes.h"

namespace controller {

BackgroundTaskAttributes::BackgroundTaskAttributes() = default;

// The base is default-constructed and the attributes attach to this object through their own
// initialisers; only then does assign() copy the values.
BackgroundTaskAttributes::BackgroundTaskAttributes(const BackgroundTaskAttributes &other)
    : AttributeStorage()
{
    assign(other);
}

BackgroundTaskAttributes &BackgroundTaskAttributes::operator=(const BackgroundTaskAttributes &other)
{
    if (this != &other)
        assign(other);
    return *this;
}

BackgroundTaskAttributes::~BackgroundTaskAttributes() = default;

} // namespace controller
