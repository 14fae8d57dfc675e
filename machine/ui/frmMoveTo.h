#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
namespace controller {
class CncDataProvider;
}
namespace Ui {
class frmMoveTo;
}

// The move to typed coordinates: X, Y, Z (and A on boards with more than
// three axes), each chosen by its check box, in machine or work coordinates.
// It only builds the line ("G90G0X10Z-2.5", "G90G53G0X1234.57": six
// significant digits); the control panel hands it to the command facade's
// move when the operator presses GO, which is enabled while the machine is
// idle and an axis is chosen. The fields are limited to the travel of the
// configuration ($130 to $132; a configuration without them keeps the form's
// limits). Every show starts afresh: work coordinates, all 0, nothing chosen.
// GO is no default button: Return in a field moves nothing; a click, or
// Space on the focused GO, accepts; Escape cancels.
class frmMoveTo : public QDialog
{
    Q_OBJECT
public:
    frmMoveTo(controller::CncDataProvider *provider, QWidget *parent = nullptr);
    ~frmMoveTo() override;

    QString command() const;
    void updateGoButton();

public slots:
    void on_checkBoxEnabledX_toggled(bool checked);
    void on_checkBoxEnabledY_toggled(bool checked);
    void on_checkBoxEnabledZ_toggled(bool checked);
    void on_checkBoxEnabledA_toggled(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool hasAdditionalAxes() const;
    void onAxisToggled(QDoubleSpinBox *field, bool checked);

    Ui::frmMoveTo *ui;
    controller::CncDataProvider *m_provider;
};
