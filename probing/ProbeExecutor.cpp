#include "probing/ProbeExecutor.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using controller::command::Command;

namespace {

// The last "PRB:" of the text followed by at least three numbers, X, Y and
// Z; further axes are skipped, then the success flag after the colon.
const QRegularExpression &probeReport()
{
    // A function-local static: made once, safely also on a concurrent first use.
    static const QRegularExpression pattern(
        QStringLiteral(".*PRB:([^,]*),([^,]*),([^,:]*)(?:,([^,:]*))*(?::([^\\]]*))?"));
    return pattern;
}

} // namespace

ProbeExecutor::ProbeExecutor(controller::command::TCommandContext owner)
    : StringExecutor(std::move(owner))
{
}

ProbeExecutor::~ProbeExecutor() = default;

ProbeExecutor::TCommand ProbeExecutor::nextCommand()
{
    TCommand command = StringExecutor::nextCommand();
    if (command && command->text().contains(QLatin1String("G38.2")))
        connect(command.data(), &Command::receivedResponse, this, &ProbeExecutor::parseProbeResponse);
    return command;
}

double ProbeExecutor::reportedZ(const QString &responses)
{
    const QRegularExpressionMatch match = probeReport().match(responses);
    if (!match.hasMatch())
        return std::numeric_limits<double>::quiet_NaN();
    qDebug() << "[probe_exec]"
             << "probing coordinates:" << match.captured(1) << match.captured(2) << match.captured(3);
    // The board reports where it stopped also when the probe met nothing:
    // that is no height.
    if (match.captured(5).trimmed() == QLatin1String("0"))
        return std::numeric_limits<double>::quiet_NaN();
    bool ok = false;
    const double z = match.captured(3).trimmed().toDouble(&ok);
    return ok ? z : 0.0;
}

void ProbeExecutor::parseProbeResponse(const TCommand &command)
{
    if (!isActive() || !command)
        return;
    double z = reportedZ(command->responsesText());
    if (!std::isnan(z) && m_converter)
        z = m_converter(z);
    if (!m_referenceTaken) {
        m_referenceZ = z;
        m_referenceTaken = true;
        qDebug() << "[probe_exec]"
                 << "reference Z" << z << this;
        return;
    }
    emit zMeasured(command, z - m_referenceZ);
}
