/*
 * Turns an axis into line vertices in updateData and writes its name at the last of them in
 * onPaint, so the order in which vertices are appended also decides where the label stands.
 * Length, sizing mode and program drawable are read in updateData; a new value shows only once the
 * data is generated again.
 */
#include "visualizer/AxisDrawer.h"

#include "controller/Axes.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {
QColor axisColor(int id)
{
    switch (id) {
    case 0:
        return Qt::red;
    case 1:
        return Qt::green;
    case 2:
        return Qt::blue;
    case 3:
        return Qt::magenta;
    case 4:
        return Qt::yellow;
    case 5:
        return Qt::cyan;
    default:
        return Qt::white;
    }
}

// The first AxisDrawer below the object other than the one given.
AxisDrawer *firstAxisDrawer(QObject *parent, AxisDrawer *except)
{
    if (!parent)
        return nullptr;
    const QList<AxisDrawer *> found = parent->findChildren<AxisDrawer *>();
    for (AxisDrawer *d : found) {
        if (d != except)
            return d;
    }
    return nullptr;
}
} // namespace

// Colour and name are taken once, here, but the axis is kept as a plain pointer that updateData
// reads later, so it must still exist then.
AxisDrawer::AxisDrawer(controller::Axis *axis, QObject *parent)
    : ShaderDrawable(parent)
    , m_color(axisColor(axis ? axis->id() : -1))
    , m_name(axis ? axis->name() : QString())
    , m_axis(axis)
{
}

QFont AxisDrawer::labelFont(double pixelsPerUnit) const
{
    QFont font(m_fontFamily);
    if (m_fontSizeRelative) {
        const AxisDrawer *reference = m_fontReference ? m_fontReference.data() : this;
        // With 50 percent, 30 pixels per unit and a reference scale of 2 this gives 50 * 60 / 100
        // = 30 pixels. Far zoomed out it truncates to 0, which QFont rejects, hence the minimum of
        // 1.
        const int pixels = int(m_fontRelativePercent * (pixelsPerUnit * reference->scale()) / 100.0);
        font.setPixelSize(std::max(pixels, 1));
    } else if (m_fontPointSize > 0) {
        font.setPointSize(m_fontPointSize);
    }
    return font;
}

void AxisDrawer::drawLabel(QPainter *painter, const TMatrix &modelToWindow, const QFont &font)
{
    if (lines.isEmpty())
        return;
    painter->setFont(font);
    painter->setPen(m_color);
    const Vector4D p = modelToWindow.map4(lines.last().position);
    if (!(p[3] != 0.0f))
        return;
    painter->drawText(QPointF(p[0] / p[3] + m_labelOffset.x(), p[1] / p[3] + m_labelOffset.y()), m_name);
}

void AxisDrawer::onPaint(QPainter *painter, const TMatrix &modelToWindow, double pixelsPerUnit)
{
    drawLabel(painter, modelToWindow, labelFont(pixelsPerUnit));
}

LinearAxisDrawer::LinearAxisDrawer(controller::Axis *axis, QObject *parent)
    : AxisDrawer(axis, parent)
{
    setLength(1.0f);
}

bool LinearAxisDrawer::updateData()
{
    lines.clear();
    const float l = length();
    const float e = l - 0.2f;
    const Vector3D c = ::colorVector(color());
    // Read in pairs: shaft, base of the head, its two flanks. At length 1 the head starts at 0.8;
    // the tip comes last to carry the label.
    const Vector3D points[] = {{0.0f, 0.0f, 0.0f}, {l, 0.0f, 0.0f},  {e, 0.05f, 0.0f}, {e, -0.05f, 0.0f},
                               {l, 0.0f, 0.0f},    {e, 0.05f, 0.0f}, {e, -0.05f, 0.0f}, {l, 0.0f, 0.0f}};
    const int id = axis() ? axis()->id() : 0;
    for (const Vector3D &p : points) {
        Vector3D mapped = p;
        // The arrow is laid out along X, then turned: the tip (1, 0, 0) becomes (0, 1, 0) for id 1
        // and (0, 0, 1) for id 2.
        if (id == 1)
            mapped = Vector3D(-p[1], p[0], p[2]);
        else if (id == 2)
            mapped = Vector3D(p[1], p[2], p[0]);
        lines << VertexData(mapped, c, Vector3D(), DATA_TYPE_LINE);
    }
    return true;
}

RotaryAxisDrawer::RotaryAxisDrawer(controller::Axis *axis, QObject *parent)
    : AxisDrawer(axis, parent)
{
    // The base constructor has already made this drawer a child of the parent, so the search must
    // skip it. If none is found, labelFont uses the drawer's own scale.
    setFontReference(firstAxisDrawer(parent, this));
    setLength(20.0f);
}

bool RotaryAxisDrawer::updateData()
{
    lines.clear();
    Vector3D v = axis() ? axis()->rotationVector() : Vector3D();
    if (v.length() > 0.0f)
        v = v.normalized();
    const Vector3D c = ::colorVector(color());
    auto *drawable = qobject_cast<ADrawable *>(m_activeProgramDrawable.data());
    if (m_autoSize && drawable) {
        const BoundingBox box = drawable->bounds();
        float lo = std::numeric_limits<float>::max();
        float hi = -std::numeric_limits<float>::max();
        // Projects the box corners onto the direction, the bits of k choosing min or max per
        // coordinate. For X from -10 to 30 and direction (1, 0, 0), extra is 4 and the line runs
        // from -14 to 34, through the scene origin rather than the box centre.
        for (int k = 0; k < 8; ++k) {
            const Vector3D corner((k & 1) ? box.max()[0] : box.min()[0], (k & 2) ? box.max()[1] : box.min()[1],
                                  (k & 4) ? box.max()[2] : box.min()[2]);
            const float t = dot(corner, v);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        const float extra = (hi - lo) * 0.1f;
        const Vector3D start = v * (lo - extra);
        const Vector3D end = v * (hi + extra);
        lines << VertexData(start, c, start, DATA_TYPE_DASH_DOT) << VertexData(end, c, start, DATA_TYPE_DASH_DOT);
    } else {
        lines << VertexData(Vector3D(), c, Vector3D(), DATA_TYPE_DASH_DOT)
              << VertexData(v * length(), c, Vector3D(), DATA_TYPE_DASH_DOT);
    }
    return true;
}

void RotaryAxisDrawer::onPaint(QPainter *painter, const TMatrix &modelToWindow, double pixelsPerUnit)
{
    // A zero direction or a cleared program box makes both ends equal: there is no line to name.
    if (lines.size() < 2 || !((lines.at(1).position - lines.at(0).position).length() > 0.0f))
        return;
    const QFont font = labelFont(pixelsPerUnit);
    const QFontMetrics metrics(font);
    setLabelOffset(QPoint(-metrics.horizontalAdvance(name()) - 3, metrics.height()));
    drawLabel(painter, modelToWindow, font);
}
