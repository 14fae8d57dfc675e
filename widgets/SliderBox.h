#pragma once

#include <QWidget>

#include <memory>

class QTimer;
namespace Ui {
class SliderBox;
}

// The compound control of the override and tool panels: a title (a check box
// or a plain label), a spin box with the value the operator asked for, and a
// slider under them. The owner reports separately the value in force; the
// slider shows it on its track, and while the two differ (and the title is
// checked) the spin box carries the style class "text-danger".
//
// The slider may move in coarser steps than the box: slider position =
// value / scale. Set the scale before the range and the value; they are not
// recomputed when it changes.
//
// valueUserChanged() follows an operator's change at once; valueChanged()
// follows any change of the slider's value, 250 ms after the last one, so a
// drag sends one command when it rests, not one per pixel.
class SliderBox : public QWidget
{
    Q_OBJECT
public:
    explicit SliderBox(QWidget *parent = nullptr);
    ~SliderBox() override;

    int value() const;
    void setValue(int value);
    int currentValue() const { return m_currentValue; }
    void setCurrentValue(int value);
    int minimum() const { return m_minimum; }
    void setMinimum(int minimum);
    int maximum() const { return m_maximum; }
    void setMaximum(int maximum);
    int scale() const { return m_scale; }
    void setScale(int scale);

    QString title() const;
    void setTitle(const QString &title);
    void setTitleToolTip(const QString &toolTip);
    QString suffix() const;
    void setSuffix(const QString &suffix);
    bool isChecked() const;
    void setChecked(bool checked);
    bool isTitleCheckable() const { return m_titleCheckable; }
    void setTitleCheckable(bool checkable);
    int sliderPosition() const;
    void setSliderPosition(int position);

    // The spin box and the slider ignore the mouse wheel, so scrolling a panel
    // never changes an override by the way.
    void filterWheelEvents();

    // The delay of valueChanged(); 250 ms unless a test shortens it.
    int changeDelay() const;
    void setChangeDelay(int ms);

signals:
    void valueUserChanged();
    void valueChanged();
    void toggled(bool checked);

private slots:
    void on_txtValue_editingFinished();
    void on_sliValue_actionTriggered(int action);
    void on_sliValue_valueChanged(int value);
    void on_chkTitle_toggled(bool checked);

private:
    std::unique_ptr<Ui::SliderBox> ui;
    bool m_titleCheckable = true;
    int m_scale = 1;
    int m_currentValue = 0;
    int m_minimum = 0;
    int m_maximum = 100000;
    QTimer *m_delayTimer;
};
