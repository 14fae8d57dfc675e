#include "ui/frmMain.h"

#include <QCoreApplication>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QCoreApplication::applicationName());
}

frmMain::~frmMain() = default;
