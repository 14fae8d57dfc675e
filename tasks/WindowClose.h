#pragma once

#include <functional>

class ActiveProgramHolder;
class IMainExecutor;
class ProgramWithData;

namespace controller {
class ISendQueue;
namespace connection {
class Connection;
}
} // namespace controller

// What closing the main window asks and does, in its order, decided beside
// the window, which asks the questions: first, for every loaded program,
// whether its unsaved changes may go; then, while a program runs, whether
// to terminate it. Either answer may keep the window open. Once nothing
// does, the task list's save is offered (its answer never keeps the window
// open), the link is closed and everything the send queue holds dropped.
class WindowClose
{
public:
    struct Questions
    {
        // The program's unsaved changes were saved or let go; false keeps
        // the window open.
        std::function<bool(ProgramWithData *program)> programChanges;
        // The running program may be terminated.
        std::function<bool()> terminateRun;
        std::function<void()> taskListSave;
    };

    // True when the window may close: the link is closed and the queue
    // emptied then. Any of the objects may be null.
    static bool close(const ActiveProgramHolder *programs, const IMainExecutor *executor,
                      controller::connection::Connection *link, controller::ISendQueue *queue, const Questions &ask);
};
