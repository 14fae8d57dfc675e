#include "execution/ProgramWithData.h"

#include "controller/run/StringExecutor.h"
#include "core/SharedPtrDelayedDelete.h"
#include "program/GCodeProgramData.h"

namespace {

// Sends the program's lines from its next index on, one command per line;
// the program's next index follows every line handed out.
class ProgramLinesExecutor : public StringExecutor
{
public:
    explicit ProgramLinesExecutor(ProgramWithData *program) : m_program(program)
    {
        setLineSource([this]() -> std::optional<QString> {
            ProgramData *data = m_program ? m_program->data() : nullptr;
            if (!data)
                return std::nullopt;
            const int index = m_program->nextIndex();
            if (index < 0 || index >= data->lineCount())
                return std::nullopt;
            m_program->setNextIndex(index + 1);
            m_lineIndex = index;
            return data->line(index)->toString();
        });
    }

protected:
    controller::command::TCommand nextCommand() override
    {
        controller::command::TCommand command = StringExecutor::nextCommand();
        if (command)
            command->setProperty("lineIndex", m_lineIndex);
        return command;
    }

private:
    QPointer<ProgramWithData> m_program;
    int m_lineIndex = -1;
};

} // namespace

ProgramWithData::ProgramWithData(QObject *parent) : QObject(parent) {}

ProgramWithData::~ProgramWithData() = default;

void ProgramWithData::setData(ProgramData *data)
{
    if (m_data == data)
        return;
    if (m_data)
        m_data->deleteLater();
    m_data = data;
    if (data)
        data->setParent(this);
}

bool ProgramWithData::isDataLoaded() const
{
    return m_data && m_data->hasLoadedLines();
}

void ProgramWithData::setStartIndex(int index)
{
    m_nextIndex = index;
    m_runStartIndex = index;
}

ProgramExecutor::SPtr ProgramWithData::createExecutor()
{
    m_nextIndex = m_runStartIndex;
    ProgramExecutor::SPtr executor = SharedPtrDelayedDelete::create<ProgramLinesExecutor>(this);
    m_executor = executor;
    emit mainExecutorChanged();
    return executor;
}

GCodeProgram::GCodeProgram(QObject *parent) : ProgramWithData(parent)
{
    setData(new GCodeProgramData(nullptr, this));
}
