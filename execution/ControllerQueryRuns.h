#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class ProgramExecutor;
class ReadConfigExecutor;

namespace controller {
class Controller;
namespace config {
class Config;
}
} // namespace controller

// How the controller runs its own queries as executors: the identification
// after each reset, started once the machine is inactive, and the
// configuration reads, where every request that arrives while a read runs is
// served by the next read. The executors are held by nobody here; their
// helpers, commands and queued steps keep them alive for one run.
class ControllerQueryRuns : public QObject
{
    Q_OBJECT
public:
    using ConfigCallback = std::function<void(controller::config::Config *)>;
    using Condition = std::function<bool()>;

    // A child of the controller.
    explicit ControllerQueryRuns(controller::Controller *controller);
    ~ControllerQueryRuns() override;

    // Makes the executor run, when started without a context, in a context
    // bound to the controller.
    static void registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller);

    // Arms the identification: it starts as soon as the status is Idle, Alarm or Check.
    void startCncInfo();
    // Reads the configuration and calls back with it, or with null when it
    // could not be read; never after the receiver is gone.
    void readConfig(ConfigCallback callback, QObject *receiver);
    // Aborts every query run and forgets it (link closed, reset); waiting
    // requests are answered with null.
    void clear();

    // What must hold for a read besides the link being open, no reset waiting
    // and the board identified (the controller adds its status-request count).
    void setReadCondition(Condition condition) { m_readCondition = std::move(condition); }
    // Called with the configuration read after a successful identification
    // (null when it could not be read).
    void setIdentifiedCallback(ConfigCallback callback) { m_identifiedCallback = std::move(callback); }

    bool isReadingConfig() const { return m_readingConfig; }
    const QList<ProgramExecutor *> &executors() const { return m_executors; }
    int waitingRequests() const { return m_pending.size(); }

signals:
    void readingConfigChanged(bool reading);
    void badFwVersion(int major, int minor, int micro);
    // The identification ended; success: the board information is complete.
    void identificationDone(bool success);

private:
    struct Request
    {
        ConfigCallback callback;
        QPointer<QObject> receiver;
    };

    bool canRead() const;
    ReadConfigExecutor *startConfigRead();
    void connectReadRequest(ReadConfigExecutor *executor, const Request &request);
    void onCncInfoDone();
    void onConfigReadDestroyed();
    void setReadingConfig(bool reading);
    void track(ProgramExecutor *executor);

    controller::Controller *m_controller;
    QList<ProgramExecutor *> m_executors;
    QList<Request> m_pending;
    bool m_readingConfig = false;
    Condition m_readCondition;
    ConfigCallback m_identifiedCallback;
};
