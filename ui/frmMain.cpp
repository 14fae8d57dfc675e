#include "ui/frmMain.h"

#include "core/Postable.h"
#include "widgets/ThemeManager.h"

#include <QCoreApplication>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QCoreApplication::applicationName());
    // The look is installed once the start-up has ended and the window exists.
    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });
}

frmMain::~frmMain() = default;
