#pragma once

// Registers the images of the macro widgets (":/images/...") once; the
// widgets call it before they use them.
void initMacroResources();
