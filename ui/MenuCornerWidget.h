#pragma once

#include "core/Postable.h"

#include <QWidget>

namespace Ui {
class MenuCornerWidget;
}
namespace controller {
class Controller;
}

// The board's model, serial number and uptime beside the menus: in the top
// right corner of the menu bar in landscape, in a tool bar of its own in
// portrait. The fields show four blanks while the board information is not
// complete (the last uptime reported is shown again once it is). After a
// change whose size hint differs, the bar that holds the widget is asked to
// lay itself out again on the next turn, so it adjusts once per change of
// size and not on every uptime report.
class MenuCornerWidget : public QWidget, public Postable
{
    Q_OBJECT
public:
    MenuCornerWidget(controller::Controller *controller, QWidget *parent = nullptr);
    ~MenuCornerWidget() override;

    QString deviceText() const;
    QString serialText() const;
    QString uptimeText() const;

    // "%1 days, %2:%3:%4" for the seconds: days unpadded, the rest two digits.
    static QString formatUptime(ulong seconds);

private:
    void updateInfo();
    void updateUptime(ulong seconds);
    void checkSize();

    Ui::MenuCornerWidget *ui;
    controller::Controller *m_controller;
    QSize m_lastHint;
    ulong m_uptime = 0;
};
