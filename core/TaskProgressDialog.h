#pragma once

#include "core/AsyncTask.h"

#include <QObject>
#include <QPointer>
#include <QString>

class AProgressDialog;

// The waiting side of a background job. exec() keeps the program alive while
// the job runs and opens a modal progress dialog with "Abort" only when the
// job is expected to take a second (showDialogAfter) or more. User input waits until the job
// has ended, so nothing the worker reads can be closed or unloaded under it.
class TaskProgressDialog : public QObject
{
    Q_OBJECT
public:
    // The owner is the parent; the dialog shows over the owner's window.
    explicit TaskProgressDialog(QObject *owner);
    ~TaskProgressDialog() override;

    // Waits for the job, then for its thread. Throws CancelException when the
    // job was cancelled, and rethrows an exception that escaped its work.
    // The task must outlive the call.
    void exec(QObject *task, const QString &text);

    // Sets the label; callable from the worker thread.
    void setText(const QString &text);

    AsyncTask *task() const { return m_task; }
    // Whether the dialog was shown during exec().
    bool wasShown() const { return m_shown; }

    // The estimate from which the dialog is shown.
    static constexpr qint64 kShowDialogAfterMs = 1000;
    void setShowDialogAfter(qint64 ms) { m_showDialogAfterMs = ms; }
    qint64 showDialogAfter() const { return m_showDialogAfterMs; }

private:
    bool waitForDecision(AsyncTask *task);
    void runDialog(AsyncTask *task, const QString &text);
    void waitUntilFinished(AsyncTask *task);
    void passMaximum(AsyncTask *task);

    QPointer<AsyncTask> m_task;
    AProgressDialog *m_dialog = nullptr;
    int m_lastMaximum = 0;
    bool m_shown = false;
    qint64 m_showDialogAfterMs = kShowDialogAfterMs;
};
