#pragma once

#include <QObject>
#include <QPointer>

class ProgramExecutor;
class ProgramWithData;

// Which segments of a program the controller has finished during a run: the
// last segment of the lines before the one the controller reports running,
// and at the start of a run the last segment of the lines before the run's
// first line.
class LastExecutedLine : public QObject
{
    Q_OBJECT
public:
    explicit LastExecutedLine(ProgramWithData *program);
    ~LastExecutedLine() override;

    // -1 while no segment is finished.
    int lastSegment() const { return m_lastSegment; }

private:
    void onExecutorChanged();
    void onStarted();
    int lineEndSegment(int line) const;

    QPointer<ProgramWithData> m_program;
    QPointer<ProgramExecutor> m_executor;
    // The receiver of the current run's index signal: gone with the run's
    // executor or with this object.
    QPointer<QObject> m_runContext;
    int m_lastSegment = -1;
};
