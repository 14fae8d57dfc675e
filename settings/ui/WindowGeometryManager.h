#pragma once

#include "settings/WindowGeometryStore.h"

class QWidget;

// Makes registered windows come back where the user left them, across hides
// and across runs. A window registers once (add, usually in its constructor)
// under its object name; from then on its geometry is restored whenever it
// is shown and recorded whenever it is hidden, in the store it is.
class WindowGeometryManager : public WindowGeometryStore
{
    Q_OBJECT
public:
    explicit WindowGeometryManager(QObject *parent = nullptr);

    // The application's manager; null while it has none.
    static WindowGeometryManager *instance();

    // Manages the widget under its object name as it is now (a later rename
    // does not move its entry). A widget without a name is left alone with a
    // warning. Registering twice does no harm.
    void add(QWidget *widget);
    // Puts the widget where the entry of the name says; nothing without one.
    void restore(QWidget *widget, const QString &name);
};
