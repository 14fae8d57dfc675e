#include "execution/ProgramsOrchestrator.h"

namespace {
ProgramsOrchestrator *g_instance = nullptr;
}

ProgramsOrchestrator::ProgramsOrchestrator(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ProgramsOrchestrator"));
    g_instance = this;
}

ProgramsOrchestrator::~ProgramsOrchestrator()
{
    if (g_instance == this)
        g_instance = nullptr;
}

ProgramsOrchestrator *ProgramsOrchestrator::instance()
{
    return g_instance;
}

void ProgramsOrchestrator::setHeightMapFile(const QString &fileName)
{
    if (m_heightMapFile != fileName)
        m_heightMapFile = fileName;
}

void ProgramsOrchestrator::setUseHeightMap(bool use)
{
    if (m_useHeightMap == use)
        return;
    m_useHeightMap = use;
    emit useHeightMapChanged();
}

void ProgramsOrchestrator::setCheckMode(bool checkMode)
{
    if (m_checkMode == checkMode)
        return;
    m_checkMode = checkMode;
    emit checkModeChanged();
}

void ProgramsOrchestrator::initializeData(ProgramData *data) const
{
    if (data && m_dataInitializer)
        m_dataInitializer(data);
}
