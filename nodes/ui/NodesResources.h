#pragma once

// Registers the images of the executive nodes' widgets (":/images/...") that
// this static library carries; safe to call any number of times.
void initNodesResources();
