#pragma once

// The file dialogs and modal questions live in the toolkit, where the panels
// of the libraries below the main window reach them too.
#include "widgets/FileDialog.h"
