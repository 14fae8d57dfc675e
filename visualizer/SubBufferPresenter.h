#pragma once

#include <QRect>

class QOpenGLContext;

// Shows a part of a window's back buffer without a buffer swap, where the
// window's GL context is a GLX one that offers GLX_MESA_copy_sub_buffer.
// The back buffer keeps what was drawn into it (a swap leaves it undefined),
// so the next frame may draw only what changes and show only that part.
// Nothing is presented where the context has no such call.
class SubBufferPresenter
{
public:
    // Looks the call up for the context, current on its window; false
    // where it has none.
    bool attach(QOpenGLContext *context);
    bool isAvailable() const { return m_copy != nullptr; }
    // Copies that rectangle of the current drawable's back buffer to its
    // front, in the framebuffer's pixels with the origin at the bottom left.
    // Implies a flush of the GL commands before it.
    void present(const QRect &rect) const;

private:
    using Copy = void (*)(void *display, unsigned long drawable, int x, int y, int width, int height);
    using CurrentDrawable = unsigned long (*)();
    void *m_display = nullptr;
    Copy m_copy = nullptr;
    CurrentDrawable m_currentDrawable = nullptr;
};
