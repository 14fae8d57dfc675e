#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QToolButton;
class RelativeDoubleValidator;
class UserInteractionBlocker;

namespace Ui {
class StatePanel;
}
namespace controller {
class BluetoothState;
}

namespace settings_adapter {
// The page shown (machine or work coordinates) under "coordinatesWork".
class StatePanel : public SettingsAdapter<Ui::StatePanel>
{
public:
    using SettingsAdapter<Ui::StatePanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::StatePanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// Where the machine is: the machine and the work coordinates of the six
// axes on two pages chosen by "Machine" and "Work", each axis with buttons
// to home it and to move it to machine zero, or to zero its work
// coordinate and move it to work zero; the state field; and two lamps, the
// board's Bluetooth module (a click, while the machine stands, asks the
// module with "$BT" and shows its answer) and the mobile-app mode.
//
// A work coordinate is typed in after a double click on it, or through the
// "Change" entry of its zero button's menu: an absolute value, or a step
// from the present one ("+5", "+(-5)"), within the axis's travel. It is sent
// as "G10 L20 P%1 %2%3" for the work coordinate system the board's "$G"
// answer selects, read first (none of G54 to G59: nothing is written), in
// the units the board reports in, between the units word and the board's
// own units and modes given back (modal_frame). The dialog opens, and the line is sent, only while
// the machine may take commands (connected, idle, nothing running), so an
// offset never changes under a running job.
//
// Rows are hidden, never removed, for the axes the machine's axes mask
// does not show; values show 4 decimals when the board reports inches. A
// coordinate beyond the field's range widens it tenfold.
class StatePanel : public QWidget, public MainProviderInheritable, public settings_adapter::StatePanel
{
    Q_OBJECT
public:
    // One axis on one page: "X:", the move-to-zero button, the value and the
    // zero (work page) or home (machine page) button, in that grid row.
    struct CoordinateRow
    {
        int axis = 0;
        bool work = false;
        QLabel *label = nullptr;
        QDoubleSpinBox *value = nullptr;
        QToolButton *actionButton = nullptr;
        QToolButton *moveButton = nullptr;

        void build(QWidget *page, QGridLayout *grid);
        // Square buttons of that side, their icons scaled to them.
        void setButtonSize(int size);
        QList<QWidget *> widgets() const;
    };
    struct AxisRows
    {
        CoordinateRow work;
        CoordinateRow machine;
    };

    explicit StatePanel(QWidget *parent = nullptr);
    ~StatePanel() override;

    void updateControlsState();
    void applySettings();
    void adjustButtonSizes();

    const QList<AxisRows> &rows() const { return m_rows; }
    controller::BluetoothState *bluetoothState() const { return m_bluetoothState; }
    Ui::StatePanel *form() const { return ui; }

    // Opens the work-position dialog of the axis (as a double click does).
    void editWorkPosition(int axis);

protected:
    void onInitDone() override;

private:
    void updateCoordinatesPage();
    void updateMachinePosition();
    void updateWorkPosition();
    void updateBluetoothState();
    void updateMobileAppState();
    void createAxisRows();
    void initWorkPosMenu();
    void applyWorkPosition(int axis, double current, QString text, RelativeDoubleValidator *validator);
    void requestBluetoothInfo();
    void showBluetoothInfo();

    Ui::StatePanel *ui;
    UserInteractionBlocker *m_blocker;
    controller::BluetoothState *m_bluetoothState = nullptr;
    QList<AxisRows> m_rows;
};
