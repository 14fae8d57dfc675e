#include "tasks/TaskListRepeaterInfo.h"

#include "core/CompositeExecutable.h"
#include "core/UserInterface.h"
#include "execution/ATaskListHolder.h"
#include "execution/CommandListProgram.h"
#include "execution/RepeatTaskListAttributes.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskProgramBase.h"

#include <QDebug>
#include <QPointer>

namespace {

QString number(double value)
{
    // "g" with 6 digits: 100, 20.5, 1234.57, 1.23457e+06; QString::number
    // uses no locale.
    return QString::number(value, 'g', 6);
}

// The steps of a repeater, in the list's work: the step in front and the
// step behind, with the slots their steps fill.
class RepeaterSteps : public QObject
{
public:
    RepeaterSteps(TaskListRepeaterInfo *info, ProgramTaskList *list, TaskListRepeater *repeater)
        : QObject(repeater)
        , m_info(info)
        , m_list(list)
        , m_repeater(repeater)
    {
        ProgramTaskList::TaskListWork *work = list->work();

        auto *pre = new CompositeExecutable();
        m_firstPass = new CompositeExecutable();
        m_firstPass->adoptExecutable(new Executable([this](const Executable::Completion &c, Executable *s) { beginRun(c, s); }));
        m_firstCellSlot = new CompositeExecutable();
        m_firstPass->adoptExecutable(m_firstCellSlot);
        pre->adoptExecutable(m_firstPass);
        pre->adoptExecutable(new Executable([this](const Executable::Completion &c, Executable *) { countPass(c); }));

        auto *post = new CompositeExecutable();
        m_moveSlot = new CompositeExecutable();
        post->adoptExecutable(new Executable([this](const Executable::Completion &c, Executable *) { prepareMove(c); }));
        post->adoptExecutable(m_moveSlot);
        post->adoptExecutable(new Executable([this](const Executable::Completion &c, Executable *) { decide(c); }));
        m_pauseGroup = new CompositeExecutable();
        m_pauseGroup->adoptExecutable(new Executable([this](const Executable::Completion &c, Executable *s) { pause(c, s); }));
        m_pauseGroup->setEnabled(false);
        post->adoptExecutable(m_pauseGroup);
        m_nextPassGroup = new CompositeExecutable();
        m_nextPassGroup->adoptExecutable(
            new Executable([this](const Executable::Completion &c, Executable *) { prepareNextCell(c); }));
        m_nextCellSlot = new CompositeExecutable();
        m_nextPassGroup->adoptExecutable(m_nextCellSlot);
        m_nextPassGroup->adoptExecutable(new Executable([this](const Executable::Completion &c, Executable *) {
            m_list->repeatWork();
            c(true);
        }));
        m_nextPassGroup->setEnabled(false);
        post->adoptExecutable(m_nextPassGroup);

        work->adoptExecutable(pre, 0);
        work->adoptExecutable(post);
        // Whatever ended the run, the next one begins with its first pass.
        connect(work->executableSignals(), &ExecutableSignals::done, this, [this]() { m_firstPass->setEnabled(true); });
    }

private:
    bool byGrid() const { return m_list->isRepeatByGrid(); }

    CompositeExecutable *commands(const QStringList &lines) const
    {
        return makeCommandListExecutable(lines, m_info->settings());
    }

    void fillWithCell(CompositeExecutable *slot, const QPointF &cell)
    {
        auto *holder = new CompositeExecutable();
        holder->adoptExecutable(commands(cellOffsetCommands(cell)));
        slot->adoptExecutable(holder);
    }

    void beginRun(const Executable::Completion &complete, Executable *step)
    {
        m_firstPass->setEnabled(false);
        if (!m_list->work()->runObject()->property("restored").toBool())
            m_list->resetIteration();
        m_firstCellSlot->clear();
        if (byGrid()) {
            if (m_list->order().isEmpty() || m_list->cells().isEmpty()) {
                TaskProgramBase::askDuringRun(m_repeater, step, ADialog::Critical, QString(),
                                              QObject::tr("The repeat grid has no cells to run the task list on"),
                                              {}, [complete](int) { complete(false); });
                return;
            }
            // A counter past the order (a resumed run of a list repeated
            // beyond its last cell) starts the order again.
            if (m_list->iteration() >= m_list->order().size())
                m_list->setIteration(0);
            fillWithCell(m_firstCellSlot, m_list->currentCell());
        }
        emit m_repeater->reset();
        complete(true);
    }

    void countPass(const Executable::Completion &complete)
    {
        m_list->nextIteration();
        emit m_repeater->iteration(m_list->iteration(), m_info->repeat() ? 0 : m_list->repeatCount());
        complete(true);
    }

    void prepareMove(const Executable::Completion &complete)
    {
        m_moveSlot->clear();
        if (m_list->hasNextIteration() && byGrid()) {
            QStringList lines;
            for (const QString &command : m_info->settings() ? m_info->settings()->safePositionCommands()
                                                             : QStringList())
                lines << command;
            if (!lines.isEmpty())
                m_moveSlot->adoptExecutable(commands(lines));
        }
        complete(true);
    }

    void decide(const Executable::Completion &complete)
    {
        if (byGrid())
            emit m_repeater->cellCompleted();
        m_pauseGroup->setEnabled(false);
        m_nextPassGroup->setEnabled(false);
        const bool next = m_list->hasNextIteration();
        const bool grid = byGrid();
        const bool repeat = m_info->repeat();
        const bool check = m_info->testMode();
        if ((next || repeat) && ((next && grid) || !check)) {
            if (m_list->pauseAfterIteration() || repeat)
                m_pauseGroup->setEnabled(true);
            else
                m_nextPassGroup->setEnabled(true);
        }
        complete(true);
    }

    void pause(const Executable::Completion &complete, Executable *step)
    {
        TaskProgramBase::askDuringRun(
            m_repeater, step, ADialog::Warning, QObject::tr("Pause after iteration"),
            QObject::tr("Task list executed %1 times, press OK to repeat or ABORT to complete").arg(m_list->iteration()),
            {ADialog::Ok, ADialog::Abort}, [this, complete](int action) {
                if (action != ADialog::Abort)
                    m_nextPassGroup->setEnabled(true);
                complete(true);
            });
    }

    void prepareNextCell(const Executable::Completion &complete)
    {
        m_nextCellSlot->clear();
        if (byGrid()) {
            // Repeat after the last cell: the order starts again.
            if (m_list->iteration() >= m_list->order().size())
                m_list->setIteration(0);
            fillWithCell(m_nextCellSlot, m_list->currentCell());
        }
        complete(true);
    }

    TaskListRepeaterInfo *m_info;
    ProgramTaskList *m_list;
    TaskListRepeater *m_repeater;
    CompositeExecutable *m_firstPass;
    CompositeExecutable *m_firstCellSlot;
    CompositeExecutable *m_moveSlot;
    CompositeExecutable *m_pauseGroup;
    CompositeExecutable *m_nextPassGroup;
    CompositeExecutable *m_nextCellSlot;
};

} // namespace

QStringList cellOffsetCommands(const QPointF &cell)
{
    return {QStringLiteral("G4P0.1"), QStringLiteral("G10 L2 P0 X%1 Y%2").arg(number(cell.x()), number(cell.y())),
            QStringLiteral("G4P1")};
}

TaskListRepeaterInfo::TaskListRepeaterInfo(ATaskListHolder *holder, MainSettings *settings)
    : QObject(holder)
    , m_settings(settings)
{
    if (!holder)
        return;
    connect(holder, &ATaskListHolder::newCreated, this, &TaskListRepeaterInfo::attach);
    attach(holder->taskList());
}

void TaskListRepeaterInfo::attach(RepeatTaskListAttributes *attributes)
{
    auto *list = qobject_cast<ProgramTaskList *>(attributes);
    if (!list || findTaskListRepeater(list))
        return;
    auto *repeater = new TaskListRepeater(list);
    new RepeaterSteps(this, list, repeater);
}

TaskListRepeaterInfo *createTaskListRepeaterInfo(ATaskListHolder *holder, MainSettings *settings)
{
    if (!holder)
        return nullptr;
    if (TaskListRepeaterInfo *info = findTaskListRepeaterInfo(holder))
        return info;
    return new TaskListRepeaterInfo(holder, settings);
}

TaskListRepeaterInfo *findTaskListRepeaterInfo(const ATaskListHolder *holder)
{
    return holder ? holder->findChild<TaskListRepeaterInfo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
