/*
 * Converts between axis identifiers and their names through Qt's meta-enum; the lookups that
 * return a default build on axisIdFromKey().
 */
#include "controller/AxisId.h"

#include <QMetaEnum>

namespace controller {

QString axisIdName(AxisId id)
{
    return QString::fromLatin1(QMetaEnum::fromType<AxisId>().valueToKey(int(id)));
}

bool axisIdFromKey(const QString &text, AxisId *id)
{
    // Compared key by key: the meta-enum's own lookup also takes scoped names.
    const QByteArray key = text.toUtf8();
    const QMetaEnum meta = QMetaEnum::fromType<AxisId>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (key == meta.key(i)) {
            if (id)
                *id = AxisId(meta.value(i));
            return true;
        }
    }
    return false;
}

AxisId axisIdFromName(const QString &text, AxisId fallback)
{
    AxisId id = fallback;
    // The return value can be ignored: a failed lookup leaves id at fallback.
    axisIdFromKey(text, &id);
    return id;
}

int axisIndexFromName(const QString &text)
{
    AxisId id;
    // id has no value until the lookup succeeds, so it is read only then: "Y" gives 1, "y" gives
    // -1.
    return axisIdFromKey(text, &id) ? int(id) : -1;
}

} // namespace controller
