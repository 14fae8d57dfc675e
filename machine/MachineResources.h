#pragma once

// Registers the images of the machine panels (":/images/...") once; the
// panels call it before they build their forms.
void initMachineResources();
