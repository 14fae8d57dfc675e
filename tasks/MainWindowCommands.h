#pragma once

// Which of the main window's commands the operator may use, decided beside
// the window from what runs and what the controller does; the window only
// shows it. What the window reads to decide is State.
struct MainWindowCommands
{
    struct State
    {
        // The main executor runs something (a program, a task list, a
        // restore), and whether it is a program.
        bool running = false;
        bool programRunning = false;
        bool connected = false;
        // The status: valid once the board's state is known; idle and run
        // as the board reports them.
        bool statusValid = false;
        bool idle = false;
        bool run = false;
        // The board is an extension board: it has no tool change and no
        // axis calibration.
        bool extensionBoard = false;
        // The identified board's record in the configuration database.
        bool identified = false;
        // The machine may be sent commands now (IControlFunctions::canSendCommands).
        bool canSendCommands = false;
        bool loadedProgram = false;
        bool recentFiles = false;
        // An interrupted run waits to be resumed.
        bool unfinishedRun = false;
        bool heightMapInUse = false;
    };

    bool recentFiles = false;
    bool newFile = false;
    bool openFile = false;
    bool saveFile = false;
    // Opening the controller's properties reads and writes its configuration:
    // not while a program runs, nor while the board runs anything, nor before
    // its state is known. The status window and the tool change settings
    // alike.
    bool properties = false;
    bool status = false;
    bool toolChangeShown = false;
    bool toolChange = false;
    bool axisCalibrationShown = false;
    // Moves the axes: only on an idle board with no program running.
    bool axisCalibration = false;
    bool moveTo = false;
    bool moveAround = false;
    bool restore = false;
    bool backup = false;
    bool saveTransformedShown = false;

    static MainWindowCommands decide(const State &state);
};
