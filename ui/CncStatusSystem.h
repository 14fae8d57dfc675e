#pragma once

#include "controller/Axes.h"
#include "machine/MainProviderInheritable.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;

namespace Ui {
class CncStatusSystem;
}
namespace controller {
namespace config {
class Config;
}
} // namespace controller

// A label that scales its picture to its fixed 30 by 30 pixels (the
// encoders' alarm lamps).
QLabel *createImageLabel(QWidget *parent);
// A read-only, centred number field without step buttons, -100000 to 100000.
QDoubleSpinBox *createValueBox(int decimals);

// The "Status" page: what the board reports, read-only and live. The state
// field, the programmed and the measured spindle speed (or the laser's
// power), the feed with the unit of the axis that moved last, the machine
// and work coordinates of the six axes (B and C in a second group, shown
// only when more than four axes are shown), and one row per encoder the
// board has, with its binding, position, error, velocity and alarm lamp.
//
// The page sends nothing and asks nothing; each field follows one change
// signal of the controller's state objects, directly, so a status report
// updates the page while it is handled. The board information's change
// refreshes everything and rebuilds the encoder rows; encoder reports are
// followed only while the board is identified and has encoders.
//
// The tool line follows the tool mode ($32): "Spindle:" with "rpm" for a
// mill or a lathe, "Laser:" without a unit for a laser, hidden for the
// tangential blade, the plasma torch and no tool; the measured speed shows
// only while spindle synchronisation ($345) is on and the latest report
// carried one. On an extension board the feed, tool and coordinate blocks
// stay hidden whatever the tool mode says.
class CncStatusSystem : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    // One line of a coordinate group: the axis name, its machine and work
    // coordinates and its unit. It retitles its unit when the axis turns
    // rotary or linear and shows only while the axis is enabled.
    class AxisRow
    {
    public:
        AxisRow() = default;
        AxisRow(const AxisRow &) = delete;
        AxisRow &operator=(const AxisRow &) = delete;
        ~AxisRow();

        void build(int row, controller::Axis *axis, QGridLayout *grid);
        void clear();

        QLabel *name = nullptr;
        QDoubleSpinBox *machine = nullptr;
        QDoubleSpinBox *work = nullptr;
        QLabel *unit = nullptr;

    private:
        void updateVisibility();

        int m_row = 0;
        QGridLayout *m_grid = nullptr;
        QPointer<controller::Axis> m_axis;
        QObject *m_context = nullptr;
    };

    // One line of the encoder grid, for the encoder index row - 1. Its
    // binding follows the encoder's function ($500 + index) and bound axis
    // ($510 + index) in every configuration change that carries them; a row
    // beyond the six encoders the configuration describes reads nothing.
    class EncoderRow
    {
    public:
        // The encoder functions of the board's settings.
        enum Function { Disabled = 0, AxisTrack = 1, SpindleTrack = 2, SpindleAxisTrack = 3, Mpg = 4 };

        EncoderRow() = default;
        EncoderRow(const EncoderRow &) = delete;
        EncoderRow &operator=(const EncoderRow &) = delete;
        ~EncoderRow();

        void build(controller::config::Config *config, controller::Axes *axes, QGridLayout *grid, int row);
        // Reads this encoder's two keys from a whole configuration or a
        // difference; a key it does not hold leaves its part as it was.
        void readConfig(const controller::config::Config &config);
        void updateBinding();
        void clear();

        int index() const { return m_row - 1; }
        int function() const { return m_function; }
        controller::Axis *boundAxis() const { return m_axis; }

        QLabel *caption = nullptr;
        QLabel *binding = nullptr;
        QDoubleSpinBox *position = nullptr;
        QLabel *positionUnit = nullptr;
        QDoubleSpinBox *error = nullptr;
        QLabel *errorUnit = nullptr;
        QDoubleSpinBox *velocity = nullptr;
        QLabel *velocityUnit = nullptr;
        QLabel *alarm = nullptr;

    private:
        int m_row = 0;
        int m_function = 0;
        controller::Axes *m_axes = nullptr;
        QPointer<controller::Axis> m_axis;
        QGridLayout *m_grid = nullptr;
        QObject *m_context = nullptr;
    };

    explicit CncStatusSystem(QWidget *parent = nullptr);
    ~CncStatusSystem() override;

    // Shows the B and C group only when more than four axes are shown.
    void applySettings();

    Ui::CncStatusSystem *form() const { return ui; }
    const QList<AxisRow *> &axisRows() const { return m_axisRows; }
    const QList<EncoderRow *> &encoderRows() const { return m_encoderRows; }

protected:
    void onInitDone() override;

private:
    void refresh();
    void updateFeedRate();
    void updateSpindleSpeed();
    void updateRealSpindleSpeed();
    void updateToolMode();
    // A whole configuration or a difference: only the keys it holds count,
    // and they are read from the current configuration.
    void onConfigChanged(const controller::config::Config &changed);
    void updateDeviceType();
    void updateMachinePosition();
    void updateWorkPosition();
    void createAxisRows();
    void createEncoderRows();
    void setEncodersEnabled(bool enabled);
    void updateEncoderValues();
    bool isExtensionBoard() const;

    Ui::CncStatusSystem *ui;
    QList<AxisRow *> m_axisRows;
    QList<EncoderRow *> m_encoderRows;
};
