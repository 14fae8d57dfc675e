#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QTimer;
class QWidget;

// Gives touch users the context menu a right click gives mouse users: a finger
// held still on a widget for 800 ms opens the widget's context menu there.
// Only mouse presses synthesized from touch count (by the platform, Qt or the
// program): a real mouse button held down never opens a menu. Widgets whose
// policy is NoContextMenu or PreventContextMenu are left alone.
//
// One per process, a child of the application and an event filter on it
// (it sees the events of every object); it never consumes an event.
class TouchContextMenu : public QObject
{
    Q_OBJECT
public:
    // Creates the one filter when none exists; later calls do nothing.
    static TouchContextMenu *install();
    // The installed filter, or null.
    static TouchContextMenu *instance();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // How long a finger must stay; 800 ms unless a test shortens it.
    int longPressInterval() const;
    void setLongPressInterval(int ms);

    bool isPending() const { return m_pending; }

private:
    explicit TouchContextMenu(QObject *parent);
    void cancel();
    void onTimeout();

    QTimer *m_timer;
    bool m_pending = false;
    QPoint m_pressPos;
    QPointer<QWidget> m_target;
};

// Sends the widget a context-menu event (reason Mouse) at the point, as a right
// click would; synchronous. Nothing happens before the filter is installed or
// for a null widget. The swipe scroller opens its own long press through it.
void openContextMenuAt(QWidget *widget, const QPoint &pos);
