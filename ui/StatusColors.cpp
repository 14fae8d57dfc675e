/*
 * Looks a state's two colours up in a pair of tables that share one index, checked by indexOf, and
 * joins them into a style sheet.
 */
#include "ui/StatusColors.h"

#include <array>

namespace {

// Length of both tables. A new state needs this raised and an entry in each; entries left out
// would be empty strings.
constexpr int stateCount = 16;

// Keeps the index inside the tables: 15 passes, while -1 or 16 becomes UNKNOWN.
int indexOf(controller::DeviceStatus::Status status)
{
    const int value = int(status);
    return value >= 0 && value < stateCount ? value : int(controller::DeviceStatus::UNKNOWN);
}

} // namespace

QString statusBackgroundColor(controller::DeviceStatus::Status status)
{
    // The position is the enumeration's number, so the order must match it and the text table:
    // entry 3 is lime here and black there.
    static const std::array<QString, stateCount> colors{
        QStringLiteral("red"),    QStringLiteral("palette(button)"), QStringLiteral("red"),
        QStringLiteral("lime"),   QStringLiteral("lime"),            QStringLiteral("yellow"),
        QStringLiteral("yellow"), QStringLiteral("yellow"),          QStringLiteral("palette(button)"),
        QStringLiteral("red"),    QStringLiteral("lime"),            QStringLiteral("red"),
        QStringLiteral("red"),    QStringLiteral("red"),             QStringLiteral("red"),
        QStringLiteral("red"),
    };
    return colors[indexOf(status)];
}

QString statusTextColor(controller::DeviceStatus::Status status)
{
    static const std::array<QString, stateCount> colors{
        QStringLiteral("white"), QStringLiteral("palette(text)"), QStringLiteral("white"),
        QStringLiteral("black"), QStringLiteral("black"),         QStringLiteral("black"),
        QStringLiteral("black"), QStringLiteral("black"),         QStringLiteral("palette(text)"),
        QStringLiteral("white"), QStringLiteral("black"),         QStringLiteral("white"),
        QStringLiteral("white"), QStringLiteral("white"),         QStringLiteral("white"),
        QStringLiteral("white"),
    };
    return colors[indexOf(status)];
}

QString statusStyleSheet(controller::DeviceStatus::Status status)
{
    // Entry 5, for example, gives "background-color: yellow; color: black;".
    return QStringLiteral("background-color: %1; color: %2;").arg(statusBackgroundColor(status), statusTextColor(status));
}
