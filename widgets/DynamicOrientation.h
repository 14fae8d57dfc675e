#pragma once

#include "core/ObjectHelpers.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// Follows the orientation of the screen that shows a widget, across every
// change of the widget's top-level window, its native window and its screen,
// and emits relayout() once per real change. The operator can also switch by
// hand (toggle), which holds until the screen reports its next turn.
//
// The main window owns one as a direct child; panels find it through
// DynamicOrientationChild. Portrait means Portrait or InvertedPortrait; every
// other value, the primary orientation (0) included, is landscape.
class DynamicOrientation : public QObject
{
    Q_OBJECT
public:
    explicit DynamicOrientation(QObject *parent = nullptr);

    // Starts following the widget: gives it a native window and runs the whole
    // chain at once, so relayout() is emitted here when the screen already
    // stands in a non-primary orientation.
    void start(QWidget *widget);

    // The links of the chain; each may be called on its own and does nothing
    // when its object is the one already followed.
    void setWindowWidget(QWidget *windowWidget);
    void setWindow(QWindow *window);
    void setScreen(QScreen *screen);

    void setOrientation(Qt::ScreenOrientation orientation);
    // Landscape when portrait, otherwise portrait.
    void toggle();

    Qt::ScreenOrientation orientation() const { return m_orientation; }
    bool isPortrait() const { return isPortrait(m_orientation); }
    static bool isPortrait(Qt::ScreenOrientation orientation);

    QWidget *windowWidget() const { return m_windowWidget; }
    QWindow *window() const { return m_window; }
    QScreen *screen() const { return m_screen; }

    // The first DynamicOrientation among the object's direct children, or null.
    static DynamicOrientation *find(const QObject *object);

signals:
    void relayout(Qt::ScreenOrientation orientation);

private:
    QPointer<QWidget> m_widget;
    QPointer<InplaceFilter> m_windowWidgetFilter;
    QPointer<QWidget> m_windowWidget;
    QPointer<QWindow> m_window;
    QPointer<QScreen> m_screen;
    Qt::ScreenOrientation m_orientation = Qt::PrimaryOrientation;
};

// Mixin of panels that lay out differently in portrait: finds the
// DynamicOrientation of the window the panel sits in.
class DynamicOrientationChild
{
public:
    // Remembers the panel and, while none is known, looks for the orientation
    // object among the direct children of the panel and of each ancestor in
    // turn. A panel not yet placed finds nothing and searches again next time.
    DynamicOrientation *attach(QWidget *panel);
    // Landscape (false) while no orientation object has been found.
    bool isPortrait() const;

    DynamicOrientation *orientationObject() const { return m_orientationObject; }

private:
    QWidget *m_childWidget = nullptr;
    DynamicOrientation *m_orientationObject = nullptr;
};
