#pragma once

#include "controller/CoordinateSystem.h"
#include "core/CompositeExecutable.h"
#include "core/Vector.h"
#include "tasks/ProgramState.h"
#include "tasks/ResumePlan.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>
#include <QStringList>

#include <optional>

class MainSettings;
class ProgramData;

namespace controller {
class CncGrblParams;
class Controller;
class CoordinateSystem;
namespace config {
class Config;
}
} // namespace controller

// The step of a resumed task's pre-execution chain that puts back what the
// interrupted run had and the controller may have lost, from the record the
// resume attached to the run (RestoreProgramState::stateOf). Before anything
// is sent it checks what the record holds against the program and the board
// (the step fails with a message naming the field, nothing sent): a start
// above the first line needs the program's toolpath, built and reaching the
// line (for the commands that lead to it); the remembered line lies within
// the program; the tool is one a board takes; the offsets the resume would
// write pass ResumePlan (the record's system is one of G54 to G59.2, its
// offsets are known, nothing beyond the machine's travel). Then:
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
//   guess when it knows none; the start-line commands select the program's
//   own next tool); the record's coordinate system code, so that the run
//   goes on in the system it was in;
//   then what ResumePlan writes: the stored offsets the board lost, the
//   tool length offset and the G92 shift the program had set, in
//   millimetres after the board's "$G" answer, its own units and modes
//   given back after them.
// Without a record (not a resume) it does nothing.
class RestoreExecutable : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    explicit RestoreExecutable(ProgramTask *task);

    // Homing (or unlocking), the tool and the system.
    static QStringList prepareCommands(const ProgramState &state, const controller::config::Config *config);
    // The record's system; CURRENT for a record that names none the
    // controller knows (never the controller's current one in its place).
    static controller::CoordinateSystem::Type systemOf(const ProgramState &state);
    // G54 to G59.2: a system whose offset the board stores (P1 to P8).
    static bool isResumableSystem(controller::CoordinateSystem::Type type);
    // Why the record cannot be resumed on this program (its line beyond the
    // program's end, a tool no board takes); empty when it can.
    static QString recordProblem(const ProgramState &state, const ProgramData *data);
    // What the resume writes into the board's offsets, from its "$#" answer
    // as the controller holds it now.
    static ResumePlan planFor(const ProgramState &state, controller::Controller *controller,
                              const MainSettings *settings);
    // Switches the tool mode to the record's; false, changing nothing, when
    // the record's mode is not a known one or the configuration is missing.
    static bool restoreToolMode(const ProgramState &state, controller::config::Config *config);

protected:
    void doStart(ExecutionContext *context) override;

private:
    void restoreStep(const Completion &complete, Executable *step, CompositeExecutable *holder);
    void offsetsStep(const Completion &complete, Executable *step, CompositeExecutable *holder);
    // Fails the step with the text, told to the operator.
    void refuse(const Completion &complete, Executable *step, const QString &text);

    std::optional<ProgramState> m_record;
};
