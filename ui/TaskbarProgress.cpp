#include "ui/TaskbarProgress.h"

#include <QOperatingSystemVersion>
#include <QWidget>

bool TaskbarProgress::isAvailable()
{
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows7;
}

TaskbarProgress *TaskbarProgress::create(QWidget *window)
{
    // No taskbar button elsewhere; the Windows one is drawn by the shell
    // through the window handle, which this layer records only.
    if (!isAvailable())
        return nullptr;
    return new TaskbarProgress(window);
}
