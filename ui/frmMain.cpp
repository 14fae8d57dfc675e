#include "ui/frmMain.h"

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/ControllerSession.h"
#include "core/MainProvider.h"
#include "core/Postable.h"
#include "settings/MainSettings.h"
#include "settings/WindowGeometryManager.h"
#include "widgets/LogsWidget.h"
#include "widgets/ThemeManager.h"

#include <QCoreApplication>
#include <QMenuBar>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_cncSettings(std::make_unique<CncSettings>())
{
    setObjectName(QStringLiteral("frmMain"));
    m_logViewer = new logger::LogsWidget(this);

    QMenu *service = menuBar()->addMenu(tr("&Service"));
    service->setObjectName(QStringLiteral("mnuService"));
    m_actionJournal = service->addAction(tr("Syslog"));
    m_actionJournal->setObjectName(QStringLiteral("actionJournal"));
    connect(m_actionJournal, &QAction::triggered, this, &frmMain::toggleLogViewer);

    if (MainProvider::instance()) {
        if (controller::Controller *controller = appController())
            connect(controller, &controller::Controller::newSession, this, &frmMain::onNewSession);
    }
    setWindowTitle(QCoreApplication::applicationName());

    if (WindowGeometryManager *geometry = WindowGeometryManager::instance()) {
        geometry->add(this);
        geometry->add(m_logViewer);
    }
    // The look is installed once the start-up has ended and the window exists.
    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });
}

frmMain::~frmMain()
{
    if (MainProvider::instance()) {
        if (MainSettings *settings = appMainSettings())
            settings->save();
    }
    // Saves "cnc_cfg.ini" once more as it goes.
    m_cncSettings.reset();
}

CncSettings::CncConfig &frmMain::cncSettings()
{
    return m_cncSettings->currentConfig();
}

bool frmMain::saveCncSettings()
{
    return m_cncSettings->save();
}

void frmMain::onNewSession(controller::ControllerSession *session)
{
    // The identified board's own group of "cnc_cfg.ini".
    controller::Controller *controller = session ? session->controller() : nullptr;
    if (controller::CncInfo *info = controller ? controller->cncInfo() : nullptr)
        m_cncSettings->cncKey(info->modelName(), info->boardSerial());
}

void frmMain::toggleLogViewer()
{
    m_logViewer->setVisible(!m_logViewer->isVisible());
}
