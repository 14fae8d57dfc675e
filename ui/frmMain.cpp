#include "ui/frmMain.h"

#include "controller/ControllerAccessors.h"
#include "core/Postable.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/GCodeProgram.h"
#include "macros/ScriptVars.h"
#include "program/EstimatedTimeUpdater.h"
#include "program/ProgramData.h"
#include "tasks/MainExecutor.h"
#include "tasks/TaskListHolder.h"
#include "widgets/ThemeManager.h"

#include <QCoreApplication>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_taskListHolder(new TaskListHolder(this))
    , m_scriptVars(new ScriptVars(this))
    , m_activeProgramHolder(new ActiveProgramHolder())
    , m_mainExecutor(nullptr)
    , m_estimate(nullptr)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QCoreApplication::applicationName());
    m_activeProgramHolder->setMainProgram(new GCodeProgram());
    m_activeProgramHolder->setActiveProgram(nullptr);
    m_mainExecutor = new MainExecutor(m_taskListHolder, m_activeProgramHolder, this);
    m_mainExecutor->setScriptVars(m_scriptVars);

    // The estimate follows the active program: a new file, an edit, a switch
    // to the probing program or back.
    if (MainProvider::instance() && appCncDataProvider()) {
        m_estimate = new EstimatedTimeUpdater(appCncDataProvider(), nullptr, nullptr, this);
        const auto follow = [this]() {
            ProgramWithData *active = m_activeProgramHolder->activeProgram();
            m_estimate->setData(active ? active->programData() : nullptr);
        };
        QObject::connect(m_activeProgramHolder->events(), &ActiveProgramEvents::activeProgramChanged, this, follow);
        follow();
    }

    // The look is installed once the start-up has ended and the window exists.
    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });
}

frmMain::~frmMain()
{
    // The executor refers to the programs; it goes first.
    delete m_mainExecutor;
    m_mainExecutor = nullptr;
    delete m_activeProgramHolder;
    m_activeProgramHolder = nullptr;
}
