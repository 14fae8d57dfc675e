#pragma once

// Registers the images of the task list's widgets (":/images/...") that this
// static library carries; safe to call any number of times.
void initTasksResources();
