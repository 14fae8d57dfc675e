/*
 * Sets a property on a native window through a replaceable writer, which starts out as the
 * platform's own.
 */
#include "widgets/TabletPenProperty.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tablet_pen {

namespace {
PropertyWriter &currentWriter()
{
    // Built on first use, so callers don't depend on the order in which static objects are
    // initialised.
    static PropertyWriter writer = &writeProperty;
    return writer;
}
} // namespace

void writeProperty(WId window, quintptr flags)
{
#ifdef Q_OS_WIN
    const ATOM atom = GlobalAddAtomA("MicrosoftTabletPenServiceProperty");
    if (!atom)
        return;
    // SetPropW accepts an atom in place of the name string, hence the cast.
    SetPropW(reinterpret_cast<HWND>(window), reinterpret_cast<LPCWSTR>(static_cast<quintptr>(atom)),
             reinterpret_cast<HANDLE>(flags));
    GlobalDeleteAtom(atom);
#else
    Q_UNUSED(window)
    Q_UNUSED(flags)
#endif
}

void setPropertyWriter(PropertyWriter writer)
{
    currentWriter() = writer ? std::move(writer) : PropertyWriter(&writeProperty);
}

const PropertyWriter &propertyWriter()
{
    return currentWriter();
}

} // namespace tablet_pen
