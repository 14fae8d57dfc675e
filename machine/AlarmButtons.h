#pragma once

// The buttons the main window's alarm box offers for a controller alarm, as
// QMessageBox::StandardButton flags (this library does not use the widgets,
// so the values are given here): Ok is the standard Ok button, Apply stands
// for a "Home" button that starts homing and Reset for a "Reset" button that
// resets the controller.
namespace AlarmButton {
enum : int {
    Ok = 0x00000400,    // QMessageBox::Ok
    Home = 0x02000000,  // QMessageBox::Apply
    Reset = 0x04000000, // QMessageBox::Reset
};
}

// | alarm  | buttons                                                              |
// | 1 - 9  | Ok, Home (limits, soft limits, resets in motion, probe, homing faults) |
// | 10     | Ok (emergency stop)                                                  |
// | 11     | Home only (homing required)                                          |
// | 14     | Reset only (spindle alarm)                                           |
// | 15 - 18| Ok                                                                   |
// | other  | Ok                                                                   |
int alarmMessageButtons(int alarm);
