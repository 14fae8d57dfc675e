#pragma once

#include "visualizer/ShaderDrawable.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>

namespace controller {
class Axis;
}

// One axis of the work origin with its name written at its end: X red,
// Y green, Z blue, A magenta, B yellow, C cyan. The name's size is a fixed
// point size, or a percentage of the on-screen length of one unit of the
// reference drawer, so that it follows the arrows' size.
class AxisDrawer : public ShaderDrawable
{
    Q_OBJECT
public:
    AxisDrawer(controller::Axis *axis, QObject *parent = nullptr);

    controller::Axis *axis() const { return m_axis; }
    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    void setLength(float length) { m_length = length; }
    float length() const { return m_length; }
    void setFontSizeRelative(bool relative) { m_fontSizeRelative = relative; }
    bool fontSizeRelative() const { return m_fontSizeRelative; }
    void setFontPointSize(int size) { m_fontPointSize = size; }
    int fontPointSize() const { return m_fontPointSize; }
    void setFontRelativePercent(int percent) { m_fontRelativePercent = percent; }
    int fontRelativePercent() const { return m_fontRelativePercent; }
    void setFontFamily(const QString &family) { m_fontFamily = family; }
    QString fontFamily() const { return m_fontFamily; }
    void setLabelOffset(const QPoint &offset) { m_labelOffset = offset; }
    QPoint labelOffset() const { return m_labelOffset; }
    void setFontReference(AxisDrawer *reference) { m_fontReference = reference; }
    AxisDrawer *fontReference() const { return m_fontReference; }

    // The label's font for a paint pass of that many pixels per unit.
    QFont labelFont(double pixelsPerUnit) const;

protected:
    void onPaint(QPainter *painter, const TMatrix &modelToWindow, double pixelsPerUnit) override;
    void drawLabel(QPainter *painter, const TMatrix &modelToWindow, const QFont &font);

private:
    bool m_fontSizeRelative = false;
    int m_fontPointSize = 0;
    int m_fontRelativePercent = 0;
    QString m_fontFamily;
    QPoint m_labelOffset{3, -3};
    QPointer<AxisDrawer> m_fontReference;
    float m_length = 1.0f;
    QColor m_color;
    QString m_name;
    controller::Axis *m_axis;
};

// A linear axis as an arrow from the origin, along its own direction.
class LinearAxisDrawer : public AxisDrawer
{
    Q_OBJECT
public:
    LinearAxisDrawer(controller::Axis *axis, QObject *parent = nullptr);

    bool updateData() override;
};

// A rotary axis as a dash-dot line along the direction it turns about, in
// scene units: its set length, or across the active program's bounds (10 %
// longer at each end) when sized automatically.
class RotaryAxisDrawer : public AxisDrawer
{
    Q_OBJECT
public:
    RotaryAxisDrawer(controller::Axis *axis, QObject *parent = nullptr);

    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    bool autoSize() const { return m_autoSize; }
    void setActiveProgramDrawable(QObject *drawable) { m_activeProgramDrawable = drawable; }

    bool updateData() override;

protected:
    void onPaint(QPainter *painter, const TMatrix &modelToWindow, double pixelsPerUnit) override;

private:
    bool m_autoSize = false;
    QPointer<QObject> m_activeProgramDrawable;
};
