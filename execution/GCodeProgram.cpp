/*
 * Builds a run from two steps: a check of the remaining lines, then the executor that streams
 * them. The check walks the program in slices, posting the next one through a zero timer until the
 * end or the first unsendable line. The completion callback gets true when no such line was found;
 * a refused line reports false once its dialog closes, or at once without a user interface.
 */
#include "execution/GCodeProgram.h"

#include "controller/Controller.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/SharedPtrDelayedDelete.h"
#include "core/UserInterface.h"
#include "execution/GCodeExecutor.h"
#include "execution/UnsendableLine.h"
#include "program/ProgramData.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <limits>
#include <memory>

namespace {
int g_linesCheckedPerTurn = 200000;
}

void GCodeProgram::buildSteps(ExecutionContext *context)
{
    Q_UNUSED(context)
    addStep([this](const std::function<void(bool)> &complete, Executable *step) { checkLines(this, complete, step); });
    addMainExecutor(SharedPtrDelayedDelete::create<GCodeExecutor>(this));
}

void GCodeProgram::setLinesCheckedPerTurn(int lines)
{
    // At least one line per slice: a slice of zero lines would post itself for ever at the same
    // index.
    g_linesCheckedPerTurn = qMax(1, lines);
}

void GCodeProgram::checkLines(ProgramWithData *program, const std::function<void(bool)> &complete, Executable *step)
{
    ProgramData *data = program ? program->programData() : nullptr;
    if (!data) {
        complete(true);
        return;
    }
    auto *controllerContext = qobject_cast<ControllerExecutionContext *>(step->context());
    QPointer<controller::Controller> c = controllerContext ? controllerContext->controller() : nullptr;
    // Guarded pointers, since the program, its data or the run's context may be deleted between
    // two slices.
    QPointer<ProgramData> guarded(data);
    QPointer<ProgramWithData> owner(program);
    QPointer<QObject> context(step->context());
    // One slice now, the next at the next turn of the event loop. A line
    // edited meanwhile in a part already looked at is still refused by the
    // link when its turn comes, which stops the run there.
    auto slice = std::make_shared<std::function<void(int)>>();
    // The function holds only a weak link to itself, as a strong one would be a cycle that never
    // frees it; the pending timer's copy keeps it alive between turns.
    std::weak_ptr<std::function<void(int)>> next = slice;
    *slice = [guarded, owner, c, context, complete, next](int from) {
        if (!context)
            return; // the run is gone
        if (!guarded || !owner) {
            complete(false);
            return;
        }
        // The subtraction keeps the end from overflowing int. With the default size a slice from
        // 200000 ends at 400000, where the next one begins.
        const int to = from + qMin(g_linesCheckedPerTurn, std::numeric_limits<int>::max() - from);
        const UnsendableLine bad = UnsendableLine::find(*guarded, from, to, c ? c->sendQueue() : nullptr);
        if (bad.found()) {
            refuseLine(owner, bad, complete, context);
            return;
        }
        if (to >= guarded->lineCount()) {
            complete(true);
            return;
        }
        if (auto self = next.lock())
            QTimer::singleShot(0, context, [self, to]() { (*self)(to); });
    };
    (*slice)(program->nextIndex());
}

void GCodeProgram::refuseLine(ProgramWithData *program, const UnsendableLine &bad,
                              const std::function<void(bool)> &complete, QObject *context)
{
    const QString text = tr("Line %1 of the program cannot be sent to the controller:\n%2\n\n"
                            "The program is not started. Correct the line, or start after it.")
                             .arg(bad.index + 1)
                             .arg(bad.refusal);
    qWarning().noquote() << "[prog]" << text;
    AUserInterface *ui = AUserInterface::instance();
    if (!ui) {
        complete(false);
        return;
    }
    ADialog *dialog = ui->createDialog(program, ADialog::Critical, QString(), text, {ADialog::Ok});
    // The run's context is the receiver, so a dialog closed after the run is gone completes
    // nothing.
    QObject::connect(dialog, &ADialog::finished, context, [complete](ADialog::Action) { complete(false); });
}
