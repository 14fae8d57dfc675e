#include "ui/frmMain.h"

#include "core/Postable.h"
#include "widgets/ThemeManager.h"
#include "controller/ControllerAccessors.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/connection/Connection.h"
#include "execution/ScriptVars.h"
#include "machine/ControlFunctions.h"
#include "machine/IToolControl.h"

#include <QCoreApplication>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_controlFunctions(new ControlFunctions(nullptr, this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QCoreApplication::applicationName());
    // The look is installed once the start-up has ended and the window exists.
    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });

    controller::Controller *c = appController();
    if (c)
        connect(m_controlFunctions, &ControlFunctions::doReset, c, &controller::Controller::reset);
    setServices(nullptr, m_controlFunctions, new ScriptVars(this), nullptr, nullptr);
    handDownTo(m_controlFunctions);

    IToolControl *tool = m_controlFunctions->toolControl();
    if (controller::CncParserState *parserState = appCncParserState()) {
        connect(parserState, &controller::CncParserState::spindleSpeedChanged, tool,
                [tool, parserState]() { tool->onCncToolSpeedChanged(parserState->spindleSpeed()); });
    }
    if (c) {
        connect(c, &controller::Controller::reseted, this, [this]() { m_parserStateDirty = true; });
        connect(tool, &IToolControl::speedSyncTick, this, [this](bool second) {
            if (second)
                refreshParserState();
        });
    }
}

frmMain::~frmMain() = default;

void frmMain::refreshParserState()
{
    controller::connection::Connection *link = appConnection();
    controller::CncInfo *info = appCncInfo();
    controller::Controller *c = appController();
    if (!m_parserStateDirty || !c || !link || !link->isConnected() || !info || !info->isInitialized()
        || m_controlFunctions->isHoming())
        return;
    m_parserStateDirty = false;
    const controller::command::TCommand command = c->requestParserState();
    if (command)
        connect(command.data(), &controller::command::Command::done, this, [this]() { m_parserStateDirty = true; });
}
