#pragma once

#include <QObject>

class QWindow;

// Marks every native window, as soon as the platform creates its surface,
// with the tablet pen property that switches off the system's own touch
// feedback (see TabletPenProperty.h). An event filter on the application: it
// sees every window's events and never consumes one.
class WinTouchFixer : public QObject
{
    Q_OBJECT
public:
    // Creates one as a child of the application and installs it there.
    static WinTouchFixer *install();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WinTouchFixer(QObject *parent);
};

// Applies the property to one window at once (the window must have a native
// handle); does nothing for null.
void disableTabletPenFeedback(QWindow *window);

// Both application-wide touch filters: the window fixer, then the long-press
// context menu. The application constructor runs it last.
void installTouchFilters();
