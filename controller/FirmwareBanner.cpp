#include "controller/FirmwareBanner.h"

#include <QRegularExpression>

namespace controller {

bool isFirmwareBanner(const QString &line)
{
    static const QRegularExpression banner(QStringLiteral("^GRBL|DRAVLIN\\s\\d\\.\\d."));
    return banner.match(line.toUpper()).hasMatch();
}

} // namespace controller
