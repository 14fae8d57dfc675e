#pragma once

#include "ui/properties/PageTypes.h"
#include "ui/properties/PropertyBasePage.h"

#include <QList>
#include <QWidget>

class IOSignalList;
class QComboBox;

namespace Ui {
class PlasmaSettings;
}

// The plasma page: the plasma mode ($350: off, torch height control by the
// arc voltage, by up and down signals of an outside controller, or none),
// the ports of arc ok, cutter up and down (inputs in general-purpose use),
// of the arc voltage (an analog input) and of the output that disables the
// height control, and the arc and height control parameters ($351 to $369).
// A mode writes the keys of its groups only, whichever page is on screen.
//
// Before it writes, a mode other than Off checks in turn that its ports are
// assigned, differ within the page and serve no function of the feed rate
// page; the first failure is shown and nothing is written, not even the
// mode. A mode or port the page does not offer (stored by the board) leaves
// its combo without a current item, and the page then writes nothing for
// that key.
class PlasmaSettings : public QWidget, public PropertyBasePage
{
    Q_OBJECT
public:
    explicit PlasmaSettings(QWidget *parent = nullptr);
    ~PlasmaSettings() override;

    void attach(controller::CncDataProvider *provider);
    void updateSignalLists(const controller::CncInfo *info);
    void load(const controller::config::Config *source);
    bool save(controller::config::Config *target);
    QString usedPortName(const QString &port) const override;

    bool checkPorts();
    bool checkPortsAssigned();
    bool checkPortsWithinPage();
    bool checkPortsAcrossPages();

    void setHeightRange(double maxTravelZ);
    Ui::PlasmaSettings *form() const { return ui; }

private slots:
    void on_cb_plasmaMode_currentIndexChanged(int index);

private:
    void resetPorts();
    void resetPort(QComboBox *combo);
    void setArcVoltagePort(int port);
    void fillInputPorts();
    void fillOutputPorts();
    void selectPort(QComboBox *combo, const controller::config::Config *source, int key);
    // The combos tested for assignment and within the page, in order.
    QList<QComboBox *> assignedCombos() const;
    controller::config::Config *controllerConfig() const;

    Ui::PlasmaSettings *ui;
    IOSignalList *m_inputList = nullptr;
    IOSignalList *m_outputList = nullptr;
    controller::CncDataProvider *m_provider = nullptr;
};
