/*
 * Turns one snapshot of the state into the full set of command flags; it keeps nothing between
 * calls, so equal snapshots give equal answers.
 */
#include "tasks/MainWindowCommands.h"

MainWindowCommands MainWindowCommands::decide(const State &s)
{
    MainWindowCommands c;
    c.recentFiles = !s.running && s.recentFiles;
    c.newFile = !s.running;
    c.openFile = !s.running;
    c.saveFile = s.loadedProgram;
    c.properties = !s.programRunning && s.connected && !s.run && s.statusValid;
    c.status = c.properties;
    c.toolChangeShown = !s.extensionBoard;
    c.toolChange = c.properties;
    c.axisCalibrationShown = !s.extensionBoard;
    // Needs idle itself: a valid status that is neither idle nor run still allows properties.
    c.axisCalibration = !s.programRunning && s.connected && s.idle;
    c.moveTo = s.canSendCommands;
    c.moveAround = !s.running && s.connected;
    c.restore = !s.running && s.connected && s.unfinishedRun;
    c.backup = s.identified;
    c.saveTransformedShown = s.heightMapInUse;
    return c;
}
