#pragma once

#include "core/CompositeExecutable.h"
#include "tasks/ProgramState.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>
#include <QStringList>

class MainSettings;

namespace controller {
class CoordinateSystem;
namespace config {
class Config;
}
} // namespace controller

// The step of a resumed task's pre-execution chain that puts back what the
// interrupted run had and the controller may have lost, from the record the
// resume attached to the run (RestoreProgramState::stateOf):
//   the tool mode ($32), unless the record's mode is not a known one: then
//     the board keeps its mode (a milling mode forced on a laser machine
//     would keep the beam on during rapids);
//   the task's work time goes on from the remembered time;
//   the program starts at the remembered line (0 when none);
//   then, as commands: "T<tool>", "$H", the record's coordinate system code
//   when it has one, and "G10 L2 P<n> X..Y..Z.." (with "A.." when axis A is
//   shown) with the remembered work offsets.
// Without a record (not a resume) it does nothing. The step never fails; the
// commands fail as any command list does.
class RestoreExecutable : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    explicit RestoreExecutable(ProgramTask *task);

    // The commands that resume from the record: P is the record's system,
    // else the controller's current one (0 without a controller).
    static QStringList restoreCommands(const ProgramState &state, const controller::CoordinateSystem *system,
                                       const MainSettings *settings);
    // Switches the tool mode to the record's; false, changing nothing, when
    // the record's mode is not a known one or the configuration is missing.
    static bool restoreToolMode(const ProgramState &state, controller::config::Config *config);

protected:
    void doStart(ExecutionContext *context) override;

private:
    void restoreStep(const Completion &complete, Executable *step, CompositeExecutable *holder);
};
