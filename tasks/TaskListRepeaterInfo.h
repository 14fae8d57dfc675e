#pragma once

#include "controller/CoordinateSystem.h"

#include <QObject>
#include <QPointF>
#include <QStringList>

class ATaskListHolder;
class CompositeExecutable;
class MainSettings;
class ProgramTaskList;
class RepeatTaskListAttributes;

// The operator's two wishes for a task list that ends: run it again
// ("Repeat" of the program control strip) and run it in check mode; and the
// main settings the repeater's command programs are built with. One object,
// a child of the task list holder; both flags are off when it is made.
//
// It gives every list of the holder (the current one when it is made, and
// each new one) a TaskListRepeater: a step in front of the list's work and
// one behind it turn one run of the work into several passes. The step in
// front resets the counter at the start of a run (not for a resumed run),
// moves the work origin of the system the run began in to the first cell in
// By grid mode (cellOffsetCommands) and counts every pass; the step behind goes
// to the safe position between cells, decides whether another pass follows
// (passes left, or Repeat; in check mode only the cells of a grid), asks
// "Pause after iteration" when asked to, moves the origin to the next cell
// and queues the work's steps again. After the last cell of a grid, Repeat
// starts the order again at its first cell; a grid without cells stops the
// run before its first pass.
class TaskListRepeaterInfo : public QObject
{
    Q_OBJECT
public:
    explicit TaskListRepeaterInfo(ATaskListHolder *holder, MainSettings *settings = nullptr);

    bool repeat() const { return m_repeat; }
    void setRepeat(bool on) { m_repeat = on; }
    bool testMode() const { return m_testMode; }
    void setTestMode(bool on) { m_testMode = on; }
    MainSettings *settings() const { return m_settings; }

    // Gives the list a repeater unless it has one.
    void attach(RepeatTaskListAttributes *list);

private:
    MainSettings *m_settings;
    bool m_repeat = false;
    bool m_testMode = false;
};

// The holder's info, made on the first call; null without a holder.
TaskListRepeaterInfo *createTaskListRepeaterInfo(ATaskListHolder *holder, MainSettings *settings);
// The holder's info, or null when none was made.
TaskListRepeaterInfo *findTaskListRepeaterInfo(const ATaskListHolder *holder);

// The commands that move the work origin of the system (G54 to G59) to the
// cell, in millimetres: a dwell for what runs, the G10 line naming the
// system, the system's word (a program end before selected G54), a dwell of
// one second. A grid run sends them between "G21" and the board's own units
// and modes read just before (modal_frame).
QStringList cellOffsetCommands(const QPointF &cell, controller::CoordinateSystem::Type system);
