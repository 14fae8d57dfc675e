#pragma once

#include <QWidget>

namespace Ui {
class EncoderSettings;
}
namespace controller {
class Axis;
namespace config {
class Config;
}
} // namespace controller

// The settings of one encoder input of the board (n 0 to 5): its function
// (disabled, axis track, spindle track, spindle axis track, MPG), the axis
// it belongs to, how its pulses count, the jog step and rate it gives as a
// hand wheel, and the position control of the axis it follows (error
// control, or closed-loop correction with PID gains). Fifteen keys, one of
// each family $500 .. $660 plus n; combos carry their item index.
//
// The form binds itself to the controller's configuration when it is made:
// it loads the whole configuration and then every difference. Rows show only
// for the functions they serve, and the unit texts follow the function and
// the assigned axis (mm or deg). A form for an encoder above 5 is inert.
//
// A combo left without a current item by a stored value it does not offer
// writes nothing for its key (writing -1 would replace the setting), and an
// axis the combo does not name counts as linear.
class EncoderSettings : public QWidget
{
    Q_OBJECT
public:
    EncoderSettings(int n, QWidget *parent = nullptr);
    ~EncoderSettings() override;

    int encoder() const { return m_n; }
    // Writes the encoder's keys; always true.
    bool save(controller::config::Config *target);
    void load(const controller::config::Config *source);

    template<int N>
    void saveEncoder(controller::config::Config *target)
    {
        static_assert(N >= 0 && N <= 5, "encoders 0 to 5");
        saveKeys(N, target);
    }
    template<int N>
    void loadEncoder(const controller::config::Config *source)
    {
        static_assert(N >= 0 && N <= 5, "encoders 0 to 5");
        loadKeys(N, source);
    }

    // The assigned axis by the axis combo's text; null when none.
    controller::Axis *axis() const;
    void setAxisIndex(int index);

    Ui::EncoderSettings *form() const { return ui; }

private slots:
    void on_cb_function_currentIndexChanged(int index);
    void on_cb_axis_currentIndexChanged(int index);
    void on_cb_controlMode_currentIndexChanged(int index);
    void on_dsb_jogStep_valueChanged(double value);

private:
    void fillAxes();
    void updateUnits();
    void updateJogRows();
    void updatePprRow();
    void updateResolutionRow();
    void updateControlModeRows();
    bool isAxisRotary() const;
    void saveKeys(int n, controller::config::Config *target);
    void loadKeys(int n, const controller::config::Config *source);

    Ui::EncoderSettings *ui;
    int m_n;
};
