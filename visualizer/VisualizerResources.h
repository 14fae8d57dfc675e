#pragma once

// Registers the shaders and the view's images (":/shaders/...", ":/images/...")
// that this static library carries; safe to call any number of times.
void initVisualizerResources();
