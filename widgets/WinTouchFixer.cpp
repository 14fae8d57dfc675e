#include "widgets/WinTouchFixer.h"

#include "widgets/TabletPenProperty.h"
#include "widgets/TouchContextMenu.h"

#include <QCoreApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

WinTouchFixer::WinTouchFixer(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("WinTouchFixer"));
}

WinTouchFixer *WinTouchFixer::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    auto *fixer = new WinTouchFixer(application);
    application->installEventFilter(fixer);
    return fixer;
}

bool WinTouchFixer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        if (auto *window = qobject_cast<QWindow *>(watched))
            disableTabletPenFeedback(window);
    }
    return QObject::eventFilter(watched, event);
}

void disableTabletPenFeedback(QWindow *window)
{
    // Only a window that has its platform window: asking winId() of one
    // without would create it here.
    if (!window || !window->handle())
        return;
    const WId id = window->winId();
    if (id)
        tablet_pen::propertyWriter()(id, tablet_pen::allFeedbackOff);
}

void installTouchFilters()
{
    WinTouchFixer::install();
    TouchContextMenu::install();
}
