#pragma once

#include "machine/MainProviderInheritable.h"

#include <QList>
#include <QWidget>

class QToolButton;

namespace Ui {
class CoordinateSystemWidget;
}

// The collapsible "Coordinate systems" group: one checkable button per work
// coordinate system, G54 to G59.2, four to a row. A click on a system that
// is not current asks the controller to select it (the coordinate system
// object sends the code); the checked button follows the system the
// controller reports, and none moves while it reports no system. The
// buttons are enabled only while the machine is connected, idle and runs
// nothing. The panel shows only while "panelCoordSystemsVisible" is on.
class CoordinateSystemWidget : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit CoordinateSystemWidget(QWidget *parent = nullptr);
    ~CoordinateSystemWidget() override;

    void updateControlsState();
    void applySettings();

    const QList<QToolButton *> &buttons() const { return m_buttons; }
    Ui::CoordinateSystemWidget *form() const { return ui; }

protected:
    void onInitDone() override;

private slots:
    void on_grpCoordinateSystems_toggled(bool checked);

private:
    void showCurrent();

    Ui::CoordinateSystemWidget *ui;
    QList<QToolButton *> m_buttons;
};
