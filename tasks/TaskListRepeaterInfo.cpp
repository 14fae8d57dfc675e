#include "tasks/TaskListRepeaterInfo.h"

#include "controller/CncGrblParams.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/command/Command.h"
#include "core/CompositeExecutable.h"
#include "core/Format.h"
#include "core/UserInterface.h"
#include "execution/ATaskListHolder.h"
#include "execution/ModalFrame.h"
#include "execution/RepeatTaskListAttributes.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskProgramBase.h"

#include <QDebug>
#include <QPointer>

#include <optional>

namespace {

const char kTag[] = "[repeat]";

// The systems a G10 can name on the board: G54 to G59 (P1 to P6).
bool isGrblSystem(controller::CoordinateSystem::Type system)
{
    return system >= controller::CoordinateSystem::G54 && system <= controller::CoordinateSystem::G59;
}

// An offset as "$#" gave it, in the units the board reports in.
QString offsetNumber(double value, bool inches = false)
{
    return formatGcodeNumber(value, inches ? GcodeUnits::Inches : GcodeUnits::Millimetres);
}

// The work coordinate system that was active when a grid run began, and
// its work offset: the cells move that offset (G10 L2 naming the system,
// which is selected again before every cell, since a cell's program end
// selects G54), and it is selected and its offset written back when the run
// ends, whichever way it ends.
struct GridOrigin
{
    QPointer<controller::Controller> controller;
    controller::CoordinateSystem::Type system = controller::CoordinateSystem::CURRENT;
    double x = 0.0;
    double y = 0.0;
    // The units "$#" reported the offset in.
    bool inches = false;

    QString code() const { return controller::CoordinateSystem::typeCode(system); }
    // The system selected again, then its offset written back (a refused
    // offset leaves the system selected): the numbers as "$#" reported them
    // when the board reports in those units still, else in millimetres.
    QStringList commands(bool inInches) const
    {
        const double factor = inches == inInches ? 1.0 : inches ? 25.4 : 1.0 / 25.4;
        return {code(), QStringLiteral("G10 L2 P%1 X%2 Y%3")
                            .arg(int(system))
                            .arg(offsetNumber(x * factor, inInches), offsetNumber(y * factor, inInches))};
    }
};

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
        m_firstPass->adoptExecutable(new Executable([this](const Executable::Completion &c, Executable *s) { keepOrigin(c, s); }));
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
            new Executable([this](const Executable::Completion &c, Executable *s) { prepareNextCell(c, s); }));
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
        // Whatever ended the run, the next one begins with its first pass,
        // and the work offset the grid moved is the operator's again.
        connect(work->executableSignals(), &ExecutableSignals::done, this, [this]() {
            m_firstPass->setEnabled(true);
            restoreOrigin();
        });
    }

private:
    bool byGrid() const { return m_list->isRepeatByGrid(); }

    // The program that moves the work origin to the cell of the pass the
    // counter stands at. A position past the order, or an index there that
    // is no cell of the grid, is never sent: the operator is told and the
    // run fails.
    bool fillWithCell(CompositeExecutable *slot, Executable *step, const Executable::Completion &complete)
    {
        const int position = m_list->iteration();
        const QList<int> &order = m_list->order();
        const int index = position >= 0 && position < order.size() ? order.at(position) : -1;
        if (index < 0 || index >= m_list->cells().size()) {
            fail(step, complete,
                 QObject::tr("Pass %1 of the repeat grid has no cell of the grid to run on; the run stops")
                     .arg(position + 1));
            return false;
        }
        auto *holder = new CompositeExecutable();
        holder->adoptExecutable(cellProgram(m_list->cells().at(index)));
        slot->adoptExecutable(holder);
        return true;
    }

    // The cell's offset in millimetres, in the system the run began in
    // (kept by keepOrigin, which runs before the first cell), whatever the
    // board's units and system are now.
    CompositeExecutable *cellProgram(const QPointF &cell)
    {
        return modal_frame::step(
            [this, cell](const modal_frame::BoardState &) {
                modal_frame::Lines lines;
                if (!m_origin || !isGrblSystem(m_origin->system))
                    lines.refusal = QObject::tr("The work coordinate system of the grid run is not known; the cell's "
                                                "work offset is not written");
                else
                    lines.lines = cellOffsetCommands(cell, m_origin->system);
                return lines;
            },
            m_info->settings());
    }

    void fail(Executable *step, const Executable::Completion &complete, const QString &text)
    {
        qWarning().noquote() << kTag << text;
        TaskProgramBase::askDuringRun(m_repeater, step, ADialog::Critical, QString(), text, {},
                                      [complete](int) { complete(false); });
    }

    // Passes of the run left by the count; in By grid mode no more than the
    // order has cells, so that a count beyond them ends the run after the
    // last cell instead of visiting its cells again and again.
    bool passesLeft() const
    {
        return m_list->hasNextIteration() && (!byGrid() || m_list->iteration() < m_list->order().size());
    }

    // Whether another pass follows this one: passes left, or the operator's
    // Repeat; in check mode only the cells of a grid.
    bool passFollows() const
    {
        const bool next = passesLeft();
        const bool repeat = m_info->repeat();
        const bool check = m_info->testMode();
        return (next || repeat) && ((next && byGrid()) || !check);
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
            if (!fillWithCell(m_firstCellSlot, step, complete))
                return;
        }
        emit m_repeater->reset();
        complete(true);
    }

    // Before the first cell moves it: the work offset of the active system,
    // read from the board ("$G" for the system, then "$#"). Without it the
    // grid does not start.
    void keepOrigin(const Executable::Completion &complete, Executable *step)
    {
        m_origin.reset();
        if (!byGrid()) {
            complete(true);
            return;
        }
        controller::Controller *c = TaskProgramBase::controllerOf(step->context());
        if (!c || !c->coordinateSystem() || !c->cncGrblParams()) {
            complete(false);
            return;
        }
        // The offset comes in the report units: they are read first when
        // they are not known.
        QPointer<controller::Controller> guard(c);
        modal_frame::withReportUnits(
            c, step->context(),
            [this, guard, step, complete](bool inches) {
                if (guard)
                    readOrigin(guard, inches, step, complete);
                else
                    complete(false);
            },
            [this, step, complete](const QString &reason) {
                fail(step, complete,
                     QObject::tr("The work offset could not be read from the controller (%1); the grid run does not "
                                 "start")
                         .arg(reason));
            });
    }

    void readOrigin(controller::Controller *c, bool inches, Executable *step, const Executable::Completion &complete)
    {
        const controller::command::TCommand parser = c->requestParserState();
        const controller::command::TCommand params = c->requestGrblParams();
        if (!parser || !params) {
            fail(step, complete, QObject::tr("The work offset could not be read from the controller; the grid run does not start"));
            return;
        }
        controller::command::Command *parserCommand = parser.data();
        controller::command::Command *paramsCommand = params.data();
        QPointer<controller::Controller> guard(c);
        auto parserOk = std::make_shared<bool>(false);
        QObject::connect(parserCommand, &controller::command::Command::done, step->context(),
                         [parserCommand, parserOk]() { *parserOk = parserCommand->isOk(); });
        QObject::connect(paramsCommand, &controller::command::Command::done, step->context(),
                         [this, guard, paramsCommand, parserOk, inches, step, complete]() {
                             takeOrigin(guard, *parserOk && paramsCommand->isOk(), inches, step, complete);
                         });
    }

    void takeOrigin(controller::Controller *c, bool answered, bool inches, Executable *step,
                    const Executable::Completion &complete)
    {
        const controller::CoordinateSystem::Type system =
            c && c->coordinateSystem() ? c->coordinateSystem()->current() : controller::CoordinateSystem::CURRENT;
        const QString code = controller::CoordinateSystem::typeCode(system);
        if (answered && !code.isEmpty() && !isGrblSystem(system)) {
            fail(step, complete,
                 QObject::tr("The grid moves the work offset of G54 to G59; the active coordinate system is %1, so "
                             "the grid run does not start")
                     .arg(code));
            return;
        }
        const std::optional<QList<double>> offset =
            answered && c && c->cncGrblParams() && !code.isEmpty() ? c->cncGrblParams()->offset(code) : std::nullopt;
        if (!offset || offset->size() < 2) {
            fail(step, complete,
                 QObject::tr("The work offset of the active coordinate system%1 could not be read from the controller; "
                             "the grid run does not start, so that it cannot overwrite it")
                     .arg(code.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(code)));
            return;
        }
        m_origin = GridOrigin{c, system, offset->at(0), offset->at(1), inches};
        qInfo().noquote() << kTag
                          << QStringLiteral("The work offset of %1 before the grid: X%2 Y%3")
                                 .arg(code, offsetNumber(m_origin->x, inches), offsetNumber(m_origin->y, inches));
        complete(true);
    }

    // Writes the kept work offset back, once, in the units "$#" gave it in,
    // and selects its system again (a cell's program end selected G54); the
    // board's units and modes are given back after it. The operator is told
    // when it cannot be written, with the values to set by hand.
    void restoreOrigin()
    {
        if (!m_origin)
            return;
        const GridOrigin origin = *std::exchange(m_origin, std::nullopt);
        controller::Controller *c = origin.controller;
        if (!c || !c->isConnected()) {
            originNotRestored(origin, QObject::tr("the controller takes no command now"));
            return;
        }
        modal_frame::send(
            c, m_repeater,
            [origin](const modal_frame::BoardState &state) {
                modal_frame::Lines lines;
                lines.lines = origin.commands(state.reportInches);
                lines.units = modal_frame::Units::Reported;
                return lines;
            },
            [this, origin](bool ok, const QString &reason) {
                if (!ok)
                    originNotRestored(origin, reason);
            });
    }

    void originNotRestored(const GridOrigin &origin, const QString &reason)
    {
        const QString text = QObject::tr("The work offset of %1 could not be set back to X%2 Y%3 (%4) after the "
                                         "grid run (%5). Set it again before the next program.")
                                 .arg(origin.code(), offsetNumber(origin.x, origin.inches),
                                      offsetNumber(origin.y, origin.inches),
                                      origin.inches ? QStringLiteral("in") : QStringLiteral("mm"), reason);
        qCritical().noquote() << kTag << text;
        if (AUserInterface *ui = TaskProgramBase::userInterface())
            ui->createDialog(m_repeater, ADialog::Warning, QString(), text, {ADialog::Ok});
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
        // Before every cell change, also when Repeat starts the grid again.
        if (byGrid() && passFollows()) {
            QStringList lines;
            for (const QString &command : m_info->settings() ? m_info->settings()->safePositionCommands()
                                                             : QStringList())
                lines << command;
            if (!lines.isEmpty())
                m_moveSlot->adoptExecutable(modal_frame::step(lines, m_info->settings()));
        }
        complete(true);
    }

    void decide(const Executable::Completion &complete)
    {
        if (byGrid())
            emit m_repeater->cellCompleted();
        m_pauseGroup->setEnabled(false);
        m_nextPassGroup->setEnabled(false);
        if (passFollows()) {
            if (m_list->pauseAfterIteration() || m_info->repeat())
                m_pauseGroup->setEnabled(true);
            else
                m_nextPassGroup->setEnabled(true);
        }
        complete(true);
    }

    void pause(const Executable::Completion &complete, Executable *step)
    {
        // Ok runs the list again: only Ok does.
        TaskProgramBase::askBeforeMotionDuringRun(
            m_repeater, step, ADialog::Warning, QObject::tr("Pause after iteration"),
            QObject::tr("Task list executed %1 times, press OK to repeat or ABORT to complete").arg(m_list->iteration()),
            {ADialog::Ok, ADialog::Abort}, [this, complete](int action) {
                if (action == ADialog::Ok)
                    m_nextPassGroup->setEnabled(true);
                complete(true);
            });
    }

    void prepareNextCell(const Executable::Completion &complete, Executable *step)
    {
        m_nextCellSlot->clear();
        if (byGrid()) {
            // Repeat after the last cell: the order starts again.
            if (m_list->iteration() >= m_list->order().size())
                m_list->setIteration(0);
            if (!fillWithCell(m_nextCellSlot, step, complete))
                return;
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
    std::optional<GridOrigin> m_origin;
};

} // namespace

QStringList cellOffsetCommands(const QPointF &cell, controller::CoordinateSystem::Type system)
{
    return {QStringLiteral("G4P0.1"),
            QStringLiteral("G10 L2 P%1 X%2 Y%3").arg(int(system)).arg(formatGcodeNumber(cell.x()), formatGcodeNumber(cell.y())),
            controller::CoordinateSystem::typeCode(system), QStringLiteral("G4P1")};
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
