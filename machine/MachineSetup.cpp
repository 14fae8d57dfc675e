/*
 * Builds the jog controller and the axis calibration and wires them to the settings and the
 * executive nodes. Each value is set once at creation and, for the axis letters and the
 * safe-position lines, again from a signal. The feed lists have no such connection, so later edits
 * of them do not arrive through here.
 */
#include "machine/MachineSetup.h"

#include "machine/AxisCalibration.h"
#include "machine/IExecutiveNodeManager.h"
#include "machine/JogController.h"
#include "machine/JogDelegate.h"
#include "settings/MainSettings.h"

QStringList activeNodeAxisNames(const IExecutiveNodeManager *nodes)
{
    const executivenode::IExecutiveNode *node = nodes ? nodes->activeNode() : nullptr;
    auto name = [](const controller::Axis *axis, const QString &fallback) { return axis ? axis->name() : fallback; };
    return {name(node ? node->xAxis() : nullptr, QStringLiteral("X")),
            name(node ? node->yAxis() : nullptr, QStringLiteral("Y")), verticalAxisName(node)};
}

JogController *createJogController(controller::Controller *controller, IMainExecutor *executor,
                                   MainSettings *settings, IExecutiveNodeManager *nodes)
{
    auto *jog = new JogController(controller, executor);
    if (settings) {
        jog->setFeedLists(settings->jogFeeds, settings->jogFeedsRotary);
        jog->setSafePositionCommands(settings->safePositionCommands());
        SettingsAttribute<QString> &command = settings->safePositionCommand(int(settings->machineType.value()));
        // The jog controller is the context object, so Qt drops the connection, and with it the
        // captured pointer, when the controller is destroyed.
        QObject::connect(command.events(), &AttrEvents::changed, jog,
                         [jog, settings]() { jog->setSafePositionCommands(settings->safePositionCommands()); });
    }
    jog->setDelegate(new GUIJogDelegate);
    if (nodes) {
        // Set once by hand, since the signal tells only of later changes.
        jog->setAxisNames(activeNodeAxisNames(nodes));
        QObject::connect(nodes, &IExecutiveNodeManager::activeNodeChanged, jog,
                         [jog, nodes]() { jog->setAxisNames(activeNodeAxisNames(nodes)); });
    }
    return jog;
}

AxisCalibration *createAxisCalibration(QObject *window, controller::Controller *controller,
                                       IJogController *jogController)
{
    auto *calibration = new AxisCalibration(window);
    calibration->setController(controller);
    calibration->setJogController(jogController);
    return calibration;
}
