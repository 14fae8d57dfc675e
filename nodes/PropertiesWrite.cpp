/*
 * Keeps the base profile in step with a properties write and words the refusals; chainStarted has
 * to come before pagesSaved, which otherwise syncs at once instead of leaving that to chainEnded.
 */
#include "nodes/PropertiesWrite.h"

#include "nodes/WorkProfileManager.h"

PropertiesWrite::PropertiesWrite(Trigger trigger, bool fromStepMotorsPage)
    : m_follows(trigger == Trigger::Ok || fromStepMotorsPage)
{
}

void PropertiesWrite::pagesSaved(WorkProfileManager *profiles) const
{
    if (m_follows && !m_chainStarted && profiles)
        profiles->syncBaseProfileWithConfig();
}

QString PropertiesWrite::chainEnded(const ConfigApplyChain::Report &report,
                                    const controller::config::Config *read, WorkProfileManager *profiles) const
{
    // Comes before the clean check, so the profile also follows a chain the board took only in
    // part.
    if (m_follows && profiles)
        profiles->syncBaseProfileAfterWrites(report.confirmed, read);
    if (report.isClean())
        return QString();
    return tr("The controller did not take every setting.") + QLatin1Char('\n') + report.text();
}

QString PropertiesWrite::channelRefusal(bool hasEthernet, int mainChannel, int backupChannel)
{
    if (!hasEthernet || mainChannel != backupChannel)
        return QString();
    return tr("Main and backup control channels should not match!");
}
