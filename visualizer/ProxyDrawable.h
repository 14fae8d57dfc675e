#pragma once

#include "visualizer/ADrawable.h"

#include <QPointer>

// Stands in for another drawable, so that one drawable can sit in the tree
// where its owner decides while living elsewhere. Every operation goes to the
// target, following a chain of proxies to the first drawable that is not a
// proxy. Without a target it draws nothing and has the cleared box. Its own
// visible flag is not consulted.
class ProxyDrawable : public ADrawable
{
    Q_OBJECT
public:
    ProxyDrawable(ADrawable *target, QObject *parent = nullptr);

    ADrawable *target() const { return m_target; }
    void setTarget(ADrawable *target);

    int draw(QOpenGLShaderProgram *program, double viewScale) override;
    void paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit) override;
    QRegion textChangeArea(const QFontMetrics &metrics, int width, int height) override;
    BoundingBox bounds() override;
    BoundingBox localBounds() override;
    void update() override;
    void rotate(double angle, const Vector3D &axis) override;

private:
    // The first drawable of the chain that is not a proxy, or null.
    ADrawable *resolved() const;

    QPointer<ADrawable> m_target;
};
