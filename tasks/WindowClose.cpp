/*
 * Walks through the closing of the main window so that both questions that can refuse come before
 * the link and the queue are touched.
 */
#include "tasks/WindowClose.h"

#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"

bool WindowClose::close(const ActiveProgramHolder *programs, const IMainExecutor *executor,
                        controller::connection::Connection *link, controller::ISendQueue *queue,
                        const Questions &ask)
{
    if (programs && ask.programChanges) {
        for (ProgramWithData *program : programs->loadedPrograms()) {
            if (!ask.programChanges(program))
                return false;
        }
    }
    // A running program with no terminateRun callback counts as a refusal, while a missing
    // programChanges merely skips its question.
    if (executor && executor->isProgramRunning() && !(ask.terminateRun && ask.terminateRun()))
        return false;
    if (ask.taskListSave)
        ask.taskListSave();
    if (link)
        link->close();
    if (queue)
        queue->removeCommands(true, nullptr);
    return true;
}
