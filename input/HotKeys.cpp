/*
 * Turns group and action numbers into their enumerator names through Qt's meta-object data.
 */
#include "input/HotKeys.h"

#include <QMetaEnum>

namespace hotkey {

QString HotKeys::groupKey(int group)
{
    return QString::fromLatin1(QMetaEnum::fromType<Group>().valueToKey(group));
}

QString HotKeys::actionKey(int action)
{
    return QString::fromLatin1(QMetaEnum::fromType<Action>().valueToKey(action));
}

} // namespace hotkey
