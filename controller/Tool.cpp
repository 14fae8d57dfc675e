/*
 * Converts a tool kind to and from three outer forms: an integer, the translated text and the
 * fixed identifier. Both reverse lookups run the forward conversion for each real kind and compare
 * exactly, so a new kind must be added to the switches and the loops alike.
 */
#include "controller/Tool.h"

namespace controller {

namespace {
const char *const notSet = "not set";
}

Tool::Tool(QObject *parent)
    : QObject(parent)
{
}

Tool::Tool(ToolType type, QObject *parent)
    : QObject(parent)
    , m_type(type)
{
}

Tool::ToolType Tool::toToolType(int value)
{
    // A negative value turns into a huge unsigned one, so a single comparison covers both ends: -1
    // becomes 4294967295 and gives None.
    return unsigned(value) < 6u ? ToolType(value) : None;
}

QString Tool::typeText(ToolType type)
{
    switch (type) {
    case Milling:
        return tr("Milling");
    case Laser:
        return tr("Laser");
    case Lathe:
        return tr("Lathe");
    case TangentialBlade:
        return tr("Tang. blade");
    case Plasma:
        return tr("Plasma");
    default:
        return QString::fromLatin1(notSet);
    }
}

Tool::ToolType Tool::typeFromText(const QString &text)
{
    for (ToolType type : {Lathe, Laser, Milling, TangentialBlade, Plasma}) {
        if (text == typeText(type))
            return type;
    }
    return None;
}

QString Tool::typeId(ToolType type)
{
    switch (type) {
    case Milling:
        return QStringLiteral("milling");
    case Laser:
        return QStringLiteral("laser");
    case Lathe:
        return QStringLiteral("lathe");
    case TangentialBlade:
        return QStringLiteral("tanblade");
    case Plasma:
        return QStringLiteral("plasma");
    default:
        return QString::fromLatin1(notSet);
    }
}

Tool::ToolType Tool::typeFromId(const QString &id)
{
    for (ToolType type : {Milling, Laser, Lathe, TangentialBlade, Plasma}) {
        if (id == typeId(type))
            return type;
    }
    // typeId(None) is "not set", which matches nothing above, so None comes back as Milling.
    return Milling;
}

} // namespace controller
