#include "controller/FirmwareBanner.h"

#include <QRegularExpression>

namespace controller {

bool isFirmwareBanner(const QString &line)
{
    static const QRegularExpression banner(QStringLiteral("^GRBL|DRAVLIN\\s\\d\\.\\d."));
    // Every line the board sends is asked: both names hold an L, which
    // nothing but l or L becomes in upper case; "ok" needs no more.
    if (!line.contains(QLatin1Char('L'), Qt::CaseInsensitive))
        return false;
    return banner.match(line.toUpper()).hasMatch();
}

} // namespace controller
