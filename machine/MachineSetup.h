#pragma once

#include <QStringList>

class AxisCalibration;
class IExecutiveNodeManager;
class IJogController;
class IMainExecutor;
class JogController;
class MainSettings;
class QObject;
namespace controller {
class Controller;
}

// The letters the active executive node's axes jog: its X, Y and vertical
// axes; "X", "Y", "Z" for a node (or a manager) without them.
QStringList activeNodeAxisNames(const IExecutiveNodeManager *nodes);

// The main window's jog controller, made as the main window makes it: the
// controller as its parent and receiver, the feeds it offers from "jogFeeds"
// and "jogFeedsRotary" as they are at start-up, the safe-position lines of
// the machine kind in force at start-up (again at each change of that
// kind's command), the keyboard-modifier delegate, and the axis letters of
// the active executive node at each change of it. Every argument but the
// controller may be null.
JogController *createJogController(controller::Controller *controller, IMainExecutor *executor,
                                   MainSettings *settings, IExecutiveNodeManager *nodes);

// The window's one axis calibration, its child, bound to the controller and
// the jog controller.
AxisCalibration *createAxisCalibration(QObject *window, controller::Controller *controller,
                                       IJogController *jogController);
