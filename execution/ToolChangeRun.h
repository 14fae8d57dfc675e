#pragma once

#include "controller/run/ProgramExecutor.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWeakPointer>

#include <optional>

class ADialog;
class ExecutorAborter;
class ScriptVars;

namespace controller {
class Controller;
}

// The frame of a run that moves in machine millimetres whatever the board
// was left in: a program line that changes the tool (an M6 word) through
// the macros bound to it, a library macro run from a panel or a key, the
// change a start from a line needs. The program must go on as it was, so:
// 0. (a run that may change the tool in the spindle, while the program does
//    not know which tool is there) the operator is asked whether the tool
//    the program guesses is there; No, the default, fails the run before
//    anything is sent;
// 1. "$G": the board's parser state as the lines before the run left it
//    (first the board's settings, when the configuration does not know the
//    report units of $13, in which the feed is given back; the run fails
//    before anything is sent when they cannot be read);
// 2. "G21" (with "G94" after inverse time feed): the run goes in mm;
// 3. the framed run (the change), in place of the line;
// 4. the units, distance mode, motion mode and feed of step 1 set again
//    (restoreLines);
// 5. the words of the line that are not the change itself ("S12000 M3" of
//    "T2 M6 S12000 M3"), which the board gets after the change, as it
//    would run them after M6 within one block.
// A parser state without units, distance or motion mode fails the run
// before anything moves.
//
// A framed run that fails or is stopped gives the board its modes back all
// the same (step 4, never step 5), and a tool change also stops the spindle
// ("M5") first: within a program whose executor has a graceful stop, the
// stop sends them once the machine is at rest (ExecutorAborter's framed
// lines; the main window stops a program at once when its change fails);
// elsewhere the frame sends them itself. The error of a failed change
// carries the detail changeErrorDetail.
//
// A tool change brackets the change in the script variables (beginChange,
// endChange): the tools its macros report with their T lines, and whether
// it sent anything that moves the machine or switches an output, decide the
// tool in the spindle when it ends.
//
// Made with SharedPtrDelayedDelete::create, with the program's executor as
// owner (none for a run of its own), as the framed run is.
class ToolChangeRun : public ProgramExecutor
{
    Q_OBJECT
public:
    enum class Kind {
        // Moves in machine millimetres (a probing macro of the library).
        Millimetres,
        // May change the tool in the spindle (a tool macro of the library
        // run from a panel): the tool must be known first.
        ToolMacro,
        // Changes to the requested tool (an M6): as a tool macro, and a
        // change that reports no tool put the requested one in.
        ToolChange,
    };

    // Set on the error of a failed tool change (true).
    static const QString changeErrorDetail;

    explicit ToolChangeRun(controller::command::TCommandContext owner = controller::command::TCommandContext());

    void setKind(Kind kind) { m_kind = kind; }
    Kind kind() const { return m_kind; }
    // The framed run; taken before the start.
    void setChange(const ProgramExecutor::SPtr &change) { m_pendingChange = change; }
    // The words sent after the change; empty for none.
    void setFollowingWords(const QString &words) { m_followingWords = words.trimmed(); }

    // The frame of a bound tool change: the run of the macros bound to the
    // tool-change line (upper-case, without comments) in place of it, the
    // line's other words after it; null without that run. The owner is the
    // executor the line belongs to (null for none).
    static ProgramExecutor::SPtr frameBoundChange(const ProgramExecutor::SPtr &change, const QString &line,
                                                  const ProgramExecutor::SPtr &owner);

    // The line without its N, T and M6 words, its words as written; empty
    // when nothing else is left. The text upper-case, without comments.
    static QString wordsAfterChange(const QString &line);
    // Whether a line of a change may have changed what is in the spindle:
    // it moves an axis or switches an output.
    static bool mayChangeSpindle(const QString &line);

    // The modal state of a "$G" answer ("[GC:G1 G54 G17 G20 G91 G94 ...
    // F508 S0]") that a change may alter.
    struct ModalState
    {
        QString motion;   // G0, G1, G2, G3, G38.2 ... G38.5, G80
        QString units;    // G20, G21
        QString distance; // G90, G91
        bool inverseTime = false;
        double feed = 0;  // as reported: in/min with report inches ($13), else mm/min
    };
    // Empty when the answer lacks the units, the distance or the motion mode.
    static std::optional<ModalState> parseModalState(const QString &answer);
    // The lines that put the state back after a change that ran in mm. The
    // feed is set in the units the board reported it in, the motion mode
    // with it; a mode that needs axis words (G2, G3, G38.x, or G1 without a
    // feed) becomes G80, so that a line relying on it is refused by the
    // board instead of cutting otherwise. One line when the units agree.
    static QStringList restoreLines(const ModalState &state, bool reportInches);

protected:
    controller::command::TCommand nextCommand() override;
    bool canSendNext() const override;
    void doStart(ExecutionContext *context) override;
    void doAbort(bool immediate) override;
    // A refusal of the frame's own lines (its "$G", its "G21", its modes
    // given back) is the change's failure: the board and its spindle stop
    // as they stop when a line of the change itself is refused.
    error::Error describeError(const error::Error &error) const override;

private:
    enum class Stage { Confirm, ReadState, Metric, Change, Restore, Done };

    bool changesTool() const { return m_kind != Kind::Millimetres; }
    ScriptVars *scriptVars() const;
    controller::command::TCommand makeCommand(const QString &text);
    controller::command::TCommand startChange();
    // Fails the run before the change, with the change's mark for a tool change.
    void fail(int code);
    void askForTool(ScriptVars *vars);
    void followChangeCommand(const controller::command::TCommand &command);
    void onChangeDone(ProgramExecutor *inner);
    // The graceful stop of the frame itself, else of the program it is part
    // of; null when there is none.
    ExecutorAborter *programAborter() const;
    // The lines that leave the board as the frame found it after a failure
    // or a stop: the spindle off for a tool change, then the modes.
    QStringList stopLines() const;
    void sendAfterFailure();
    void endBracket(bool completed);
    // Reads the board's settings for the report units ($13), which the
    // configuration does not know; the run fails when they stay unknown.
    void readReportUnits();

    Kind m_kind = Kind::ToolChange;
    Stage m_stage = Stage::Confirm;
    ProgramExecutor::SPtr m_pendingChange;
    QWeakPointer<ProgramExecutor> m_change;
    // The run holds itself while the change or the operator's answer is
    // awaited: nothing of its own is under way then.
    ProgramExecutor::SPtr m_hold;
    QPointer<ADialog> m_question;
    QPointer<controller::Controller> m_controller;
    QPointer<ScriptVars> m_vars;
    bool m_changeFailed = false;
    bool m_bracketOpen = false;
    bool m_restoreOwed = false;
    bool m_readingUnits = false;
    std::optional<bool> m_reportInches;
    std::optional<int> m_silentTool;
    QString m_followingWords;
    QString m_parserState;
    QStringList m_restore;
    QStringList m_tail;
};
