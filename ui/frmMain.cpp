#include "ui/frmMain.h"

#include "core/MainProvider.h"
#include "core/Postable.h"
#include "settings/MainSettings.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/ThemeManager.h"

#include <QCoreApplication>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QCoreApplication::applicationName());

    m_visualizer = new VisualizerWidget(this);
    m_visualizer->setObjectName(QStringLiteral("visualizer"));
    setCentralWidget(m_visualizer);
    handDownTo(m_visualizer);
    m_visualizer->applySettings();
    if (MainSettings *settings = MainProvider::instance() ? MainProvider::instance()->mainSettings() : nullptr)
        connect(settings->events(), &AttrEvents::changed, m_visualizer, [this]() { m_visualizer->applySettings(); });

    // The look is installed once the start-up has ended and the window exists.
    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });
}

frmMain::~frmMain() = default;
