#pragma once

#include "ui/properties/PageTypes.h"
#include "ui/properties/PropertyBasePage.h"

#include <QWidget>

namespace Ui {
class FeedRateCtrl;
}

// The feed rate control page: the controller lowers the feed by a feedback
// voltage ($470 mode, $480 the analog input "AIN1", or "AIN2" on a board
// with exactly two ADC channels, and the parameters $471 to $479). Off
// writes the mode alone; On checks first that its input serves no function
// of the plasma page.
//
// A mode or input the page does not offer (stored by the board) leaves its
// combo without a current item, and the page then writes nothing for that
// key, so the board keeps it.
class FeedRateCtrl : public QWidget, public PropertyBasePage
{
    Q_OBJECT
public:
    explicit FeedRateCtrl(QWidget *parent = nullptr);
    ~FeedRateCtrl() override;

    void attach(controller::CncDataProvider *provider);
    void updatePorts(const controller::CncInfo *info);
    void load(const controller::config::Config *source);
    // False when a check refused the port; nothing was written then.
    bool save(controller::config::Config *target);
    QString usedPortName(const QString &port) const override;
    bool checkPorts();

    Ui::FeedRateCtrl *form() const { return ui; }

private slots:
    void on_cb_controlMode_currentIndexChanged(int index);

private:
    Ui::FeedRateCtrl *ui;
};
