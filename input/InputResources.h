#pragma once

// Registers the pictures of the input device settings (":/images/...")
// once; the pages call it before they build their forms.
void initInputResources();
