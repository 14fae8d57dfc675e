#pragma once

// Registers the images of the tool change panel (":/images/tool_change/...")
// once; the panel calls it before it builds its form.
void initToolsResources();
