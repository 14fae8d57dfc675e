/*
 * Turns numeric error and alarm codes into translated short and long texts, and steps through the
 * known error codes. Two constant tables hold the untranslated literals; one lookup template finds
 * the row for a code, and the text is translated at the moment of the call, so a translator
 * installed later takes effect on the next call. Codes without a row get a generic translated text
 * instead of an empty one. There is no mutable state here, so the functions can be called in any
 * order.
 */
#include "controller/CncErrors.h"

#include <QCoreApplication>

#include <iterator>

namespace controller {

namespace {

// One row of either table. It holds only an int and pointers to string literals, so rows need no
// cleanup and a pointer to a row stays valid for the whole program.
struct TextEntry
{
    // The lookup key. It has to be unique within its table, since the lookup stops at the first
    // match and a second row with the same code would never supply a text.
    int code;
    // Source text in English, which doubles as the translation key. Changing the wording here
    // detaches it from existing translations, and Qt then shows the new English text. Short texts
    // need not be unique: codes 60 to 64 share one.
    const char *shortText;
    const char *longText; // null: no long text
};

// Rows are in ascending code order with gaps, so a code is not an array index: 58 directly follows
// 54 and 70 follows 64. The row order is also the order in which nextCncErrorCode walks the codes.
// QT_TRANSLATE_NOOP leaves the literal unchanged and only marks it for lupdate; its context must
// stay "CncError", the one passed when the text is translated below.
const TextEntry errorTable[] = {
    {0, QT_TRANSLATE_NOOP("CncError", "ok"), nullptr},
    {1, QT_TRANSLATE_NOOP("CncError", "Expected command letter"), QT_TRANSLATE_NOOP("CncError", "G-code words consist of a letter and a value. Letter was not found.")},
    {2, QT_TRANSLATE_NOOP("CncError", "Bad number format"), QT_TRANSLATE_NOOP("CncError", "Missing the expected G-code word value or numeric value format is not valid.")},
    {3, QT_TRANSLATE_NOOP("CncError", "Invalid statement"), QT_TRANSLATE_NOOP("CncError", "Grbl '$' system command was not recognized or supported.")},
    {4, QT_TRANSLATE_NOOP("CncError", "Value < 0"), QT_TRANSLATE_NOOP("CncError", "Negative value received for an expected positive value.")},
    {5, QT_TRANSLATE_NOOP("CncError", "Setting disabled"), QT_TRANSLATE_NOOP("CncError", "Setting is not available, possibly due to limited driver support.")},
    {6, QT_TRANSLATE_NOOP("CncError", "Value < 2 microseconds"), QT_TRANSLATE_NOOP("CncError", "Step pulse time must be greater or equal to 2 microseconds.")},
    {7, QT_TRANSLATE_NOOP("CncError", "EEPROM read fail. Using defaults"), QT_TRANSLATE_NOOP("CncError", "An EEPROM read failed. Auto-restoring affected EEPROM to default values.")},
    {8, QT_TRANSLATE_NOOP("CncError", "Not idle"), QT_TRANSLATE_NOOP("CncError", "Grbl '$' command cannot be used unless Grbl is IDLE. Ensures smooth operation during a job.")},
    {9, QT_TRANSLATE_NOOP("CncError", "G-code lock"), QT_TRANSLATE_NOOP("CncError", "G-code commands are locked out during alarm or jog state.")},
    {10, QT_TRANSLATE_NOOP("CncError", "Homing not enabled"), QT_TRANSLATE_NOOP("CncError", "Soft limits cannot be enabled without homing also enabled.")},
    {11, QT_TRANSLATE_NOOP("CncError", "Line overflow"), QT_TRANSLATE_NOOP("CncError", "Max characters per line exceeded. Received command line was not executed.")},
    {12, QT_TRANSLATE_NOOP("CncError", "Step rate > 30kHz"), QT_TRANSLATE_NOOP("CncError", "Grbl '$' setting value cause the step rate to exceed the maximum supported.")},
    {13, QT_TRANSLATE_NOOP("CncError", "Check Door"), QT_TRANSLATE_NOOP("CncError", "Safety door detected as opened and door state initiated.")},
    {14, QT_TRANSLATE_NOOP("CncError", "Line length exceeded"), QT_TRANSLATE_NOOP("CncError", "Build info or startup line exceeded EEPROM line length limit. Line not stored.")},
    {15, QT_TRANSLATE_NOOP("CncError", "Travel exceeded"), QT_TRANSLATE_NOOP("CncError", "Jog target exceeds machine travel. Jog command has been ignored.")},
    {16, QT_TRANSLATE_NOOP("CncError", "Invalid jog command"), QT_TRANSLATE_NOOP("CncError", "Jog command has no '=' or contains prohibited g-code.")},
    {17, QT_TRANSLATE_NOOP("CncError", "Setting forbidden"), QT_TRANSLATE_NOOP("CncError", "Laser mode requires PWM output.")},
    {18, QT_TRANSLATE_NOOP("CncError", "Reset asserted"), QT_TRANSLATE_NOOP("CncError", "Reset asserted.")},
    {19, QT_TRANSLATE_NOOP("CncError", "Non positive value"), QT_TRANSLATE_NOOP("CncError", "Non positive value.")},
    {20, QT_TRANSLATE_NOOP("CncError", "Unsupported command"), QT_TRANSLATE_NOOP("CncError", "Unsupported or invalid g-code command found in block.")},
    {21, QT_TRANSLATE_NOOP("CncError", "Modal group violation"), QT_TRANSLATE_NOOP("CncError", "More than one g-code command from same modal group found in block.")},
    {22, QT_TRANSLATE_NOOP("CncError", "Undefined feed rate"), QT_TRANSLATE_NOOP("CncError", "Feed rate has not yet been set or is undefined.")},
    {23, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:23"), QT_TRANSLATE_NOOP("CncError", "G-code command in block requires an integer value.")},
    {24, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:24"), QT_TRANSLATE_NOOP("CncError", "More than one g-code command that requires axis words found in block.")},
    {25, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:25"), QT_TRANSLATE_NOOP("CncError", "Repeated g-code word found in block.")},
    {26, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:26"), QT_TRANSLATE_NOOP("CncError", "No axis words found in block for g-code command or current modal state which requires them.")},
    {27, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:27"), QT_TRANSLATE_NOOP("CncError", "Line number value is invalid.")},
    {28, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:28"), QT_TRANSLATE_NOOP("CncError", "G-code command is missing a required value word.")},
    {29, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:29"), QT_TRANSLATE_NOOP("CncError", "G59.x work coordinate systems are not supported.")},
    {30, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:30"), QT_TRANSLATE_NOOP("CncError", "G53 only allowed with G0 and G1 motion modes.")},
    {31, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:31"), QT_TRANSLATE_NOOP("CncError", "Axis words found in block when no command or current modal state uses them.")},
    {32, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:32"), QT_TRANSLATE_NOOP("CncError", "G2 and G3 arcs require at least one in-plane axis word.")},
    {33, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:33"), QT_TRANSLATE_NOOP("CncError", "Motion command target is invalid.")},
    {34, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:34"), QT_TRANSLATE_NOOP("CncError", "Arc radius value is invalid.")},
    {35, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:35"), QT_TRANSLATE_NOOP("CncError", "G2 and G3 arcs require at least one in-plane offset word.")},
    {36, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:36"), QT_TRANSLATE_NOOP("CncError", "Unused value words found in block.")},
    {37, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:37"), QT_TRANSLATE_NOOP("CncError", "G43.1 dynamic tool length offset is not assigned to configured tool length axis.")},
    {38, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:38"), QT_TRANSLATE_NOOP("CncError", "Tool number greater than max supported value or undefined tool selected.")},
    {39, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:39"), QT_TRANSLATE_NOOP("CncError", "Value out of range.")},
    {40, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:40"), QT_TRANSLATE_NOOP("CncError", "G-code command not allowed when tool change is pending.")},
    {41, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:41"), QT_TRANSLATE_NOOP("CncError", "Spindle not running when motion commanded in CSS or spindle sync mode.")},
    {42, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:42"), QT_TRANSLATE_NOOP("CncError", "Plane must be ZX for threading.")},
    {43, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:43"), QT_TRANSLATE_NOOP("CncError", "Max. feed rate exceeded.")},
    {44, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:44"), QT_TRANSLATE_NOOP("CncError", "RPM out of range.")},
    {45, QT_TRANSLATE_NOOP("CncError", "Limit switch engaged"), QT_TRANSLATE_NOOP("CncError", "Only homing is allowed when a limit switch is engaged.")},
    {46, QT_TRANSLATE_NOOP("CncError", "Homing required"), QT_TRANSLATE_NOOP("CncError", "Home machine to continue.")},
    {47, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:47"), QT_TRANSLATE_NOOP("CncError", "ATC: current tool is not set. Set current tool with M61.")},
    {48, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:48"), QT_TRANSLATE_NOOP("CncError", "Value word conflict.")},
    {49, QT_TRANSLATE_NOOP("CncError", "Self test failed"), QT_TRANSLATE_NOOP("CncError", "Power on self test failed. A hard reset is required.")},
    {50, QT_TRANSLATE_NOOP("CncError", "E-stop"), QT_TRANSLATE_NOOP("CncError", "Emergency stop active.")},
    {51, QT_TRANSLATE_NOOP("CncError", "Motor fault"), QT_TRANSLATE_NOOP("CncError", "Motor fault.")},
    {52, QT_TRANSLATE_NOOP("CncError", "Value out of range."), QT_TRANSLATE_NOOP("CncError", "Setting value is out of range.")},
    {53, QT_TRANSLATE_NOOP("CncError", "Setting disabled"), QT_TRANSLATE_NOOP("CncError", "Setting is not available, possibly due to limited driver support.")},
    {54, QT_TRANSLATE_NOOP("CncError", "Invalid gcode ID:54"), QT_TRANSLATE_NOOP("CncError", "Retract position is less than drill depth.")},
    {58, QT_TRANSLATE_NOOP("CncError", "GRBL command forbidden"), QT_TRANSLATE_NOOP("CncError", "Backup stream command is forbidden. To setup main input stream go to Machine -> Properties -> Control channels.")},
    {60, QT_TRANSLATE_NOOP("CncError", "SD Card"), QT_TRANSLATE_NOOP("CncError", "SD Card mount failed.")},
    {61, QT_TRANSLATE_NOOP("CncError", "SD Card"), QT_TRANSLATE_NOOP("CncError", "SD Card file open/read failed.")},
    {62, QT_TRANSLATE_NOOP("CncError", "SD Card"), QT_TRANSLATE_NOOP("CncError", "SD Card directory listing failed.")},
    {63, QT_TRANSLATE_NOOP("CncError", "SD Card"), QT_TRANSLATE_NOOP("CncError", "SD Card directory not found.")},
    {64, QT_TRANSLATE_NOOP("CncError", "SD Card"), QT_TRANSLATE_NOOP("CncError", "SD Card file empty.")},
    {70, QT_TRANSLATE_NOOP("CncError", "Bluetooth"), QT_TRANSLATE_NOOP("CncError", "Bluetooth initalization failed.")},
};

// Alarms are numbered separately from errors, so code 1 means something different in each table.
// The context differs too: "CncAlarm" here must match the one used in the alarm functions. There
// is no row for 0, 12 or 13, and those codes get the unknown alarm texts.
const TextEntry alarmTable[] = {
    {1, QT_TRANSLATE_NOOP("CncAlarm", "Limit switch triggered"),
     QT_TRANSLATE_NOOP("CncAlarm", "Program stopped. Please re-home your maching.")},
    {2, QT_TRANSLATE_NOOP("CncAlarm", "Soft limits violated"),
     QT_TRANSLATE_NOOP("CncAlarm", "Program stopped. Please check maximum travel settings of your machine under the menu Machine->Properties->Maximum travel. Re-home your machine to clear alarm.")},
    {3, QT_TRANSLATE_NOOP("CncAlarm", "Reset while in motion"),
     QT_TRANSLATE_NOOP("CncAlarm", "Machine position is likely lost due to sudden halt. Re-homing is highly recommended.")},
    {4, QT_TRANSLATE_NOOP("CncAlarm", "Wrong probe state before starting probing cycle"),
     QT_TRANSLATE_NOOP("CncAlarm", "Probing cycle cannot be started. Re-home your machine to clear alarm.")},
    {5, QT_TRANSLATE_NOOP("CncAlarm", "Probe switch has not been reached"),
     QT_TRANSLATE_NOOP("CncAlarm", "Please check your probe contacts. Re-home your machine to clear alarm.")},
    {6, QT_TRANSLATE_NOOP("CncAlarm", "Reset was issues during homing cycle"),
     QT_TRANSLATE_NOOP("CncAlarm", "Please repeat homing cycle.")},
    {7, QT_TRANSLATE_NOOP("CncAlarm", "Safety door is opened during homing cycle"),
     QT_TRANSLATE_NOOP("CncAlarm", "Please close the door and repeat homing cycle.")},
    {8, QT_TRANSLATE_NOOP("CncAlarm", "Limit switch is triggered a second time during pulloff"),
     QT_TRANSLATE_NOOP("CncAlarm", "Your machine tried to pull back of a switch and hit it a second time during a homing cycle. Your Homing Pulloff value was not sufficient to enable the axis to move far enough away from the switch. Increase pulloff distance under the menu Machine->Properties->Homing.")},
    {9, QT_TRANSLATE_NOOP("CncAlarm", "Limit switch not reached during homing cycle"),
     QT_TRANSLATE_NOOP("CncAlarm", "Please check your maximum travel settings under the menu Machine->Properties->Maximum travel and repeat homing cycle. Search distance is defined as 1.5*max_travel on search and 5*pulloff on locate phases.")},
    {10, QT_TRANSLATE_NOOP("CncAlarm", "Emergency stop"),
     QT_TRANSLATE_NOOP("CncAlarm", "Emergency stop signal received.")},
    {11, QT_TRANSLATE_NOOP("CncAlarm", "Homing required"),
     QT_TRANSLATE_NOOP("CncAlarm", "Please run homing cycle to continue.")},
    {14, QT_TRANSLATE_NOOP("CncAlarm", "Spindle alarm"),
     QT_TRANSLATE_NOOP("CncAlarm", "Spindle at speed timeout. Press Reset to clear alarm.")},
    {15, QT_TRANSLATE_NOOP("CncAlarm", "Second limit switch not reached"),
     QT_TRANSLATE_NOOP("CncAlarm", "Second limit switch not reached during autosquaring procedure. Please decrease your machine skew to the value not greater than 5% of the max travel size and repeat homing.")},
    {16, QT_TRANSLATE_NOOP("CncAlarm", "Arc failed"),
     QT_TRANSLATE_NOOP("CncAlarm", "Arc ok signal not received!")},
    {17, QT_TRANSLATE_NOOP("CncAlarm", "Stop voltage reached"),
     QT_TRANSLATE_NOOP("CncAlarm", "Feedback voltage reached stop value. Please check feed rate control settings!")},
    {18, QT_TRANSLATE_NOOP("CncAlarm", "Encoder error"),
     QT_TRANSLATE_NOOP("CncAlarm", "Encoder error exceeds max value!")},
};

// End marker for walking the error codes, one above the highest code in errorTable, 70. It must
// stay larger than the last row's code: if a row with code 71 were added without raising it, a
// loop that stops at this value would end before reaching that row. The declaration in the header
// names the same number for callers.
constexpr int afterLastErrorCode = 71;

// Taking the array by reference lets N be deduced, so one function serves both tables whatever
// their length and a new row needs no size to be updated. The result points into the table itself,
// not at a copy, which nextCncErrorCode depends on to reach the neighbouring row.
template<size_t N>
const TextEntry *find(const TextEntry (&table)[N], int code)
{
    // A linear scan is needed because of the gaps in the codes; it does not depend on the rows
    // being sorted.
    for (const TextEntry &entry : table) {
        if (entry.code == code)
            return &entry;
    }
    // Null is the only sign of an unknown code, and negative codes end up here as well. Callers
    // have to test it before using the row.
    return nullptr;
}

// Looks up the translation at run time; without a matching one, Qt returns the source text itself.
// The context must be the one the table's literals were marked with, or the lookup misses.
QString translated(const char *context, const char *text)
{
    // A null text becomes a null QString. This is the path taken by the long text of code 0.
    return text ? QCoreApplication::translate(context, text) : QString();
}

} // namespace

// Gives the brief form, for example "G-code lock" for code 9 when no translation is installed.
QString cncErrorShortText(int code)
{
    if (const TextEntry *entry = find(errorTable, code))
        return translated("CncError", entry->shortText);
    // The code is not part of this text, so every unknown code reads the same; cncErrorText
    // includes the number.
    return QCoreApplication::translate("CncError", "Unknown error");
}

// Gives the explanatory form. An empty result means the code is known but has nothing to explain,
// as with code 0, while an unknown code always gives a sentence.
QString cncErrorText(int code)
{
    // The test is on the row, not on its text, which keeps a known code without long text apart
    // from an unknown one.
    if (const TextEntry *entry = find(errorTable, code))
        return translated("CncError", entry->longText);
    // The number is put in after translation, so one translated pattern with %1 covers all codes.
    // Code 55 has no row and gives "Unknown error code 55." in English.
    return QCoreApplication::translate("CncError", "Unknown error code %1.").arg(code);
}

// Same scheme as for errors, but searched in alarmTable: code 10 gives "Emergency stop" here and
// "Homing not enabled" from cncErrorShortText.
QString cncAlarmShortText(int code)
{
    if (const TextEntry *entry = find(alarmTable, code))
        return translated("CncAlarm", entry->shortText);
    return QCoreApplication::translate("CncAlarm", "Unknown alarm");
}

// Every alarm row has a long text, so for alarms the result is never empty for want of one.
QString cncAlarmText(int code)
{
    if (const TextEntry *entry = find(alarmTable, code))
        return translated("CncAlarm", entry->longText);
    // The placeholder must survive in each translation, or the code is lost from the message. Code
    // 12 gives "Unknown alarm code 12." in English.
    return QCoreApplication::translate("CncAlarm", "Unknown alarm code %1.").arg(code);
}

// Lets a caller list the codes without seeing the table. Starting from 0 it gives 1, 2 and so on;
// 54 leads to 58, 64 to 70, and 70 to 71.
int nextCncErrorCode(int code)
{
    const TextEntry *entry = find(errorTable, code);
    // This also makes the end marker stable: passing 71 back in returns 71 again. A code in a gap,
    // such as 56, goes straight to the end and not to the next higher code.
    if (!entry)
        return afterLastErrorCode;
    // Moves to the next row, which works because the pointer refers to an element of errorTable.
    // Two adjacent rows with the same code would make the walk return that code forever, since the
    // lookup finds the first of them each time.
    ++entry;
    // After the last row the pointer is one past the end, which may be compared but not read, so
    // the comparison has to come before the access to code.
    return entry == std::end(errorTable) ? afterLastErrorCode : entry->code;
}

} // namespace controller
