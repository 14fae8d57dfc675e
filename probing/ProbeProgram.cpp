#include "probing/ProbeProgram.h"

#include "controller/Controller.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/SharedPtrDelayedDelete.h"
#include "core/UserInterface.h"
#include "execution/ModalFrame.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramExecutionState.h"
#include "probing/MapReach.h"
#include "probing/ProbeExecutor.h"
#include "probing/ProgramGenerator.h"
#include "program/GCodeProgramData.h"
#include "program/HeightMapData.h"

#include <QDebug>

#include <algorithm>
#include <utility>

ProbeProgram::ProbeProgram(QObject *parent)
    : ProgramWithData(parent)
    , m_map(new HeightMapData(this))
{
    setData(new GCodeProgramData(this, this));
    // Connected after the map's own reaction: the grid has its new size when
    // the program is made again.
    connect(m_map->probeSettings().events(), &AttrEvents::changed, this, &ProbeProgram::regenerate);
    connect(executableSignals(), &ExecutableSignals::done, this, [this]() {
        modal_frame::giveBack(m_giveBackTo, std::exchange(m_giveBack, {}));
        m_giveBackTo.clear();
    });
}

ProbeProgram::~ProbeProgram() = default;

void ProbeProgram::regenerate()
{
    ProgramGenerator generator(m_map->probeSettings());
    qDebug() << "[probe_prog]"
             << "::ProgramGenerator" << generator;
    m_headerLines = ProgramGenerator::lineCount(generator.probeProgramStart());
    m_linesPerPoint = ProgramGenerator::lineCount(generator.moveToPointCommand(0, 0));
    QString text = generator.generate();
    ProgramData *data = programData();
    if (!data)
        return;
    data->unload();
    const QString error = data->setText(std::move(text));
    if (!error.isEmpty())
        qWarning() << "[probe_prog]"
                   << "The probing program did not load:" << error;
}

bool ProbeProgram::pointOfLine(int line, int *row, int *column) const
{
    const int columns = m_map->values().columnCount();
    const int rows = m_map->values().rowCount();
    if (line < m_headerLines || m_linesPerPoint <= 0 || columns <= 0)
        return false;
    const int k = (line - m_headerLines) / m_linesPerPoint;
    const int r = k / columns;
    if (r >= rows)
        return false;
    const int i = k % columns;
    *row = r;
    *column = r % 2 == 0 ? i : columns - 1 - i;
    return true;
}

void ProbeProgram::storeMeasuredZ(int line, double z)
{
    int row = 0;
    int column = 0;
    if (!pointOfLine(line, &row, &column))
        return;
    m_map->setValue(row, column, z);
}

void ProbeProgram::skipExcludedPoints()
{
    ProgramExecutionState *state = executionState();
    const ProgramData *data = programData();
    if (!state || !data)
        return;
    int i = state->nextIndex();
    if (i < m_headerLines)
        return;
    int row = 0;
    int column = 0;
    while (i < data->lineCount() && pointOfLine(i, &row, &column) && m_map->excludedPoints().contains(row, column)) {
        const int k = (i - m_headerLines) / m_linesPerPoint;
        i = (k + 1) * m_linesPerPoint + m_headerLines;
        state->setNextIndex(i);
    }
}

std::optional<QString> ProbeProgram::nextCommand()
{
    ProgramExecutionState *state = executionState();
    if (m_resumeAt >= 0 && state->nextIndex() >= m_headerLines) {
        state->setNextIndex(std::max(m_resumeAt, m_headerLines));
        m_resumeAt = -1;
    }
    skipExcludedPoints();
    return ProgramWithData::nextCommand();
}

void ProbeProgram::buildSteps(ExecutionContext *context)
{
    Q_UNUSED(context)
    // A run from a later line: the start block first (its probe is the
    // reference of the run), then that line.
    ProgramExecutionState *state = executionState();
    m_resumeAt = -1;
    if (state && !state->isFinished() && state->nextIndex() > 0 && m_headerLines > 0) {
        m_resumeAt = state->nextIndex();
        state->setNextIndex(0);
    }

    // The board's own modes first, to give them back after the run; but
    // nothing of a grid the machine cannot reach: the map's settings may
    // have been edited since it was loaded.
    addStep([this](const Completion &complete, Executable *step) {
        auto *controllerContext = qobject_cast<ControllerExecutionContext *>(step->context());
        controller::Controller *c = controllerContext ? controllerContext->controller() : nullptr;
        if (const std::optional<HeightMapData::ReachProblem> beyond =
                mapReachProblem(m_map->probeSettings(), c ? c->config() : nullptr)) {
            const QString text = tr("The height map is not probed: %1").arg(beyond->text);
            qWarning().noquote() << "[probe_prog]" << text;
            if (AUserInterface *ui = AUserInterface::instance())
                ui->createDialog(this, ADialog::Critical, tr("Height map"), text, {ADialog::Ok});
            complete(false);
            return;
        }
        const bool reading = modal_frame::readState(
            c, step->context(),
            [this, c, complete](const QStringList &giveBack) {
                m_giveBackTo = c;
                m_giveBack = giveBack;
                complete(true);
            },
            [complete]() { complete(false); });
        if (!reading)
            complete(false);
    });

    auto executor = SharedPtrDelayedDelete::create<ProbeExecutor>();
    // The points' lines lean on the start block's units, distance mode and
    // feed, and a height is stored only after its move: a refused line ends
    // the run before anything behind it reaches the board.
    executor->setWaitForCompletion(true);
    executor->setLengthConverter(m_converter);
    connect(executor.data(), &ProbeExecutor::zMeasured, this,
            [this](const ProbeExecutor::TCommand &command, double z) {
                if (!command)
                    return;
                storeMeasuredZ(ProgramCommand(command.data()).lineIndex(), z);
            });
    addMainExecutor(executor);
}
