#pragma once

#include <QObject>

class MainSettings;
class ATaskListHolder;

// The operator's two wishes for a task list that ends: run it again
// ("Repeat" of the program control strip) and run it in check mode. The
// repeater of each list reads them after every pass. One object, a child of
// the task list holder; both flags are off when it is made.
// Placeholder until the task lists are built: the flags are kept; the
// repeater that reads them comes with the lists.
class TaskListRepeaterInfo : public QObject
{
    Q_OBJECT
public:
    explicit TaskListRepeaterInfo(ATaskListHolder *holder);

    bool repeat() const { return m_repeat; }
    void setRepeat(bool on) { m_repeat = on; }
    bool testMode() const { return m_testMode; }
    void setTestMode(bool on) { m_testMode = on; }

private:
    bool m_repeat = false;
    bool m_testMode = false;
};

// The holder's info, made on the first call; null without a holder.
TaskListRepeaterInfo *createTaskListRepeaterInfo(ATaskListHolder *holder, MainSettings *settings);
// The holder's info, or null when none was made.
TaskListRepeaterInfo *findTaskListRepeaterInfo(const ATaskListHolder *holder);
