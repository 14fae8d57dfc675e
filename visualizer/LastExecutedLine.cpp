/*
 * Follows the program's main executor and, for each run, the index of the running command, and
 * turns that into the last finished toolpath segment. A new executor leads to onExecutorChanged(),
 * its start to onStarted(), and each index change during the run updates the segment.
 */
#include "visualizer/LastExecutedLine.h"

#include "execution/ProgramWithData.h"
#include "program/GCodeModel.h"
#include "program/VisualizerProgramData.h"

LastExecutedLine::LastExecutedLine(ProgramWithData *program)
    : QObject(nullptr)
    , m_program(program)
{
    if (program)
        connect(program, &Program::mainExecutorChanged, this, &LastExecutedLine::onExecutorChanged);
    onExecutorChanged();
}

LastExecutedLine::~LastExecutedLine()
{
    delete m_runContext.data();
}

int LastExecutedLine::lineEndSegment(int line) const
{
    // Read afresh: the model is replaced when the program is parsed again.
    const VisualizerProgramData *data = m_program ? VisualizerProgramData::of(m_program->programData()) : nullptr;
    return data ? data->model()->lineEndSegment(line) : -1;
}

void LastExecutedLine::onExecutorChanged()
{
    ProgramExecutor::SPtr executor = m_program ? m_program->mainExecutor() : ProgramExecutor::SPtr();
    // Without a new executor the previous one stays followed and the last segment is kept.
    if (!executor)
        return;
    if (m_executor) {
        disconnect(m_executor.data(), nullptr, this, nullptr);
        disconnect(m_executor->executableSignals(), nullptr, this, nullptr);
    }
    m_executor = executor.data();
    connect(executor->executableSignals(), &ExecutableSignals::started, this, &LastExecutedLine::onStarted);
    // The executor may already be running, its start signal gone by; onStarted() returns at once
    // if it is not.
    onStarted();
}

void LastExecutedLine::onStarted()
{
    if (!m_executor || !m_executor->isRunning() || !m_program)
        return;
    // Deleting the old context drops the previous run's index connection, so only one is active.
    delete m_runContext.data();
    auto *context = new QObject(this);
    m_runContext = context;
    connect(m_executor.data(), &QObject::destroyed, context, &QObject::deleteLater);
    connect(m_program->events(), &ProgramExecutionStateEvents::runCommandIndexChanged, context, [this](int line) {
        // The lines before the running one are finished.
        const int segment = lineEndSegment(line - 1);
        // A negative result gives no segment to move to, so the earlier one stays.
        if (segment >= 0)
            m_lastSegment = segment;
    });
    m_lastSegment = -1;
    const int before = lineEndSegment(m_program->nextIndex() - 1);
    if (before >= 0)
        m_lastSegment = before;
}
