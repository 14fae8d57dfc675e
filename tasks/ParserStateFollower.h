#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class IControlFunctions;
class IMainExecutor;
class ProgramEndFollower;

namespace controller {
class Controller;
}

// The board's parser state ("$G") as far as the program knows it: marked
// stale whenever it may have changed (a reset, a run started or aborted,
// the pendant handing back control, a program end that emptied the queue,
// the check mode left), which stale tells, and asked for again on the next
// refresh(); each answer is told by answered. A run's lines change the
// modes as they go: what a "$G" before it answered is no longer what the
// board is in.
class ParserStateFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the controller from now on; the others may be null (no homing
    // check without the machine's functions, no run state without the main
    // executor, no program ends without their follower).
    ParserStateFollower(controller::Controller *controller, IMainExecutor *mainExecutor, IControlFunctions *functions,
                        ProgramEndFollower *programEnds, QObject *parent = nullptr);

    // Asks for the parser state when it is stale, the board is identified
    // and connected and the machine does not home. While nothing runs the
    // query gets two seconds for its answer; after its end (answered or not)
    // the state is stale again, so that the next refresh asks anew.
    void refresh();
    void setDirty(bool dirty) { m_dirty = dirty; }
    bool isDirty() const { return m_dirty; }
    // How long the query waits for its answer while nothing runs (2000 ms
    // unless set).
    static constexpr int defaultAnswerTimeout = 2000;
    void setAnswerTimeout(int ms) { m_answerTimeout = ms; }
    int answerTimeout() const { return m_answerTimeout; }

    // Toggles the check mode ("$C"); leaving it selects the remembered
    // coordinate system again once the board answered, and the state is
    // stale then.
    void toggleCheckMode(bool leaving);

signals:
    // The first line of each "$G" answer that refresh() asked for.
    void answered(const QString &state);
    // The last answer may no longer be the board's state.
    void stale();

private:
    void markStale();

    QPointer<controller::Controller> m_controller;
    IMainExecutor *m_mainExecutor;
    IControlFunctions *m_functions;
    bool m_dirty = false;
    int m_answerTimeout = defaultAnswerTimeout;
};
