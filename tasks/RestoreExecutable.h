#pragma once

#include "controller/CoordinateSystem.h"
#include "core/CompositeExecutable.h"
#include "core/Vector.h"
#include "tasks/ProgramState.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>
#include <QStringList>

#include <optional>

class MainSettings;

namespace controller {
class CncGrblParams;
class CoordinateSystem;
namespace config {
class Config;
}
} // namespace controller

// The step of a resumed task's pre-execution chain that puts back what the
// interrupted run had and the controller may have lost, from the record the
// resume attached to the run (RestoreProgramState::stateOf):
//   a start above the first line needs the program's toolpath, built and
//     reaching the line (for the commands that lead to it): without it the
//     resume fails with a message before anything is sent;
//   the tool mode ($32), unless the record's mode is not a known one: then
//     the board keeps its mode (a milling mode forced on a laser machine
//     would keep the beam on during rapids);
//   the task's work time goes on from the remembered time;
//   the program starts at the remembered line (0 when none);
//   then, as commands, each sent only once the one before was answered, so
//   that the first error ends the resume: "$H" (or "$X" when the
//   configuration has homing off), which also takes a board out of Alarm
//   after a power loss; "T<tool>" (the board's selection only: the tool in
//   the spindle stays what the program knows, the record's tool only its
//   guess when it knows none); the record's coordinate system code, so that
//   the run goes on in the system it was in;
//   then the offsets (offsetCommands), only into that system.
// A record whose system is none of G54 to G59 is not resumed: the step
// fails with a message before anything is sent.
// Without a record (not a resume) it does nothing.
class RestoreExecutable : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    explicit RestoreExecutable(ProgramTask *task);

    // Homing (or unlocking), the tool and the system.
    static QStringList prepareCommands(const ProgramState &state, const controller::config::Config *config);
    // The offsets that bring the work coordinates back, once the system is
    // selected. A record with its shifts apart (shiftsKnown) gives:
    //   "G10 L2 P<n>" with the axes whose system offset (wco less the G92
    //     shift and the tool length offset) differs from the board's "$#"
    //     value for that system (none when all agree: the operator's zero
    //     stays as it is);
    //   "G43.1 Z<tlo>" (or "G49") when the tool length offset differs;
    //   "G92 X..Y..Z.." setting the G92 shift again when it differs, from the
    //     machine position (needsMachinePosition; "G92.1" when it was none).
    // A record without them gives "G10 L2 P<n> X..Y..Z.." with wco as it is.
    // P is the record's system, never the controller's current one; without
    // one of G54 to G59 there is no G10 line (P0 would write whatever system
    // the board has active). A goes with the others when axis A is shown.
    // The run sends them after the board's "$G" answer, in the units the
    // board reports in, its own units and modes given back after them.
    static QStringList offsetCommands(const ProgramState &state, const controller::CoordinateSystem *system,
                                      const controller::CncGrblParams *params, const MainSettings *settings,
                                      const Vector6D *machinePosition = nullptr);
    // The record's system; CURRENT for a record that names none the
    // controller knows (never the controller's current one in its place).
    static controller::CoordinateSystem::Type systemOf(const ProgramState &state,
                                                       const controller::CoordinateSystem *system);
    // G54 to G59: a system whose offset the board stores (P1 to P6).
    static bool isResumableSystem(controller::CoordinateSystem::Type type);
    // The G92 shift has to be set again, which takes the machine position.
    static bool needsMachinePosition(const ProgramState &state, const controller::CncGrblParams *params,
                                     const MainSettings *settings);
    // Switches the tool mode to the record's; false, changing nothing, when
    // the record's mode is not a known one or the configuration is missing.
    static bool restoreToolMode(const ProgramState &state, controller::config::Config *config);

protected:
    void doStart(ExecutionContext *context) override;

private:
    void restoreStep(const Completion &complete, Executable *step, CompositeExecutable *holder);
    void offsetsStep(const Completion &complete, Executable *step, CompositeExecutable *holder);

    std::optional<ProgramState> m_record;
};
