#pragma once

#include "controller/IOSignalList.h"
#include "controller/RealTimeCommand.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;

namespace Ui {
class PinStatus;
}
namespace controller {
class CncInfo;
class IOState;
namespace config {
class Config;
}
} // namespace controller

// The pins of one board: a lamp per input, a voltage per analog input and
// a switch per output, one row each under "INPUTS:" and "OUTPUTS:". Its
// page gives it the signal lists (which pins exist, named how, used for
// their function or as plain ports), the real-time command list that
// switches the outputs and the states to show; the sheet builds the rows
// and applies the states.
//
// A click on an output's switch writes that output's one real-time byte
// (its plain-port byte when the pin is used as a general-purpose output,
// otherwise the page's default); the switch itself moves only when the
// board reports the output, never by the click. The output is found by
// the number of the switch's row, so a list that lacks some outputs (a
// board without the spindle direction pin) switches exactly the output
// shown beside the switch.
//
// Rows of a rebuild take the places of the rows they replace: the grids
// hold title row, pins in list order, then the analog rows, and do not
// grow with every configuration change.
class PinStatus : public QWidget
{
    Q_OBJECT
public:
    explicit PinStatus(QWidget *parent = nullptr);
    ~PinStatus() override;

    // The lists belong to the page; a list replaced here is deleted later.
    void setInputList(IOSignalList *list);
    void setOutputList(IOSignalList *list);
    IOSignalList *inputList() const { return m_inputs; }
    IOSignalList *outputList() const { return m_outputs; }
    void setCommandList(RTCommandList *list) { m_commands = list; }
    // The lamps' active colour and the switches' on colour.
    void setColors(const QColor &indicator, const QColor &switchColor);
    // The plain-port flag sent for an output that is not itself flagged as
    // a general-purpose pin.
    void setDefaultAlternative(bool alternative) { m_defaultAlternative = alternative; }
    bool defaultAlternative() const { return m_defaultAlternative; }

    // Reads the lists' masks from the configuration and rebuilds the pin rows.
    void loadConfig(const controller::config::Config &config);
    void rebuildInputs();
    void rebuildOutputs();
    // Appends "AIN1" .. "AIN<count>" after the input pins, showing "0.0".
    void addAnalogRows(int count);

    // A lamp or switch whose pin the state knows takes its state and the
    // name under which it was reported; the others keep theirs.
    void updateInputs(const controller::IOState &state);
    void updateOutputs(const controller::IOState &state);
    // "%1 V" for each analog row the list has a value for.
    void updateAdcValues(const QList<double> &values);
    // Keeps the pins the board has (with the controller's extra outputs);
    // the rows follow at the next loadConfig. Switches are locked while an
    // extension board is connected as the main device.
    void updateAvailability(const controller::CncInfo *info);
    // Locks (true) or frees the switches for the machine's state (homing).
    // The two locks are kept apart: a switch is enabled only while neither
    // holds, so a state report never frees the switches of a board they
    // would send the wrong bytes to. Switches of later rebuilds obey too.
    void setOutputsLocked(bool locked);

    Ui::PinStatus *form() const { return ui; }

private:
    void clearRows(QGridLayout *grid, int &usedRows);
    void addPinRow(QGridLayout *grid, int row, IOSignal *signal, bool output);
    void applyOutputLocks();
    void onOutputClicked(int index);

    Ui::PinStatus *ui;
    QPointer<IOSignalList> m_inputs;
    QPointer<IOSignalList> m_outputs;
    QColor m_indicatorColor;
    QColor m_switchColor;
    QPointer<RTCommandList> m_commands;
    bool m_defaultAlternative = false;
    bool m_boardLocked = false;
    bool m_stateLocked = false;
    // Rows in use below the title row.
    int m_inputRows = 0;
    int m_outputRows = 0;
};
