#include "widgets/IPValidator.h"

namespace {
QRegularExpression addressExpression()
{
    // The alternatives cover 0 to 199, 200 to 249 and 250 to 255, so 256 matches none.
    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    return QRegularExpression(QStringLiteral("^%1(\\.%1)(\\.%1)(\\.%1)$").arg(octet));
}
} // namespace

IPValidator::IPValidator(QObject *parent)
    : QRegularExpressionValidator(addressExpression(), parent)
{
}
