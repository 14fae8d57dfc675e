/*
 * Ties a program's drawing to the program's data and runs. The accessors look up data, geometry
 * and model afresh through a guarded program pointer and fall back to null, -1, 0 or false when a
 * link of that chain is gone. onInitDone() connects to the configuration, the toolpath data and
 * the program; from there each new main executor goes to setExecutable(), whose connections lead
 * to the virtual start and done handlers that subclasses fill in.
 */
#include "visualizer/ProgramDrawer.h"

#include "controller/ControllerAccessors.h"
#include "controller/command/Command.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeModel.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"

#include <QQueue>

ProgramDrawer::ProgramDrawer(ProgramWithData *program)
    : CompositeDrawable(program)
    , m_program(program)
{
}

ProgramDrawer::~ProgramDrawer() = default;

ProgramWithData *ProgramDrawer::program() const
{
    return m_program.data();
}

VisualizerProgramData *ProgramDrawer::visualizerData() const
{
    return m_program ? VisualizerProgramData::of(m_program->programData()) : nullptr;
}

GCodeGeometry *ProgramDrawer::geometry() const
{
    VisualizerProgramData *data = visualizerData();
    return data ? data->geometry() : nullptr;
}

GCodeModel *ProgramDrawer::model() const
{
    VisualizerProgramData *data = visualizerData();
    return data ? data->model() : nullptr;
}

bool ProgramDrawer::isLatheProgram() const
{
    // The cast of a null geometry is null too, so a program without toolpath data counts as not
    // lathe.
    return qobject_cast<LatheGeometry *>(geometry()) != nullptr;
}

int ProgramDrawer::lineEndSegment(int line) const
{
    const GCodeModel *m = model();
    return m ? m->lineEndSegment(line) : -1;
}

int ProgramDrawer::runStartSegment() const
{
    return m_program ? lineEndSegment(m_program->processedIndex()) : -1;
}

int ProgramDrawer::runCommandSegment() const
{
    return m_program ? lineEndSegment(m_program->runCommandIndex()) : -1;
}

int ProgramDrawer::nextLineFirstSegment() const
{
    const GCodeModel *m = model();
    if (!m || !m_program)
        return 0;
    const int next = m_program->nextIndex();
    // A line may produce no segments, such as a comment, and then has no range of its own.
    const SegmentRange range(*m, next);
    if (range.valid)
        return range.first;
    // If the segments so far end at 9, the answer is 10; if there are none yet, lineEndSegment()
    // gives -1 and the answer is 0.
    return m->lineEndSegment(next) + 1;
}

int ProgramDrawer::runStartIndex() const
{
    return m_program ? m_program->processedIndex() : 0;
}

int ProgramDrawer::nextIndex() const
{
    return m_program ? m_program->nextIndex() : 0;
}

void ProgramDrawer::onInitDone()
{
    if (controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    // Another tool draws the program differently (vectors or
                    // raster, grey scale): its toolpath is built again.
                    if (difference && difference->contains(controller::config::ConfigKeys::TOOL_MODE)) {
                        if (VisualizerProgramData *data = visualizerData())
                            data->refresh();
                    }
                });
    }
    if (VisualizerProgramData *data = visualizerData()) {
        // The drawing refers to the data's geometry: it goes before the data does.
        connect(data, &QObject::destroyed, this, [this]() { delete this; });
        // Whichever signal comes first deletes the drawer, and with it the other connection, so
        // the second cannot delete it again. Nothing may touch a member after the delete.
        connect(data, &AProgramData::unloadStart, this, [this]() { delete this; });
    }
    if (ProgramWithData *p = program()) {
        connect(p, &Program::mainExecutorChanged, this, [this]() {
            if (ProgramWithData *p = program()) {
                if (ProgramExecutor::SPtr executor = p->mainExecutor())
                    setExecutable(executor.data());
            }
        });
        // A drawer made in the middle of a run has missed the change signal for the present
        // executor, so it is fetched here. The start of that run is not seen either: only its end
        // reaches the handlers.
        if (p->isRunning()) {
            if (ProgramExecutor::SPtr executor = p->mainExecutor())
                setExecutable(executor.data());
        }
    }
}

// Each call adds new connections and removes none, so an executor handed in twice would have its
// handlers called twice per signal. Overrides should call this one to keep the start and done
// handlers working.
void ProgramDrawer::setExecutable(ProgramExecutor *executor)
{
    if (!executor)
        return;
    ExecutableSignals *signals_ = executor->executableSignals();
    connect(signals_, &ExecutableSignals::started, this, [this, executor]() { onExecutionStarted(executor); });
    connect(signals_, &ExecutableSignals::done, this, [this, executor]() { onExecutionDone(executor); });
}

void ProgramDrawer::followAnswers(ProgramExecutor *executor, const std::function<void()> &function)
{
    if (!executor)
        return;
    // Once for the run, not for each of its lines.
    connect(executor, &ProgramExecutor::lineAnswered, this,
            [executor, function](const controller::command::TCommand &c) {
                if (c->context().data() == executor)
                    function();
            });
}

void ProgramDrawer::onExecutionStarted(ProgramExecutor *executor)
{
    Q_UNUSED(executor)
}

void ProgramDrawer::onExecutionDone(ProgramExecutor *executor)
{
    Q_UNUSED(executor)
}

ProgramDrawer *ProgramDrawer::findDrawer(QObject *object)
{
    if (!object)
        return nullptr;
    // Breadth first: a program's own drawer is found before the drawers that
    // drawer made below the same program.
    QQueue<QObject *> queue;
    queue.enqueue(object);
    // The object itself is not tested, only what lies below it: a drawer passed in yields a drawer
    // nested under it, or null.
    while (!queue.isEmpty()) {
        const QObjectList children = queue.dequeue()->children();
        for (QObject *child : children) {
            if (auto *drawer = qobject_cast<ProgramDrawer *>(child))
                return drawer;
        }
        for (QObject *child : children)
            queue.enqueue(child);
    }
    return nullptr;
}
