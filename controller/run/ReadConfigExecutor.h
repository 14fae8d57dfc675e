#pragma once

#include "controller/run/ProgramExecutor.h"
#include "controller/run/RunTimings.h"

#include <QMetaObject>

#include <functional>

namespace controller::config {
class Config;
}

// The read of the board's whole configuration with "$$": the complete answer
// within the command time-out (2000 ms), four attempts in all, the retry
// delay (one second) apart. When the executor
// is released, done() carries the configuration read, or null when the read
// failed or was aborted. The configuration is a child of the executor and
// goes with it: listeners use or copy it in the slot.
class ReadConfigExecutor : public ProgramExecutor
{
    Q_OBJECT
public:
    enum State { READING = 0, DONE = 1, RETRY_EXCEED = 2 };
    Q_ENUM(State)


    explicit ReadConfigExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());

    State state() const { return m_state; }
    int attempts() const { return m_attempts; }
    controller::config::Config *config() const { return m_config; }

    // Read as the run goes: set before the start.
    void setTimings(const ConfigReadTimings &timings) { m_timings = timings; }
    const ConfigReadTimings &timings() const { return m_timings; }

    // The callback gets done()'s configuration, never after the receiver is gone.
    QMetaObject::Connection onDone(QObject *receiver, std::function<void(controller::config::Config *)> callback);

signals:
    void done(controller::config::Config *config);

protected:
    void deleterImpl() override;
    controller::command::TCommand nextCommand() override;

private:
    void onAnswer(controller::command::Command &command);
    void retry();

    State m_state = READING;
    int m_attempts = 0;
    controller::config::Config *m_config = nullptr;
    ConfigReadTimings m_timings;
};
