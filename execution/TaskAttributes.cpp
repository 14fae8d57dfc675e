#include "execution/TaskAttributes.h"

#include <QFileInfo>

TanBladeTaskAttributes::TanBladeTaskAttributes()
    : m_bladeAttributes({&m_tanBladeFeedRate, &m_tanBladeTurnRate, &m_tanBladeActivationAngle,
                         &m_workpieceSurfaceZCoord, &m_cutDepth, &m_divingRate, &m_safeZ, &m_arcTollerance})
{
}

TanBladeTaskAttributes::~TanBladeTaskAttributes() = default;

TaskAttributes::TaskAttributes()
    : m_reloadAttributes({&m_gcodeFile, &m_mode, &m_selectedExecutors, &m_overrideWorkProfile, &m_workProfile,
                          &m_overrideXYFeedRate, &m_xyFeedRate})
{
    // The task dialogs keep the tool change kind as item data under the
    // name their forms know it by.
    static const int registered = qRegisterMetaType<TaskAttributes::ToolChange>("ProgramTask::ToolChange");
    Q_UNUSED(registered)
}

TaskAttributes::~TaskAttributes() = default;

void TaskAttributes::addMacrosBefore(const QString &ids)
{
    setMacroBefore(macroBefore() + ids.split(QLatin1Char(',')));
}

void TaskAttributes::addMacrosAfter(const QString &ids)
{
    setMacroAfter(macroAfter() + ids.split(QLatin1Char(',')));
}

void TaskAttributes::setSelectedExecutors(const QString &ids)
{
    QList<int> list;
    for (const QString &piece : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << piece.toInt(); // not a number: 0
    setSelectedExecutors(list);
}

QString TaskAttributes::selectedExecutorsText() const
{
    QStringList texts;
    for (int id : selectedExecutors())
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

QString TaskAttributes::fileName() const
{
    return QFileInfo(gcodeFile()).fileName();
}

bool TaskAttributes::isDxfSource() const
{
    return QFileInfo(gcodeFile()).suffix().compare(QLatin1String("dxf"), Qt::CaseInsensitive) == 0;
}

bool TaskAttributes::reloadRequired(const TaskAttributes &other) const
{
    if (!m_reloadAttributes.equals(other.m_reloadAttributes))
        return true;
    // The same file (it is in the group): a drawing is converted with the
    // blade options, so new ones need a new conversion.
    if (other.isDxfSource())
        return !bladeAttributes().equals(other.bladeAttributes());
    return false;
}
