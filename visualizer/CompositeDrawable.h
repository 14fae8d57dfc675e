#pragma once

#include "visualizer/ADrawable.h"

#include <QList>

// An ordered list of drawables drawn and painted in list order. The children
// are owned through their QObject parents, not through the list; a child
// leaves the list when it is destroyed.
//
// The composite's own visible flag is not consulted by draw() and paint():
// hiding it removes it from its parent's bounds, while its children keep
// drawing according to their own flags.
class CompositeDrawable : public ADrawable
{
    Q_OBJECT
public:
    explicit CompositeDrawable(QObject *parent = nullptr);

    // Appends the child; it is drawn after those already there.
    void addDrawable(ADrawable *drawable);
    // Removes the first occurrence of the child.
    void removeDrawable(ADrawable *drawable);
    const QList<ADrawable *> &drawables() const { return m_children; }

    // The sum of the children's vertex counts.
    int draw(QOpenGLShaderProgram *program, double viewScale) override;
    void paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit) override;
    // The union of the children's.
    QRegion textChangeArea(const QFontMetrics &metrics, int width, int height) override;
    // The union over the visible children only; the cleared box when none is
    // visible, so an empty child never stretches the box to the origin.
    BoundingBox bounds() override;
    BoundingBox localBounds() override;
    void update() override;
    void rotate(double angle, const Vector3D &axis) override;

private:
    template<typename BoxOf>
    BoundingBox unite(BoxOf boxOf) const;

    QList<ADrawable *> m_children;
};
