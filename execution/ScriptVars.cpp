#include "execution/ScriptVars.h"

QDebug operator<<(QDebug debug, const Coordinates &coordinates)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Coordinates{ " << coordinates.toVector() << " }";
    return debug;
}

QDebug operator<<(QDebug debug, const ParserState &state)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("ParserState{feed:%1, spindleSpeed:%2, coordinateSystem:%3}")
                           .arg(QString::number(state.feed()), QString::number(state.spindleSpeed()),
                                state.coordinateSystem());
    return debug;
}

ScriptVars::ScriptVars(QObject *parent)
    : QObject(parent)
    , m_storage(new QObject(this))
{
}

void ScriptVars::savevar(const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return;
    // An invalid value removes the property: the variable is gone.
    m_storage->setProperty(name.toUtf8().constData(), value);
    emit varChanged(name, value);
}

QVariant ScriptVars::readvar(const QString &name) const
{
    if (name.isEmpty())
        return QVariant();
    return m_storage->property(name.toUtf8().constData());
}
