#pragma once

#include <QWindow>

#include <functional>

// The tablet pen service property of a native window. On Windows its low
// eight flag bits (0xFF) switch off the system's pen and touch feedback, the
// press-and-hold gesture among them, which would otherwise turn a finger held
// still into a right click of its own next to our long press. Other platforms
// have no such property: there the default writer does nothing.
namespace tablet_pen {

constexpr quintptr allFeedbackOff = 0xFF;

// Writes the flags on the window's native handle; failures are ignored.
using PropertyWriter = std::function<void(WId window, quintptr flags)>;

// The platform's writer (a no-op outside Windows).
void writeProperty(WId window, quintptr flags);

// Replaces the writer, for tests that watch which windows get the property;
// an empty function restores the platform's.
void setPropertyWriter(PropertyWriter writer);
const PropertyWriter &propertyWriter();

} // namespace tablet_pen
