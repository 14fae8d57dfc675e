/*
 * Keeps a chain of links from widget to top-level window, native window, screen and orientation.
 * Each setter drops its old link, stores the new object, subscribes to its changes and then calls
 * the next setter with the current value, since events and signals tell only of later changes.
 * DynamicOrientationChild is the reading side, through which panels look up the shared object.
 */
#include "widgets/DynamicOrientation.h"

#include "core/ObjectHelpers.h"

#include <QDebug>
#include <QMetaEnum>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {
// ParentChange tells that a widget was reparented, WinIdChange that its native window id changed;
// either can make the next link of the chain out of date.
const QSet<QEvent::Type> windowChangeEvents{QEvent::ParentChange, QEvent::WinIdChange};

// The stored object is alive and is the new one, or there is neither.
template<typename T>
bool unchanged(const QPointer<T> &stored, T *next)
{
    return (stored && stored.data() == next) || (!stored && !next);
}
} // namespace

DynamicOrientation::DynamicOrientation(QObject *parent)
    : QObject(parent)
{
}

bool DynamicOrientation::isPortrait(Qt::ScreenOrientation orientation)
{
    return orientation == Qt::PortraitOrientation || orientation == Qt::InvertedPortraitOrientation;
}

void DynamicOrientation::start(QWidget *widget)
{
    m_widget = widget;
    if (!widget)
        return;
    // Asking for the id forces the native window into being, so that windowHandle() of the
    // top-level widget has a window to return.
    widget->winId();
    InplaceFilter::create(widget)->setFilter(
        [this, widget](QEvent *) {
            setWindowWidget(widget->window());
            return false;
        },
        windowChangeEvents);
    setWindowWidget(widget->window());
}

void DynamicOrientation::setWindowWidget(QWidget *windowWidget)
{
    if (unchanged(m_windowWidget, windowWidget))
        return;
    // The old top-level widget may live on; without this its filter would go on feeding its window
    // into the chain. Deleting a null pointer does nothing.
    delete m_windowWidgetFilter.data();
    m_windowWidget = windowWidget;
    qDebug() << "[dor]"
             << "New window widget" << windowWidget;
    if (!windowWidget)
        return;
    m_windowWidgetFilter = InplaceFilter::create(windowWidget)->setFilter(
        [this, windowWidget](QEvent *) {
            setWindow(windowWidget->windowHandle());
            return false;
        },
        windowChangeEvents);
    setWindow(windowWidget->windowHandle());
}

void DynamicOrientation::setWindow(QWindow *window)
{
    if (unchanged(m_window, window))
        return;
    // A window left behind must no longer report its screen changes here. The QPointer is null if
    // it has been destroyed.
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    qDebug() << "[dor]"
             << "New QWindow" << window;
    if (!window)
        return;
    connect(window, &QWindow::screenChanged, this, &DynamicOrientation::setScreen);
    setScreen(window->screen());
}

void DynamicOrientation::setScreen(QScreen *screen)
{
    if (unchanged(m_screen, screen))
        return;
    if (m_screen)
        m_screen->disconnect(this);
    m_screen = screen;
    qDebug() << "[dor]"
             << "New QScreen" << screen;
    if (!screen)
        return;
    // Qt reports only the orientations in the mask; the panel turns in all four.
    screen->setOrientationUpdateMask(Qt::PortraitOrientation | Qt::LandscapeOrientation
                                     | Qt::InvertedPortraitOrientation | Qt::InvertedLandscapeOrientation);
    connect(screen, &QScreen::orientationChanged, this, &DynamicOrientation::setOrientation);
    setOrientation(screen->orientation());
}

void DynamicOrientation::setOrientation(Qt::ScreenOrientation orientation)
{
    // Moving to another screen with the same orientation ends here, so panels are not laid out
    // again for nothing.
    if (orientation == m_orientation)
        return;
    // Stored before the signal, so that slots asking isPortrait() already get the new value.
    m_orientation = orientation;
    emit relayout(orientation);
    qDebug() << "[dor]"
             << "Orientation changed"
             << QMetaEnum::fromType<Qt::ScreenOrientation>().valueToKey(orientation);
}

void DynamicOrientation::toggle()
{
    // From the primary orientation (0) this gives portrait, from inverted portrait it gives plain
    // landscape.
    setOrientation(isPortrait() ? Qt::LandscapeOrientation : Qt::PortraitOrientation);
}

DynamicOrientation *DynamicOrientation::find(const QObject *object)
{
    if (!object)
        return nullptr;
    return object->findChild<DynamicOrientation *>(QString(), Qt::FindDirectChildrenOnly);
}

DynamicOrientation *DynamicOrientationChild::attach(QWidget *panel)
{
    m_childWidget = panel;
    // Once found, the object is returned without a new search, even for a different panel.
    if (m_orientationObject)
        return m_orientationObject;
    // The search starts at the panel itself and goes upwards, so the nearest owner wins.
    for (QObject *object = panel; object; object = object->parent()) {
        if (DynamicOrientation *found = DynamicOrientation::find(object)) {
            m_orientationObject = found;
            break;
        }
    }
    return m_orientationObject;
}

bool DynamicOrientationChild::isPortrait() const
{
    return m_orientationObject && m_orientationObject->isPortrait();
}
