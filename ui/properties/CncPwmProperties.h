#pragma once

#include "ui/properties/PageTypes.h"

#include <QWidget>

class IOSignalList;
class QComboBox;

namespace Ui {
class CncPwmProperties;
}

// The spindle page: the spin-up delay ($450), whether the spindle turns off
// on hold (bit 3 of $63, the other bits are the parking page's and the
// board's), and spindle synchronisation ($345) with its sensor: a Hall
// sensor on a digital input in general-purpose use ($346 = 0, $347 the pin)
// or one of the board's AB encoders ($346 = 1, $348 the encoder from 1).
// Configure asks the dialog to show that encoder's settings (gotoEncoder).
//
// A combo without a current item (a stored value it does not offer) writes
// nothing for its key; a target without $63 keeps its $63 untouched, with a
// warning.
class CncPwmProperties : public QWidget
{
    Q_OBJECT
public:
    explicit CncPwmProperties(QWidget *parent = nullptr);
    ~CncPwmProperties() override;

    void attach(controller::CncDataProvider *provider);
    void load(const controller::config::Config *source);
    void save(controller::config::Config *target);

    Ui::CncPwmProperties *form() const { return ui; }

signals:
    void gotoEncoder(int n);

private slots:
    void on_chb_spindleSync_stateChanged(int state);
    void on_cb_sensorType_currentIndexChanged(int index);
    void on_cb_encoder_currentIndexChanged(int index);
    void on_btn_configureEncoder_clicked();

private:
    void fillSensorTypes();
    void fillEncoders();
    void fillSensorInputs();
    void rebuildInputList();
    void onBoardStateChanged();
    // Refills the combo keeping the chosen data, else the whole
    // configuration's value of the key, else nothing.
    void refill(QComboBox *combo, const QList<QPair<QString, int>> &items, int fallbackKey);
    controller::config::Config *controllerConfig() const;

    Ui::CncPwmProperties *ui;
    controller::CncDataProvider *m_provider = nullptr;
    IOSignalList *m_inputList = nullptr;
};
