/*
 * Forwards drawing, bounds, updates and rotation to a target found afresh on each call, so a new
 * target anywhere along a chain of proxies counts at once. Change signals travel back link by
 * link. The target is not owned, and its deletion leaves the proxy empty.
 */
#include "visualizer/ProxyDrawable.h"

ProxyDrawable::ProxyDrawable(ADrawable *target, QObject *parent)
    : ADrawable(parent)
{
    setTarget(target);
}

void ProxyDrawable::setTarget(ADrawable *target)
{
    // A null target from the constructor also ends here, with no change announced.
    if (target == m_target)
        return;
    if (m_target) {
        // Left connected, the old target would still trigger repaints, and twice over once set
        // again.
        disconnect(m_target, &ADrawable::changed, this, &ADrawable::changed);
        disconnect(m_target, &ADrawable::textChanged, this, &ADrawable::textChanged);
    }
    m_target = target;
    // The chain passes the target's changes on, a proxy's too.
    if (m_target) {
        connect(m_target, &ADrawable::changed, this, &ADrawable::changed);
        connect(m_target, &ADrawable::textChanged, this, &ADrawable::textChanged);
    }
    notifyChanged();
}

ADrawable *ProxyDrawable::resolved() const
{
    ADrawable *target = m_target;
    // From proxy A on proxy B on drawable C this reaches C; a chain leading back to itself would
    // never end.
    while (auto *proxy = qobject_cast<ProxyDrawable *>(target))
        target = proxy->m_target;
    return target;
}

int ProxyDrawable::draw(QOpenGLShaderProgram *program, double viewScale)
{
    ADrawable *target = resolved();
    // Zero adds nothing to the renderer's vertex count.
    return target ? target->draw(program, viewScale) : 0;
}

void ProxyDrawable::paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit)
{
    if (ADrawable *target = resolved())
        target->paint(painter, worldToWindow, pixelsPerUnit);
}

QRegion ProxyDrawable::textChangeArea(const QFontMetrics &metrics, int width, int height)
{
    ADrawable *target = resolved();
    return target ? target->textChangeArea(metrics, width, height) : QRegion();
}

BoundingBox ProxyDrawable::bounds()
{
    ADrawable *target = resolved();
    return target ? target->bounds() : BoundingBox();
}

BoundingBox ProxyDrawable::localBounds()
{
    ADrawable *target = resolved();
    return target ? target->localBounds() : BoundingBox();
}

void ProxyDrawable::update()
{
    if (ADrawable *target = resolved())
        target->update();
}

void ProxyDrawable::rotate(double angle, const Vector3D &axis)
{
    // The target itself turns, so other proxies of it are affected too.
    if (ADrawable *target = resolved())
        target->rotate(angle, axis);
}
