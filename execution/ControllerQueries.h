#pragma once

#include "execution/ProgramExecutor.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>

namespace controller {
class CncInfo;
namespace config {
class Config;
}
} // namespace controller

// True when the reply line starts with "[" + tag + ":" (case-sensitive) and
// the rest of the line matches the expression; the match is handed back.
bool matchTaggedLine(const QString &line, const QString &tag, const QRegularExpression &expression,
                     QRegularExpressionMatch *match = nullptr);

// The identification after a reset: "$458" (serial number), "$459" (model
// id), "$I" (build information), one at a time. The board information of the
// run's controller is complete afterwards when it succeeded.
// Placeholder until the identification handshake is built: no time-outs and
// no retries, and only the version lines of "$I" are read.
class CncInfoExecutor : public ProgramExecutor
{
    Q_OBJECT
public:
    enum State { SERIAL_NUM_READING, MODEL_ID_READING, VERSION_READING, DONE, FAILED, BAD_FW_VERSION };
    Q_ENUM(State)

    explicit CncInfoExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());

    State state() const { return m_state; }

signals:
    void badFwVersion(int major, int minor, int micro);

protected:
    void setControllerContext(ControllerExecutionContext *context) override;
    controller::command::TCommand nextCommand() override;

private:
    controller::command::TCommand createCommand(const QString &text);
    void onAnswer(const controller::command::TCommand &command);
    bool parseBoardInfo(const QStringList &lines);

    controller::CncInfo *m_cncInfo = nullptr;
    State m_state = SERIAL_NUM_READING;
};

// The configuration read with "$$": done(config) when the run ends, with
// the configuration read, or null when the read failed or was aborted. The
// configuration belongs to the executor: listeners use or copy it in the slot.
// Placeholder until the configuration read is built: one attempt, no retries.
class ReadConfigExecutor : public ProgramExecutor
{
    Q_OBJECT
public:
    static constexpr int timeoutMs = 2000;

    explicit ReadConfigExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());

    controller::config::Config *config() const { return m_config; }

signals:
    void done(controller::config::Config *config);

protected:
    void deleterImpl() override;
    controller::command::TCommand nextCommand() override;

private:
    bool m_sent = false;
    controller::config::Config *m_config = nullptr;
};
