#pragma once

#include "controller/DeviceStatus.h"

#include <QString>

// The colours in which a machine state is shown wherever its text appears
// (the state field, the extension board's state line): a style-sheet
// background and text colour per state. Idle and Check take the palette's
// button and text colours, so they follow the theme; running states are
// lime, holds yellow, and alarms, doors, an unknown state and a lost board
// white on red. Callers put them into "background-color: %1; color: %2;".
//
// A value outside the enumeration gets the colours of UNKNOWN: the state
// comes from the board, and a state the program does not know is one the
// operator must not take for a quiet machine.
QString statusBackgroundColor(controller::DeviceStatus::Status status);
QString statusTextColor(controller::DeviceStatus::Status status);

// "background-color: %1; color: %2;" with the state's two colours.
QString statusStyleSheet(controller::DeviceStatus::Status status);
