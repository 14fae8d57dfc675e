#pragma once

#include "visualizer/ProgramDrawer.h"

#include <QPointer>

#include <memory>

class GcodeDrawer;
struct ToolpathStyle;
class ILinePointChecker;
class LastExecutedLine;
class SelectionDrawer;

namespace controller::command {
class Command;
}

// The toolpath of a program and how it follows a run. A run starts with the
// segments before its first line drawn; then, as status reports arrive, the
// segments of the lines the controller has finished and those up to the
// machine's work position turn to the drawn colour (the segment under the
// tool stays undrawn). In the controller's check mode the machine does not
// move: the segments turn as the controller answers the commands instead.
// A completed run leaves every segment drawn; an aborted one keeps what it
// drew. The program table's current line is highlighted, with a marker at
// its end.
//
// The segment flags live in the program's geometry; colour changes are
// patched in place by the GcodeDrawer, the drawn state growing from
// drawnUpTo(), the first segment not yet marked. A start or rewind resets
// the drawn state without walking the segments, and repaints only those
// whose colour changed.
//
// A second drawer under the same program (beside the program's own drawer,
// which owns it): it goes when its GcodeDrawer goes, which happens when the
// geometry's flags are cleared (the view was switched off).
class ProgramToolpathDrawer : public ProgramDrawer
{
    Q_OBJECT
public:
    explicit ProgramToolpathDrawer(ProgramWithData *program);
    ~ProgramToolpathDrawer() override;

    void setExecutable(ProgramExecutor *executor) override;

    void highlightUpToLine(int line);
    void moveHighlight(int line, int previousLine);
    // Every segment drawn (or none), none highlighted; a full rebuild.
    void setAllDrawn(bool drawn);

    GcodeDrawer *gcodeDrawer() const;
    SelectionDrawer *selectionDrawer() const { return m_selection; }
    LastExecutedLine *lastExecutedLine() const { return m_lastExecuted.get(); }
    ILinePointChecker *checker() const { return m_checker.get(); }
    int drawnUpTo() const { return m_drawnUpTo; }

    // Re-reads the toolpath settings and colours; a full rebuild.
    void applySettings();

    // What the settings (and the active laser node) make of a toolpath
    // style, for a lathe program or another one; fields the settings do not
    // set keep their values.
    static void applySettingsTo(ToolpathStyle &style, bool latheProgram);
    // What the controller's tool mode makes of the style; returns the draw
    // mode (GcodeDrawer::DrawMode).
    static int applyToolModeTo(ToolpathStyle &style);

protected:
    void onInitDone() override;
    void onExecutionStarted(ProgramExecutor *executor) override;
    void onExecutionDone(ProgramExecutor *executor) override;

private:
    void applyToolMode();
    void resetDrawn();
    void onWorkPositionChanged();
    void markDrawnUpToLastExecuted();
    void followPosition();
    void onResponseInCheckMode();
    void markAllDrawn();
    // Marks first .. end - 1 drawn and records them for the patch.
    void markDrawn(int first, int end);
    int segmentCount() const;
    void moveMarkerToEndOf(int segment);

    QPointer<GcodeDrawer> m_gcodeDrawer;
    SelectionDrawer *m_selection;
    std::unique_ptr<LastExecutedLine> m_lastExecuted;
    std::unique_ptr<ILinePointChecker> m_checker;
    int m_drawnUpTo = 0;
};
