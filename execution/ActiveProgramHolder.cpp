#include "execution/ActiveProgramHolder.h"

#include "execution/ProgramWithData.h"
#include "program/GCodeProgramData.h"

ActiveProgramHolder::ActiveProgramHolder(QObject *parent)
    : QObject(parent)
    , m_events(new ActiveProgramEvents(this))
    , m_context(new QObject(this))
{
}

ActiveProgramHolder::~ActiveProgramHolder()
{
    // The programs' signals must not reach handlers of a holder being taken down.
    delete m_context;
    m_context = nullptr;
}

ProgramData *ActiveProgramHolder::activeProgramData() const
{
    return m_active ? m_active->programData() : nullptr;
}

void ActiveProgramHolder::setDefaultProgram(ProgramWithData *program)
{
    if (!program || m_default)
        return;
    program->setParent(this);
    m_default = program;
    ProgramData *data = program->programData();
    if (!data) {
        data = new GCodeProgramData(program, program);
        program->setData(data);
    }
    data->setText(QString());
    data->load();
}

void ActiveProgramHolder::setActiveProgram(ProgramWithData *program)
{
    if (!program)
        program = m_default;
    if (program && !programs().contains(program))
        m_known << program;
    if (m_active)
        disconnect(m_active, nullptr, this, nullptr);
    m_active = program;
    delete m_context;
    m_context = new QObject(this);
    if (program)
        connect(program, &ProgramWithData::mainExecutorChanged, this,
                [this]() { emit m_events->mainExecutorChanged(); });
    emit m_events->activeProgramChanged();
}

QList<ProgramWithData *> ActiveProgramHolder::programs() const
{
    QList<ProgramWithData *> list;
    auto add = [&list](ProgramWithData *program) {
        if (program && !list.contains(program))
            list << program;
    };
    for (const QPointer<ProgramWithData> &program : m_known)
        add(program);
    add(m_default);
    add(m_active);
    return list;
}
