/*
 * Keeps a spin box and a slider on one value, the slider in steps of m_scale. Program changes
 * enter through setValue(), the operator's through the on_ slots, which setupUi() connects by
 * name, so renaming one breaks its connection. Either way a moved slider restarts the delay timer,
 * whose timeout emits valueChanged(), while the slots for operator input emit valueUserChanged()
 * directly. setCurrentValue() takes the reported value and decides whether the spin box stays
 * marked.
 */
#include "widgets/SliderBox.h"

#include "core/ObjectHelpers.h"
#include "ui_SliderBox.h"
#include "widgets/WidgetUtils.h"

#include <QTimer>

namespace {
const QString dangerClass = QStringLiteral("text-danger");
}

SliderBox::SliderBox(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SliderBox>())
    , m_delayTimer(new QTimer(this))
{
    ui->setupUi(this);
    ui->chkTitle->hide();
    setTitleCheckable(true);
    setScale(1);
    setMinimum(0);
    setMaximum(100000);
    ui->txtValue->setValue(0);
    ui->sliValue->setValue(0);
    setCurrentValue(0);
    connect(m_delayTimer, &QTimer::timeout, this, [this]() {
        // The timer is a repeating one; stopping it here gives one signal per rest.
        m_delayTimer->stop();
        emit valueChanged();
    });
    m_delayTimer->setInterval(250);
    // Building the box moved the slider; that is nobody's change to report.
    m_delayTimer->stop();
}

// Defined here because destroying the unique_ptr needs the complete Ui::SliderBox, which the
// header only declares.
SliderBox::~SliderBox() = default;

int SliderBox::value() const
{
    return ui->txtValue->value();
}

void SliderBox::setValue(int value)
{
    ui->txtValue->setValue(value);
    // Integer division: at scale 10 a value of 57 puts the slider at 5, while the spin box keeps
    // 57.
    ui->sliValue->setValue(value / m_scale);
}

void SliderBox::setCurrentValue(int value)
{
    m_currentValue = value;
    ui->sliValue->setIndicatorValue(value / m_scale);
    // Compares unscaled values: at scale 10, 57 asked and 52 reported both give slider position 5,
    // so the track shows no indicator, yet with the title checked the box is marked.
    if (value != ui->txtValue->value() && ui->chkTitle->isChecked())
        addStyleClass(ui->txtValue, dangerClass, false);
    else
        removeStyleClass(ui->txtValue, dangerClass, false);
}

void SliderBox::setMinimum(int minimum)
{
    m_minimum = minimum;
    ui->txtValue->setMinimum(minimum);
    ui->sliValue->setMinimum(minimum / m_scale);
}

void SliderBox::setMaximum(int maximum)
{
    m_maximum = maximum;
    ui->txtValue->setMaximum(maximum);
    ui->sliValue->setMaximum(maximum / m_scale);
}

void SliderBox::setScale(int scale)
{
    // At least 1, because the other setters divide by it.
    m_scale = qMax(1, scale);
    ui->sliValue->setScale(m_scale);
}

QString SliderBox::title() const
{
    return ui->chkTitle->text();
}

void SliderBox::setTitle(const QString &title)
{
    ui->chkTitle->setText(title);
    ui->lblTitle->setText(title);
}

void SliderBox::setTitleToolTip(const QString &toolTip)
{
    ui->chkTitle->setToolTip(toolTip);
}

QString SliderBox::suffix() const
{
    return ui->txtValue->suffix();
}

void SliderBox::setSuffix(const QString &suffix)
{
    ui->txtValue->setSuffix(suffix);
}

bool SliderBox::isChecked() const
{
    return ui->chkTitle->isChecked();
}

void SliderBox::setChecked(bool checked)
{
    ui->chkTitle->setChecked(checked);
}

void SliderBox::setTitleCheckable(bool checkable)
{
    m_titleCheckable = checkable;
    ui->chkTitle->setVisible(checkable);
    ui->lblTitle->setVisible(!checkable);
}

int SliderBox::sliderPosition() const
{
    return ui->sliValue->sliderPosition();
}

void SliderBox::setSliderPosition(int position)
{
    // With the slider's tracking on, Qt handles a new position as a slider action, so the spin box
    // follows and valueUserChanged() is emitted, unlike in setValue().
    ui->sliValue->setSliderPosition(position);
}

void SliderBox::filterWheelEvents()
{
    blockWheelEvents({ui->txtValue, ui->sliValue});
}

int SliderBox::changeDelay() const
{
    return m_delayTimer->interval();
}

void SliderBox::setChangeDelay(int ms)
{
    m_delayTimer->setInterval(ms);
}

void SliderBox::on_txtValue_editingFinished()
{
    ui->sliValue->setValue(ui->txtValue->value() / m_scale);
    emit valueUserChanged();
}

void SliderBox::on_sliValue_actionTriggered(int action)
{
    Q_UNUSED(action)
    // The position the action moves to; the box clamps it to its range.
    ui->txtValue->setValue(ui->sliValue->sliderPosition() * m_scale);
    emit valueUserChanged();
}

void SliderBox::on_sliValue_valueChanged(int value)
{
    Q_UNUSED(value)
    if (ui->chkTitle->isChecked())
        setStyleClass(ui->txtValue, dangerClass, false);
    m_delayTimer->start();
}

void SliderBox::on_chkTitle_toggled(bool checked)
{
    emit toggled(checked);
}
