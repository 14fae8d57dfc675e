/*
 * Copies a script value recursively into variants that hold no pointer to an object of the run.
 * The public fromScript starts the recursion at depth 0; script arrays and objects are walked
 * here, while wrapped QObjects go to fromObject and wrapped variants to fromVariant, which call
 * each other for nested values. Depth and one error text are passed down through all of them. The
 * first error makes every level return at once, so no partly copied value gets out.
 */
#include "macros/script/PlainValue.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QScriptValue>
#include <QScriptValueIterator>

namespace plain_value {

namespace {

// These are free functions without a class context of their own, so the translation context is
// named here.
QString tr(const char *text)
{
    return QCoreApplication::translate("LocalScriptVars", text);
}

bool isObjectPointer(const QVariant &value)
{
    return value.isValid() && (QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject);
}

// Declared ahead because fromObject and fromVariant call each other.
QVariant fromVariant(const QVariant &value, int depth, QString *error);

// The properties of an object of the program, as they read now.
QVariant fromObject(const QObject *object, int depth, QString *error)
{
    QVariantMap map;
    // A null pointer is no error: it gives an invalid value, and a property that holds one keeps
    // its key in the map.
    if (!object)
        return QVariant();
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Its name in the program is nothing the script gave it.
        if (!property.isReadable() || qstrcmp(property.name(), "objectName") == 0)
            continue;
        // The extra level is what ends an object whose property leads back to itself: the depth
        // limit stops it with an error.
        const QVariant copy = fromVariant(property.read(object), depth + 1, error);
        if (!error->isEmpty())
            return QVariant();
        map.insert(QString::fromUtf8(property.name()), copy);
    }
    const QList<QByteArray> dynamicNames = object->dynamicPropertyNames();
    for (const QByteArray &name : dynamicNames) {
        // Qt reserves dynamic properties with this prefix for its own use.
        if (name.startsWith("_q_"))
            continue;
        const QVariant copy = fromVariant(object->property(name.constData()), depth + 1, error);
        if (!error->isEmpty())
            return QVariant();
        map.insert(QString::fromUtf8(name), copy);
    }
    return map;
}

QVariant fromVariant(const QVariant &value, int depth, QString *error)
{
    // The outermost value has depth 0, so depth 32 is still copied and 33 is refused: a number
    // inside 32 nested lists passes, inside 33 it does not.
    if (depth > maxDepth) {
        *error = tr("a value nested deeper than %1 levels (an object that refers to itself?)").arg(maxDepth);
        return QVariant();
    }
    // Has to come before isPlain, which would refuse a pointer type instead of copying the
    // object's properties.
    if (isObjectPointer(value))
        return fromObject(value.value<QObject *>(), depth, error);
    switch (value.userType()) {
    case QMetaType::QVariantList: {
        QVariantList list;
        const QVariantList source = value.toList();
        for (const QVariant &item : source) {
            list << fromVariant(item, depth + 1, error);
            if (!error->isEmpty())
                return QVariant();
        }
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // A hash is copied as a map too, so both come out as one type.
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            map.insert(it.key(), fromVariant(it.value(), depth + 1, error));
            if (!error->isEmpty())
                return QVariant();
        }
        return map;
    }
    default:
        break;
    }
    // Lists, maps and hashes have returned by now, which leaves single values. An invalid one
    // counts as plain and passes through.
    if (!isPlain(value)) {
        *error = tr("a value of the type %1").arg(QString::fromLatin1(value.typeName()));
        return QVariant();
    }
    return value;
}

// The order of the tests matters: functions, wrapped QObjects and variants, dates, regular
// expressions and arrays are objects to the script engine as well, so the general object branch
// must come after them.
QVariant fromScript(const QScriptValue &value, int depth, QString *error)
{
    if (depth > maxDepth) {
        *error = tr("a value nested deeper than %1 levels (an object that refers to itself?)").arg(maxDepth);
        return QVariant();
    }
    if (!value.isValid() || value.isUndefined() || value.isNull())
        return QVariant();
    if (value.isFunction()) {
        *error = tr("a function");
        return QVariant();
    }
    if (value.isQObject())
        return fromObject(value.toQObject(), depth, error);
    if (value.isVariant())
        return fromVariant(value.toVariant(), depth, error);
    if (value.isBool() || value.isNumber() || value.isString() || value.isDate() || value.isRegExp())
        return value.toVariant();
    if (value.isArray()) {
        QVariantList list;
        // Goes by length and not by the properties present, so gaps keep their place: [1,,3] gives
        // three items, the second invalid.
        const quint32 length = value.property(QStringLiteral("length")).toUInt32();
        for (quint32 i = 0; i < length; ++i) {
            list << fromScript(value.property(i), depth + 1, error);
            if (!error->isEmpty())
                return QVariant();
        }
        return list;
    }
    if (value.isObject()) {
        QVariantMap map;
        QScriptValueIterator it(value);
        while (it.hasNext()) {
            it.next();
            // Leaves out what a for-in loop in the script would not show either.
            if (it.flags() & QScriptValue::SkipInEnumeration)
                continue;
            map.insert(it.name(), fromScript(it.value(), depth + 1, error));
            if (!error->isEmpty())
                return QVariant();
        }
        return map;
    }
    return fromVariant(value.toVariant(), depth, error);
}

} // namespace

QVariant fromScript(const QScriptValue &value, QString *error)
{
    // A local text lets the recursion test for errors without a null check, and allows callers to
    // pass no error pointer. On success the caller's text is cleared.
    QString problem;
    const QVariant copy = fromScript(value, 0, &problem);
    if (error)
        *error = problem;
    return problem.isEmpty() ? copy : QVariant();
}

// Lists and maps are plain only when every element is, down to the last level; one pointer or
// unlisted type inside refuses the whole. An invalid variant is plain, and so are empty
// containers.
bool isPlain(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QRegExp:
    case QMetaType::QUrl:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            if (!isPlain(item))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        for (const QVariant &item : map) {
            if (!isPlain(item))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace plain_value
