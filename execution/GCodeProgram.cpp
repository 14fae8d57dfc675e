#include "execution/GCodeProgram.h"

#include "controller/Controller.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/SharedPtrDelayedDelete.h"
#include "core/UserInterface.h"
#include "execution/GCodeExecutor.h"
#include "execution/UnsendableLine.h"
#include "program/ProgramData.h"

#include <QDebug>

void GCodeProgram::buildSteps(ExecutionContext *context)
{
    Q_UNUSED(context)
    addStep([this](const std::function<void(bool)> &complete, Executable *step) { checkLines(this, complete, step); });
    addMainExecutor(SharedPtrDelayedDelete::create<GCodeExecutor>(this));
}

void GCodeProgram::checkLines(ProgramWithData *program, const std::function<void(bool)> &complete, Executable *step)
{
    const ProgramData *data = program ? program->programData() : nullptr;
    if (!data) {
        complete(true);
        return;
    }
    auto *controllerContext = qobject_cast<ControllerExecutionContext *>(step->context());
    controller::Controller *c = controllerContext ? controllerContext->controller() : nullptr;
    const UnsendableLine bad = UnsendableLine::find(*data, program->nextIndex(), c ? c->sendQueue() : nullptr);
    if (!bad.found()) {
        complete(true);
        return;
    }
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
    QObject::connect(dialog, &ADialog::finished, step->context(), [complete](ADialog::Action) { complete(false); });
}
