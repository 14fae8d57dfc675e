#pragma once

// Registers the pictures of the main view's panels (":/images/...") once;
// the panels call it before they build their forms, so a test that makes a
// panel on its own finds them too.
void initUiResources();
