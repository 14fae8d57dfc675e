#pragma once

// Registers the panels' images (":/images/...") that this static library
// carries; safe to call any number of times.
void initUiResources();
