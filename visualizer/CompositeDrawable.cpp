/*
 * Makes a list of drawables act as one: calls go down to the children in list order, and their
 * change signals come up as the composite's own. It keeps no picture or rotation itself, only the
 * list, which addDrawable and removeDrawable keep in step with the signal connections.
 */
#include "visualizer/CompositeDrawable.h"

CompositeDrawable::CompositeDrawable(QObject *parent)
    : ADrawable(parent)
{
}

void CompositeDrawable::addDrawable(ADrawable *drawable)
{
    m_children.append(drawable);
    // A child added twice gets two of these connections, and each takes one entry out of the list.
    // The two signals below are connected only once per child, however often it is listed.
    connect(drawable, &QObject::destroyed, this, [this, drawable]() {
        removeDrawable(drawable);
        notifyChanged();
    });
    connect(drawable, &ADrawable::changed, this, &ADrawable::changed, Qt::UniqueConnection);
    connect(drawable, &ADrawable::textChanged, this, &ADrawable::textChanged, Qt::UniqueConnection);
    notifyChanged();
}

void CompositeDrawable::removeDrawable(ADrawable *drawable)
{
    if (!m_children.removeOne(drawable))
        return;
    // One connection serves all entries of a child, so it must last until the final entry is gone.
    if (!m_children.contains(drawable)) {
        disconnect(drawable, &ADrawable::changed, this, &ADrawable::changed);
        disconnect(drawable, &ADrawable::textChanged, this, &ADrawable::textChanged);
    }
    notifyChanged();
}

int CompositeDrawable::draw(QOpenGLShaderProgram *program, double viewScale)
{
    int vertices = 0;
    for (ADrawable *child : qAsConst(m_children))
        vertices += child->draw(program, viewScale);
    return vertices;
}

void CompositeDrawable::paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit)
{
    for (ADrawable *child : qAsConst(m_children))
        child->paint(painter, worldToWindow, pixelsPerUnit);
}

QRegion CompositeDrawable::textChangeArea(const QFontMetrics &metrics, int width, int height)
{
    QRegion area;
    for (ADrawable *child : qAsConst(m_children))
        area += child->textChangeArea(metrics, width, height);
    return area;
}

template<typename BoxOf>
BoundingBox CompositeDrawable::unite(BoxOf boxOf) const
{
    BoundingBox result;
    bool first = true;
    for (ADrawable *child : m_children) {
        if (!child->isVisible())
            continue;
        // The first visible box replaces the cleared one, whose zeros would otherwise count as a
        // point at the origin.
        if (first) {
            result = boxOf(child);
            first = false;
        } else {
            result.unite(boxOf(child));
        }
    }
    return result;
}

BoundingBox CompositeDrawable::bounds()
{
    return unite([](ADrawable *child) { return child->bounds(); });
}

BoundingBox CompositeDrawable::localBounds()
{
    return unite([](ADrawable *child) { return child->localBounds(); });
}

void CompositeDrawable::update()
{
    for (ADrawable *child : qAsConst(m_children))
        child->update();
}

// Reaches only the present children; one added later does not take over earlier turns.
void CompositeDrawable::rotate(double angle, const Vector3D &axis)
{
    for (ADrawable *child : qAsConst(m_children))
        child->rotate(angle, axis);
}
