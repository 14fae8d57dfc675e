#include "widgets/ScreenFit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace screen_fit {

namespace {

// What the window manager adds around the window; nothing before the first
// show, when no frame exists yet.
QSize frameExtent(const QWidget *window)
{
    if (!window->isVisible())
        return QSize(0, 0);
    const QSize extra = window->frameGeometry().size() - window->geometry().size();
    return QSize(std::max(0, extra.width()), std::max(0, extra.height()));
}

void fitShown(QWidget *window)
{
    fitToScreen(window);
    // The frame comes from the window manager after the show.
    const QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard]() {
        if (guard && guard->isVisible())
            fitToScreen(guard);
    });
}

// Windows of their own: not the menus, tool tips and completer lists,
// which place themselves.
bool isFittedWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

class KeepOnScreen : public QObject
{
public:
    // With a window: that window only; without one, every window shown.
    KeepOnScreen(QObject *owner, QWidget *window) : QObject(owner), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (m_window ? widget == m_window : isFittedWindow(widget))
            fitShown(widget);
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

QRect freeArea(const QWidget *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fitted(const QWidget *window, const QSize &wanted)
{
    const QRect area = freeArea(window);
    if (!window || area.isEmpty())
        return wanted;
    const QSize frame = frameExtent(window);
    const QSize room = area.size() - frame;
    const QSize least = window->minimumSize();
    return QSize(std::max(least.width(), std::min(wanted.width(), room.width())),
                 std::max(least.height(), std::min(wanted.height(), room.height())));
}

void fitToScreen(QWidget *window)
{
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    const QSize size = fitted(window, window->size());
    if (size != window->size())
        window->resize(size);
    // Before the first show the window manager (or the dialog's centring on
    // its parent) places the window; a move now would stop that.
    if (!window->isVisible())
        return;
    const QRect area = freeArea(window);
    if (area.isEmpty())
        return;
    const QRect frame = window->frameGeometry();
    QPoint at = frame.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        window->move(at);
}

void keepOnScreen(QWidget *window)
{
    if (window)
        window->installEventFilter(new KeepOnScreen(window, window));
}

namespace {

const char ownPolicyProperty[] = "screenFitOwnPolicy";

void sizeToPage(QStackedWidget *pages, int current)
{
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *page = pages->widget(i);
        QVariant own = page->property(ownPolicyProperty);
        if (!own.isValid()) {
            own = QVariant::fromValue(page->sizePolicy());
            page->setProperty(ownPolicyProperty, own);
        }
        page->setSizePolicy(i == current ? own.value<QSizePolicy>()
                                         : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
}

} // namespace

void sizeToCurrentPage(QStackedWidget *pages)
{
    if (!pages)
        return;
    QObject::connect(pages, &QStackedWidget::currentChanged, pages,
                     [pages](int current) { sizeToPage(pages, current); });
    sizeToPage(pages, pages->currentIndex());
}

void letButtonsShrinkToText(const QList<QAbstractButton *> &buttons)
{
    for (QAbstractButton *button : buttons) {
        if (!button)
            continue;
        const QFontMetrics metrics = button->fontMetrics();
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        button->setMinimumWidth(metrics.horizontalAdvance(text) + 2 * metrics.horizontalAdvance(QLatin1Char('M')));
    }
}

QObject *keepWindowsOnScreen(QObject *application)
{
    if (!application)
        return nullptr;
    auto *filter = new KeepOnScreen(application, nullptr);
    application->installEventFilter(filter);
    return filter;
}

} // namespace screen_fit

ScreenFitArea::ScreenFitArea(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ScreenFitArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Read by the finger scrolling of the program's scroll areas.
    setProperty("fingerScroll", false);
}

void ScreenFitArea::setContent(QWidget *content)
{
    if (QWidget *old = widget())
        old->removeEventFilter(this);
    setWidget(content);
    if (content)
        content->installEventFilter(this);
    updateGeometry();
}

namespace screen_fit {
namespace {

// What the screen leaves the area: its free area less the window's frame and
// everything of the window around the area (known once the window is laid
// out; the menu bar's height before).
QSize roomOnScreen(const QWidget *area)
{
    const QWidget *window = area->window();
    const QRect free = screen_fit::freeArea(window);
    if (free.isEmpty() || window == area)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize around = window->size() - area->size();
    if (!area->testAttribute(Qt::WA_WState_Visible) || around.width() < 0 || around.height() < 0)
        around = QSize(0, 0);
    return free.size() - frameExtent(window) - around;
}

} // namespace
} // namespace screen_fit

QSize ScreenFitArea::minimumSizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::minimumSizeHint();
    return content->minimumSizeHint().boundedTo(screen_fit::roomOnScreen(this)).expandedTo(QSize(0, 0));
}

QSize ScreenFitArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    return content->sizeHint().boundedTo(screen_fit::roomOnScreen(this)).expandedTo(QSize(0, 0));
}

void ScreenFitArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Only now is the rest of the window (its menu bar) known.
    m_around = window()->size() - size();
    updateGeometry();
}

void ScreenFitArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A tool bar or the menu bar changed: the room on screen did too.
    const QSize around = window()->size() - size();
    if (isVisible() && around != m_around) {
        m_around = around;
        updateGeometry();
    }
}

bool ScreenFitArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's minimum changed (a panel shown or hidden): so did the area's.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
