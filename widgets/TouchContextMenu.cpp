/*
 * Turns a long synthesized press into a context-menu event. The application-wide filter remembers
 * widget and position at the press and starts a single-shot timer; a release or a move that is too
 * long cancels it, otherwise the timeout sends the event. Timer, pending flag and target are set
 * together at a press and cleared together by cancel().
 */
#include "widgets/TouchContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {
// The pointer empties itself when the filter is destroyed, so install() can tell that a new one is
// needed.
QPointer<TouchContextMenu> &installed()
{
    static QPointer<TouchContextMenu> filter;
    return filter;
}

bool isSynthesized(const QMouseEvent *event)
{
    return event->source() != Qt::MouseEventNotSynthesized;
}

bool hasContextMenu(const QWidget *widget)
{
    const Qt::ContextMenuPolicy policy = widget->contextMenuPolicy();
    return policy == Qt::DefaultContextMenu || policy == Qt::ActionsContextMenu || policy == Qt::CustomContextMenu;
}
} // namespace

TouchContextMenu::TouchContextMenu(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("TouchContextMenu"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(800);
    connect(m_timer, &QTimer::timeout, this, &TouchContextMenu::onTimeout);
}

TouchContextMenu *TouchContextMenu::install()
{
    // Held weakly: a filter dies with its application, and a later
    // application (in tests) gets a new one.
    if (installed())
        return installed();
    // The application object must exist by now: it becomes the filter's parent and the object the
    // filter is installed on.
    QCoreApplication *application = QCoreApplication::instance();
    auto *filter = new TouchContextMenu(application);
    installed() = filter;
    application->installEventFilter(filter);
    return filter;
}

TouchContextMenu *TouchContextMenu::instance()
{
    return installed();
}

int TouchContextMenu::longPressInterval() const
{
    return m_timer->interval();
}

void TouchContextMenu::setLongPressInterval(int ms)
{
    m_timer->setInterval(ms);
}

bool TouchContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The filter sees the events of the whole application, so the cheap type test comes first. It
    // also makes the cast to QMouseEvent below valid.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (!isSynthesized(mouse))
        return false;

    if (type == QEvent::MouseButtonPress) {
        // A press on a widget without a menu policy starts nothing. Otherwise cancel() drops an
        // earlier press first, so a single press is pending at a time.
        if ((mouse->buttons() & Qt::LeftButton) && hasContextMenu(widget)) {
            const QPoint pos = mouse->localPos().toPoint();
            cancel();
            m_pressPos = pos;
            m_target = widget;
            m_pending = true;
            m_timer->start();
        }
    } else if (m_pending && m_target) {
        if (type == QEvent::MouseMove) {
            // The distance is the sum of both axes: with a drag distance of 10, a move by 6 and 5
            // gives 11 and cancels, while 5 and 5 still counts as holding still.
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->localPos().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance())
                cancel();
        } else {
            cancel();
        }
    }
    return false;
}

void TouchContextMenu::onTimeout()
{
    // The target may have been destroyed while the timer ran; the weak pointer is then null and no
    // event is sent.
    if (m_pending && m_target) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, m_pressPos, m_target->mapToGlobal(m_pressPos));
        QCoreApplication::sendEvent(m_target, &menuEvent);
    }
    cancel();
}

void TouchContextMenu::cancel()
{
    m_timer->stop();
    m_pending = false;
    m_target = nullptr;
}

void openContextMenuAt(QWidget *widget, const QPoint &pos)
{
    if (!TouchContextMenu::instance() || !widget)
        return;
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &menuEvent);
}
