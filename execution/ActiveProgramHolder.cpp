/*
 * Keeps track of which program is active and which one to return to, and tells listeners through
 * the events object. Every real switch goes through changeActiveProgram(), which moves the old
 * active program to the background, renews the context and then emits. In probe mode
 * setActiveProgram() changes the background alone. Active and background are guarded pointers, so
 * a program deleted elsewhere reads as null here.
 */
#include "execution/ActiveProgramHolder.h"

#include "execution/ProgramWithData.h"
#include "program/GCodeProgramData.h"
#include "program/ProgramData.h"

#include <QSet>

ActiveProgramHolder::ActiveProgramHolder(ProgramWithData *probeProgram)
    : m_events(new ActiveProgramEvents())
    , m_probeProgram(probeProgram ? probeProgram : new ProgramWithData())
{
    if (!m_probeProgram->programData()) {
        auto *data = new ProgramData(m_probeProgram, m_probeProgram);
        m_probeProgram->setData(data);
    }
}

ActiveProgramHolder::~ActiveProgramHolder()
{
    delete m_probeProgram;
    m_probeProgram = nullptr;
    delete m_mainProgram;
    m_mainProgram = nullptr;
    // The context is a child of the active program: if that was deleted above, the guarded pointer
    // is already null and this does nothing. It matters when the active program is one the holder
    // does not own.
    delete m_context.data();
    delete m_events;
}

void ActiveProgramHolder::setMainProgram(ProgramWithData *program)
{
    if (m_mainProgram || !program)
        return;
    m_mainProgram = program;
    auto *data = new GCodeProgramData(program, program);
    program->setData(data);
    data->setText(QString());
}

bool ActiveProgramHolder::isProbeMode() const
{
    if (!m_active)
        return m_probeProgram == nullptr;
    return m_active.data() == m_probeProgram;
}

void ActiveProgramHolder::setActiveProgram(ProgramWithData *program)
{
    if (!isProbeMode()) {
        changeActiveProgram(program);
        return;
    }
    if (!program)
        program = m_mainProgram;
    if (program == m_probeProgram || m_background.data() == program)
        return;
    m_background = program;
    emit m_events->probeBackgroundProgramChanged();
}

void ActiveProgramHolder::setProbeMode(bool on)
{
    if (on) {
        setActiveProgram(m_probeProgram);
        return;
    }
    // A background program that is gone or has no loaded data is passed over for the main program,
    // which null stands for.
    if (m_background && m_background->isDataLoaded())
        changeActiveProgram(m_background.data());
    else
        changeActiveProgram(nullptr);
}

ProgramData *ActiveProgramHolder::activeProgramData() const
{
    return m_active ? m_active->programData() : nullptr;
}

void ActiveProgramHolder::changeActiveProgram(ProgramWithData *program)
{
    if (!program)
        program = m_mainProgram;
    if (m_active && m_active.data() == program)
        return;
    // Taken before m_active changes, since isProbeMode() compares against it.
    const bool wasProbe = isProbeMode();
    m_background = m_active.data();
    m_active = program;

    delete m_context.data();
    m_context = program ? new QObject(program) : nullptr;

    // The new context is in place by now, so slots can already connect with it.
    emit m_events->activeProgramChanged();
    if (isProbeMode() != wasProbe)
        emit m_events->probeModeChanged();
    if (!program)
        return;
    QObject::connect(program, &Program::mainExecutorChanged, m_context.data(), [this]() { announceMainExecutor(); });
    announceMainExecutor();
}

void ActiveProgramHolder::announceMainExecutor()
{
    if (m_active && m_active->mainExecutor())
        emit m_events->mainExecutorChanged();
}

QList<ProgramWithData *> ActiveProgramHolder::loadedPrograms() const
{
    // The set drops repeats: in probe mode the active and the probing program are the same object.
    QSet<ProgramWithData *> programs;
    for (ProgramWithData *program : {m_mainProgram, m_background.data(), m_active.data(), m_probeProgram}) {
        if (!program)
            continue;
        const ProgramData *data = program->programData();
        if (data && data->isLoaded())
            programs.insert(program);
    }
    return programs.values();
}
