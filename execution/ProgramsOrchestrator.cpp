#include "execution/ProgramsOrchestrator.h"

#include "execution/ProgramWithData.h"
#include "program/GCodeProgramData.h"
#include "program/VisualizerProgramData.h"

#include <QPointer>

#include <optional>

namespace {
QPointer<ProgramsOrchestrator> s_instance;
}

ProgramsOrchestrator::ProgramsOrchestrator(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ProgramsOrchestrator"));
    if (!s_instance)
        s_instance = this;
}

ProgramsOrchestrator::~ProgramsOrchestrator() = default;

ProgramsOrchestrator *ProgramsOrchestrator::instance()
{
    return s_instance;
}

void ProgramsOrchestrator::setHeightMapFile(const QString &fileName)
{
    m_heightMapFile = fileName;
}

void ProgramsOrchestrator::setUseHeightMap(bool use)
{
    if (m_useHeightMap == use)
        return;
    m_useHeightMap = use;
    emit useHeightMapChanged();
}

void ProgramsOrchestrator::setCheckMode(bool on)
{
    if (m_checkMode == on)
        return;
    m_checkMode = on;
    emit checkModeChanged();
}

QString ProgramsOrchestrator::loadFile(ProgramWithData *program, const QString &path)
{
    if (!program || path.isEmpty())
        return tr("No file name.");
    // Read into fresh data first, so that a file that cannot be read leaves
    // the program's text and its changes as they were.
    auto *fresh = new GCodeProgramData(nullptr, program);
    QString error = fresh->open(path);
    if (error.isEmpty())
        error = fresh->load();
    if (!error.isEmpty()) {
        delete fresh;
        return error;
    }
    ProgramData *current = program->programData();
    if (!current) {
        fresh->setParent(program);
        program->setData(fresh);
        return QString();
    }
    // The program keeps its data object (and the connections made to it);
    // only the contents change hands. What is built from them (the toolpath
    // and its estimate) is built again as they do; when that runs out of
    // memory the program shown before comes back, with what was built for
    // it, and the error is this load's.
    QStringList memoryErrors;
    current->setErrorSink(&memoryErrors);
    current->swapData(fresh);
    current->setErrorSink(nullptr);
    if (!memoryErrors.isEmpty()) {
        VisualizerProgramData *toolpath = VisualizerProgramData::of(current);
        std::optional<VisualizerProgramData::RefreshBlocker> keep;
        if (toolpath)
            keep.emplace(toolpath->refreshBlocker());
        current->swapData(fresh);
        delete fresh;
        memoryErrors.removeDuplicates();
        return memoryErrors.join(QLatin1Char('\n'));
    }
    delete fresh;
    program->resetIndexes();
    emit current->fileNameChanged();
    emit current->contentSavedChanged();
    emit current->hasLoadedLinesChanged();
    return QString();
}
