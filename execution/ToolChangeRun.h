#pragma once

#include "controller/run/ProgramExecutor.h"

#include <QString>
#include <QStringList>
#include <QWeakPointer>

#include <optional>

// The run of a program line that changes the tool (an M6 word) through the
// macros bound to it. The macros move in millimetres, and the program must
// go on as it was, so the change is framed:
// 1. "$G": the board's parser state as the lines before the change left it;
// 2. "G21" (with "G94" after inverse time feed): the change runs in mm;
// 3. the bound macros (the change), in place of the line;
// 4. the units, distance mode, motion mode and feed of step 1 set again
//    (restoreLines);
// 5. the words of the line that are not the change itself ("S12000 M3" of
//    "T2 M6 S12000 M3"), which the board gets after the change, as it
//    would run them after M6 within one block.
// A parser state without units, distance or motion mode fails the run
// before anything moves. A change that fails, or that stops the program,
// sends nothing after it. Made with SharedPtrDelayedDelete::create, with the
// program's executor as owner, as the macros' run is.
class ToolChangeRun : public ProgramExecutor
{
    Q_OBJECT
public:
    explicit ToolChangeRun(controller::command::TCommandContext owner = controller::command::TCommandContext());

    // The run of the bound macros; taken before the start.
    void setChange(const ProgramExecutor::SPtr &change) { m_pendingChange = change; }
    // The words sent after the change; empty for none.
    void setFollowingWords(const QString &words) { m_followingWords = words.trimmed(); }

    // The line without its N, T and M6 words, its words as written; empty
    // when nothing else is left. The text upper-case, without comments.
    static QString wordsAfterChange(const QString &line);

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
    void doAbort(bool immediate) override;

private:
    enum class Stage { ReadState, Metric, Change, Restore, Done };

    controller::command::TCommand makeCommand(const QString &text);
    controller::command::TCommand startChange();
    bool reportsInches() const;

    Stage m_stage = Stage::ReadState;
    ProgramExecutor::SPtr m_pendingChange;
    QWeakPointer<ProgramExecutor> m_change;
    ProgramExecutor::SPtr m_holdDuringChange;
    bool m_changeFailed = false;
    QString m_followingWords;
    QString m_parserState;
    QStringList m_tail;
};
