#pragma once

#include <QObject>
#include <QString>

namespace hotkey {

// The fixed vocabulary of the hot keys: the groups of the hot-keys dialog
// and the numbered operator actions. The numbers are stored (gamepad
// profiles keep action ids) and the enumerator names are the section and
// entry names of "hotkeys.ini", so neither may change.
class HotKeys : public QObject
{
    Q_OBJECT
public:
    enum Group { COMMON = 0, JOGGING = 1, SPINDLE = 2, GCODE = 3 };
    Q_ENUM(Group)

    enum Action {
        EMPTY = 0,
        HOTKEYS_ON_OFF = 1,
        CONSOLE = 2,
        LEFT_PANEL = 3,
        VISUALIZATION = 4,
        JOG_FEED_XY_NEXT = 5,
        JOG_FEED_XY_PREV = 6,
        JOG_FEED_Z_NEXT = 7,
        JOG_FEED_Z_PREV = 8,
        JOG_STEP_NEXT = 9,
        JOG_STEP_PREV = 10,
        JOG_STOP = 11,
        JOG_X_LEFT = 12,
        JOG_X_RIGHT = 13,
        JOG_Y_BACK = 14,
        JOG_Y_AHEAD = 15,
        JOG_Z_DOWN = 16,
        JOG_Z_UP = 17,
        JOG_A_BACK = 18,
        JOG_A_AHEAD = 19,
        JOG_MOD_FAST = 20,
        JOG_MOD_1MM = 21,
        JOG_XY_WORK_ZERO = 22,
        FEED_PLUS = 23,
        FEED_MINUS = 24,
        SPINDLE_ON_OFF = 25,
        SPINDLE_SLOW_DOWN = 26,
        SPINDLE_SPEED_UP = 27,
        GCODE_SEND = 28,
        GCODE_PAUSE = 29,
        GCODE_SEND_PAUSE = 30,
        GCODE_ABORT = 31,
        GCODE_SAFE_POSITION = 32,
        GCODE_ZERO_XY = 33,
        GCODE_ZERO_Z = 34,
        GCODE_PROBE_Z = 35,
        GCODE_INSERT_LINE = 36,
        GCODE_DELETE_LINE = 37,
        W_HOME = 38,
        M_HOME = 39
    };
    Q_ENUM(Action)

    // The enumerator names ("COMMON", "JOG_X_LEFT"); empty for a value
    // outside the enumeration.
    static QString groupKey(int group);
    static QString actionKey(int action);
};

} // namespace hotkey

