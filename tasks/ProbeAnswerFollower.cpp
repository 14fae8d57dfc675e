#include "tasks/ProbeAnswerFollower.h"

#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/StatusReport.h"
#include "controller/run/ProgramExecutor.h"
#include "execution/ReportUnits.h"
#include "execution/ScriptVars.h"
#include "macros/MacroExecutor.h"
#include "program/GcodeLineLexer.h"

#include <QRegularExpression>

using controller::command::Command;
using controller::command::TCommand;

ProbeAnswerFollower::ProbeAnswerFollower(controller::Controller *controller, ScriptVars *vars, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_vars(vars)
{
    if (controller::ISendQueue *queue = controller ? controller->sendQueue() : nullptr)
        connect(queue->events(), &controller::QueueEvents::commandSent, this, &ProbeAnswerFollower::onCommandSent);
}

void ProbeAnswerFollower::onCommandSent(const TCommand &command)
{
    // Every line written passes here: the probing word must be in the text
    // before its comments are taken out to see whether it is a word.
    const QLatin1String probing("G38.2");
    if (!command || !m_vars || !command->text().contains(probing) || !stripComments(command->text()).contains(probing))
        return;
    // Probe and program runs read their own answers; a macro's probing,
    // like a console command's, sets "prb".
    const controller::command::TCommandContext &context = command->context();
    if (dynamic_cast<ProgramExecutor *>(context.data()) && !macroExecutorOfCommand(command))
        return;
    connect(command.data(), &Command::receivedResponse, this, [this](const TCommand &answered) {
        static const QRegularExpression probe(QStringLiteral(".*PRB:([^:]*)"));
        const QRegularExpressionMatch match = probe.match(answered->responsesText());
        if (match.hasMatch() && m_vars)
            m_vars->setProbeCoordinates(
                report_units::millimetres(controller::parseVector6(match.captured(1)), m_controller.data()));
    });
}
