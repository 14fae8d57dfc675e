/*
 * Finds the buttons for an alarm number by a linear search through a constant table, and falls
 * back to Ok.
 */
#include "machine/AlarmButtons.h"

namespace {

struct AlarmEntry
{
    int alarm;
    int buttons;
};

constexpr int okHome = AlarmButton::Ok | AlarmButton::Home;

constexpr AlarmEntry alarmTable[] = {
    {1, okHome},  {2, okHome},  {3, okHome},
    {4, okHome},  {5, okHome},  {6, okHome},
    {7, okHome},  {8, okHome},  {9, okHome},
    {10, AlarmButton::Ok},      {11, AlarmButton::Home},
    {14, AlarmButton::Reset},   {15, AlarmButton::Ok},
    {16, AlarmButton::Ok},      {17, AlarmButton::Ok},
    {18, AlarmButton::Ok},
};

} // namespace

int alarmMessageButtons(int alarm)
{
    for (const AlarmEntry &entry : alarmTable) {
        if (entry.alarm == alarm)
            return entry.buttons;
    }
    // Alarms 12 and 13, for instance, have no row and end here.
    return AlarmButton::Ok;
}
