/*
 * Translates between G-code words and enum keys through Qt's meta-object, and keeps a current and
 * a remembered system. An incoming code becomes a key before the lookup; a new current system is
 * signalled before its command goes out. Restoring only sends the remembered code and leaves the
 * current system as it is.
 */
#include "controller/CoordinateSystem.h"

#include <QDebug>
#include <QMetaEnum>

namespace controller {

namespace {
QString keyOfCode(const QString &code)
{
    // An enum key cannot hold a dot: "g59.1" becomes "G59_1".
    return code.toUpper().replace(QLatin1Char('.'), QLatin1Char('_'));
}
} // namespace

CoordinateSystem::CoordinateSystem(QObject *parent)
    : QObject(parent)
{
}

QString CoordinateSystem::typeCode(Type type)
{
    if (type == CURRENT)
        return QString();
    const char *key = QMetaEnum::fromType<Type>().valueToKey(type);
    return QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char('.')).toUpper();
}

bool CoordinateSystem::typeFromKey(const QString &key, Type *type)
{
    bool ok = false;
    const QByteArray utf8 = key.toUtf8();
    const int value = QMetaEnum::fromType<Type>().keyToValue(utf8.constData(), &ok);
    if (!ok || key.isEmpty())
        return false;
    *type = Type(value);
    return true;
}

CoordinateSystem::Type CoordinateSystem::typeOf(const QString &code) const
{
    // A failed lookup leaves this preset alone, which makes the current system the fallback.
    Type type = m_current;
    if (!code.isEmpty())
        typeFromKey(keyOfCode(code), &type);
    return type;
}

bool CoordinateSystem::setCurrentFromCode(const QString &code)
{
    Type type = m_current;
    if (code.isEmpty() || !typeFromKey(keyOfCode(code), &type) || type == m_current)
        return false;
    m_current = type;
    qDebug() << "Current coordinate system changed" << m_current;
    emit changed();
    return true;
}

bool CoordinateSystem::select(const QString &code, bool silent)
{
    const bool changedNow = setCurrentFromCode(code);
    if (changedNow && !silent)
        emit sendCommand(code);
    return changedNow;
}

void CoordinateSystem::forEachType(const std::function<void(Type, int)> &f)
{
    const QMetaEnum e = QMetaEnum::fromType<Type>();
    // Starting at 1 skips CURRENT, so G54 gets position 0 and G59_2 position 7.
    for (int i = 1; i < e.keyCount(); ++i)
        f(Type(e.value(i)), i - 1);
}

void CoordinateSystem::remember()
{
    m_remembered = m_current;
}

void CoordinateSystem::restore()
{
    // CURRENT doubles as the mark for nothing remembered.
    if (m_remembered == CURRENT)
        return;
    const QString code = typeCode(m_remembered);
    // Cleared before the signal, so a directly connected slot that calls restore() again sends
    // nothing twice.
    m_remembered = CURRENT;
    emit sendCommand(code);
}

void CoordinateSystem::forget()
{
    m_remembered = CURRENT;
}

} // namespace controller
