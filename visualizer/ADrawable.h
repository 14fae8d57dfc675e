#pragma once

#include "program/BoundingBox.h"

#include <QObject>
#include <QRegion>

class QFontMetrics;
class QOpenGLShaderProgram;
class QPainter;
class TMatrix;

// Something the 3D view shows. The renderer calls every root drawable once
// per frame: draw() in the GL pass with the shared shader program bound, then
// paint() in the painter pass over the finished GL image. Drawables form a
// tree (CompositeDrawable, ProxyDrawable); the concrete ones own vertex
// arrays (ShaderDrawable). Only the GUI thread touches them, and draw() runs
// only with the view's GL context current.
//
// The view draws a frame only when what it shows has changed: a drawable
// whose picture changes (its data marked for regeneration, moved, turned,
// shown or hidden, a text of its painter pass changed) says so (changed),
// and the tree passes it up to the renderer. A drawable whose painter pass
// alone changed, its GL picture staying as it was (the texts over the
// view), says textChanged instead: the renderer then paints the texts over
// the GL picture it kept, without drawing the scene again.
class ADrawable : public QObject
{
    Q_OBJECT
public:
    explicit ADrawable(QObject *parent = nullptr);
    ~ADrawable() override;

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible)
    {
        if (visible == m_visible)
            return;
        m_visible = visible;
        emit changed();
    }

    // Draws with the bound program and returns the number of vertices drawn.
    // The view scale is the height of the viewport in scene units at the
    // depth of the camera's focus.
    virtual int draw(QOpenGLShaderProgram *program, double viewScale) = 0;
    // The text pass. worldToWindow maps scene coordinates to window pixels
    // with y down.
    virtual void paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit) = 0;
    // Where what paint() would paint now, in a view of that size with the
    // font of those metrics, differs from what its last paint() painted, as
    // far as the texts it says textChanged for go: every pixel the changed
    // texts touch, as they were and as they are, in the view's pixels. A
    // text frame paints only there again, so a drawable that says
    // textChanged must tell it; one whose painting changes only with its
    // picture (changed) has none, the default.
    virtual QRegion textChangeArea(const QFontMetrics &metrics, int width, int height);
    // In scene coordinates; the cleared box (all zero) stands for none.
    virtual BoundingBox bounds() = 0;
    // Before the drawable's own model matrix.
    virtual BoundingBox localBounds() = 0;
    // Marks the data for regeneration before the next draw.
    virtual void update() = 0;
    // Sets the rotation (degrees about the axis).
    virtual void rotate(double angle, const Vector3D &axis) = 0;

signals:
    // What the drawable shows is no longer what the view last drew.
    void changed();
    // Only what its painter pass draws has changed.
    void textChanged();

protected:
    void notifyChanged() { emit changed(); }
    void notifyTextChanged() { emit textChanged(); }

private:
    bool m_visible = true;
};
