#pragma once

namespace Renderer {
// The OpenGL format of every view: 8 samples and the given swap interval.
// Must run before the first view is created.
void setDefaultFormat(int swapInterval);
} // namespace Renderer
