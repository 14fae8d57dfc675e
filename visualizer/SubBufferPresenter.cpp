#include "visualizer/SubBufferPresenter.h"

#include <QByteArray>
#include <QOpenGLContext>
#include <QVariant>

// The GLX native context brings in Xlib's and GLX's headers, whose macros
// (None, Bool, Status...) must stay out of the rest of the view.
#if defined(Q_OS_LINUX) && __has_include(<QtPlatformHeaders/QGLXNativeContext>)
#include <QtPlatformHeaders/QGLXNativeContext>
#define QCNC_HAS_GLX 1
#endif

bool SubBufferPresenter::attach(QOpenGLContext *context)
{
    m_display = nullptr;
    m_copy = nullptr;
    m_currentDrawable = nullptr;
#ifdef QCNC_HAS_GLX
    if (!context)
        return false;
    // Only a GLX context answers for glX names: under EGL, asking for one
    // may hand back a stub of nothing.
    const QVariant handle = context->nativeHandle();
    if (!handle.canConvert<QGLXNativeContext>())
        return false;
    const QGLXNativeContext native = handle.value<QGLXNativeContext>();
    // The handle need not carry the display: the context is current on it.
    using CurrentDisplay = Display *(*)();
    const auto currentDisplay = reinterpret_cast<CurrentDisplay>(context->getProcAddress("glXGetCurrentDisplay"));
    Display *display = currentDisplay ? currentDisplay() : nullptr;
    if (!display || !native.context())
        return false;
    using QueryContext = int (*)(Display *, GLXContext, int, int *);
    using QueryExtensions = const char *(*)(Display *, int);
    const auto queryContext = reinterpret_cast<QueryContext>(context->getProcAddress("glXQueryContext"));
    const auto queryExtensions = reinterpret_cast<QueryExtensions>(context->getProcAddress("glXQueryExtensionsString"));
    const auto copy = reinterpret_cast<Copy>(context->getProcAddress("glXCopySubBufferMESA"));
    const auto current = reinterpret_cast<CurrentDrawable>(context->getProcAddress("glXGetCurrentDrawable"));
    if (!queryContext || !queryExtensions || !copy || !current)
        return false;
    int screen = 0;
    if (queryContext(display, native.context(), GLX_SCREEN, &screen) != Success)
        return false;
    // A name is looked up whether the driver has it or not: the extension
    // string says whether it does.
    const char *extensions = queryExtensions(display, screen);
    if (!extensions || !QByteArray(extensions).split(' ').contains("GLX_MESA_copy_sub_buffer"))
        return false;
    m_display = display;
    m_copy = copy;
    m_currentDrawable = current;
    return true;
#else
    Q_UNUSED(context)
    return false;
#endif
}

void SubBufferPresenter::present(const QRect &rect) const
{
    if (!m_copy || rect.isEmpty())
        return;
    const unsigned long drawable = m_currentDrawable();
    if (drawable)
        m_copy(m_display, drawable, rect.x(), rect.y(), rect.width(), rect.height());
}
