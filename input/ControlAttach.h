#pragma once

#include <QObject>

#include <functional>

class IControlFunctions;
class MainSettings;

namespace hotkey {

class Actions;

// Wires the hot-key actions to the machine, once per main window: the jog
// keys to the jog controller (through each action's key source, so a held
// key jogs until its release), the command keys to the command facade, the
// executor and the overrides (on each fired: once per press, so a held
// Backspace pauses once and a held "p" probes once; the stepping overrides
// on every repeat too, so a held "e" raises the feed once per key repeat),
// and the executor's runs to the EXECUTION blocker. The view toggles, sending and line editing (1 to 4,
// 28, 36, 37) are the main window's and its view's; 20 and 21 are the
// modifier holders'.
//
// "Send G code or pause" (30) pauses or resumes a run at once, but starts
// one only through the start request it is given (the program panel's
// Start with its availability, then the executor's requestStart with its
// question and the machine at rest): the key works with
// keyboard control off, and a stray press must not start the machine. Its
// gamepad binding acts the same.
//
// Zeroing (33 "X", 34 "Z") asks "Do you really want to zero work coordinate
// XY?" (or Z) first while "confirmZeroWork" is on, as every question in
// front of motion is asked: the question is the caller's (the main window
// gives DialogConfirmZeroWork's); only its true zeroes, and without one
// nothing is zeroed while the setting is on.
class ControlAttach : public QObject
{
    Q_OBJECT
public:
    explicit ControlAttach(Actions *actions);

    // The connections last as long as the registry (the jog keys: as long
    // as the jog controller and the action).
    void attach(IControlFunctions *controls, MainSettings *settings,
                std::function<void()> requestStart = std::function<void()>(),
                std::function<bool(const QString &axes)> askToZero = std::function<bool(const QString &)>());

private:
    Actions *m_actions;
};

} // namespace hotkey
