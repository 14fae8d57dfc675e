#pragma once

#include <QImage>
#include <QSize>
#include <QSlider>

// The slider of a slider box. Besides its own value it shows the value in
// force (what the controller reports) as a small image on the track, with a
// tool tip of that value; the image comes from the theme's style sheet
// (qproperty-indicator), so no code sets it.
class Slider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(QImage indicator READ indicator WRITE setIndicator)
    Q_PROPERTY(QSize indicatorSize READ indicatorSize WRITE setIndicatorSize)
public:
    explicit Slider(QWidget *parent = nullptr);

    // The value in force in slider units; repaints at once when it changes.
    int indicatorValue() const { return m_indicatorValue; }
    void setIndicatorValue(int value);
    // Only for the tool tip, which shows the value in the box's units.
    void setScale(int scale) { m_scale = scale; }

    QImage indicator() const { return m_indicator; }
    void setIndicator(const QImage &image) { m_indicator = image; }
    QSize indicatorSize() const { return m_indicatorSize; }
    void setIndicatorSize(const QSize &size) { m_indicatorSize = size; }

    // Where the image goes: indicatorSize centred on where the handle would
    // stand at the indicator value.
    QRect indicatorRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QImage m_indicator;
    QSize m_indicatorSize{16, 16};
    int m_indicatorValue = 250;
    int m_scale = 1;
};
