#pragma once

#include <QtGlobal>

namespace controller {
namespace config {

// How a key's value text is read and written.
enum class ValueType : qint32 { Integer = 1, Decimal = 2 };

struct ConfigTypeEntry
{
    qint32 key;
    qint32 type;
};

// The value type of every key, in key order.
const ConfigTypeEntry *configTypeTable();
int configTypeTableSize();

// A number that is not a key counts as an integer.
ValueType valueType(int key);

} // namespace config
} // namespace controller
