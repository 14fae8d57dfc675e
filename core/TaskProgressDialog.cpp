#include "core/TaskProgressDialog.h"

#include "core/AsyncTask.h"
#include "core/UserInterface.h"
#include "core/Postable.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

namespace {
// How often the waiting side looks at the job while no dialog is shown, and
// how often the shown dialog is refreshed.
constexpr int kPollMs = 10;
constexpr int kRefreshMs = 100;

// Runs the event loop, without user input, until the condition holds. Input
// that arrives meanwhile is delivered once the job has ended.
template<typename Condition>
void spinUntil(Condition condition)
{
    if (condition())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kPollMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&]() {
        if (condition())
            loop.quit();
    });
    timer.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

TaskProgressDialog::TaskProgressDialog(QObject *owner)
    : QObject(owner)
{
    if (AUserInterface *ui = AUserInterface::instance())
        m_dialog = ui->createProgressDialog(owner);
    if (m_dialog) {
        connect(m_dialog, &AProgressDialog::canceled, this, [this]() {
            if (m_task)
                m_task->cancel();
        });
    }
}

TaskProgressDialog::~TaskProgressDialog()
{
    delete m_dialog;
}

void TaskProgressDialog::exec(QObject *taskObject, const QString &text)
{
    auto *task = qobject_cast<AsyncTask *>(taskObject);
    m_task = task;
    if (!task)
        return;

    if (waitForDecision(task) && m_dialog && !task->isFinished())
        runDialog(task, text);
    // Decided for a dialog that the toolkit does not offer, or aborted: the
    // job still runs until its work returns.
    if (!m_dialog || !task->isCancelled())
        waitUntilFinished(task);
    task->wait();

    const std::exception_ptr error = task->error();
    if (task->isCancelled()) {
        if (error)
            qWarning() << "A cancelled background job ended with an error";
        throw CancelException();
    }
    if (error)
        std::rethrow_exception(error);
}

void TaskProgressDialog::setText(const QString &text)
{
    postToObject(this, [this, text]() {
        if (m_dialog)
            m_dialog->setLabelText(text);
    });
}

bool TaskProgressDialog::waitForDecision(AsyncTask *task)
{
    bool forDialog = false;
    spinUntil([&]() {
        if (task->isFinished())
            return true;
        if (task->estimatedTime() >= m_showDialogAfterMs) {
            forDialog = true;
            return true;
        }
        return false;
    });
    return forDialog;
}

void TaskProgressDialog::passMaximum(AsyncTask *task)
{
    const int maximum = task->maximum();
    if (maximum != m_lastMaximum) {
        m_lastMaximum = maximum;
        m_dialog->setMaximum(maximum);
    }
}

void TaskProgressDialog::runDialog(AsyncTask *task, const QString &text)
{
    passMaximum(task);
    QTimer refresh;
    refresh.setInterval(kRefreshMs);
    connect(&refresh, &QTimer::timeout, this, [this, task]() {
        passMaximum(task);
        m_dialog->setValue(task->progress());
        if (task->isFinished())
            m_dialog->accept();
    });
    refresh.start();
    // The end of the job closes the dialog as soon as the waiting side
    // would see it without one, not at the next refresh.
    QTimer end;
    end.setInterval(kPollMs);
    connect(&end, &QTimer::timeout, this, [this, task]() {
        if (task->isFinished())
            m_dialog->accept();
    });
    end.start();
    m_shown = true;
    if (!text.isEmpty())
        m_dialog->setLabelText(text);
    m_dialog->setValue(task->progress());
    m_dialog->exec();
}

void TaskProgressDialog::waitUntilFinished(AsyncTask *task)
{
    spinUntil([task]() { return task->isFinished(); });
}
