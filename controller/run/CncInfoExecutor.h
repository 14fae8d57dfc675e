#pragma once

#include "controller/run/ProgramExecutor.h"
#include "controller/run/RunTimings.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

namespace controller {
class CncInfo;
class Controller;
} // namespace controller

// The identification after every reset: "$458" (serial number), "$459"
// (model id) and "$I" (build information), one at a time, each answered
// within the command time-out (1000 ms). The answers fill the board
// information of the run's controller. A failure anywhere starts the whole
// sequence again after the retry delay (one second); the sixteenth failure of
// a run gives up (not while the pendant has control). A firmware older than the minimum ends the run at once and is
// reported through badFwVersion. A board that answers it is not idle (still
// moving after a reset of its own) is asked again after the retry delay for
// as long as it says so, without counting a failure. The run succeeded when the board
// information is complete (CncInfo::isInitialized).
class CncInfoExecutor : public ProgramExecutor
{
    Q_OBJECT
public:
    enum State { SERIAL_NUM_READING, MODEL_ID_READING, VERSION_READING, DONE, RETRY_EXCEED, BAD_FW_VERSION };
    Q_ENUM(State)


    explicit CncInfoExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());

    State state() const { return m_state; }
    int retries() const { return m_retries; }

    // Read as the run goes: set before the start.
    void setTimings(const IdentificationTimings &timings) { m_timings = timings; }
    const IdentificationTimings &timings() const { return m_timings; }

    // True when the line starts with "[" + key + ":" (case-sensitive) and the
    // pattern is found in the rest of it; the match is handed back.
    static bool matchKeyedLine(const QString &line, const QString &key, const QRegularExpression &pattern,
                               QRegularExpressionMatch *match = nullptr);
    // The text without any "[", "]" or blank.
    static QString stripBrackets(const QString &text);

signals:
    void badFwVersion(int maj, int min, int mic);
    // An attempt failed on the query: the board's answer (its lines joined
    // by "; "), empty when none came. Not emitted for an aborted run.
    void attemptFailed(const QString &query, const QString &answer);

protected:
    void setControllerContext(ControllerExecutionContext *context) override;
    error::Error describeError(const error::Error &error) const override;
    controller::command::TCommand nextCommand() override;

private:
    controller::command::TCommand createCommand(const QString &text);
    // The value after "=" of a query's answer, while the run is on; an
    // answer without one fails the query (false both ways).
    bool takeValue(const controller::command::Command &command, QString *value);
    void onSerialNumber(const controller::command::Command &command);
    void onModelId(const controller::command::Command &command);
    void onBuildInfo(const controller::command::Command &command);
    // Reports the failed query, then retries.
    void fail(const controller::command::Command &command);
    // The board answered that it is not idle ("error:8"): asked again after
    // the retry delay, without counting a failure.
    static bool isBusyAnswer(const controller::command::Command &command);
    void waitWhileBusy();
    void retry();
    bool parseBoardInfo(const QStringList &lines);
    // False when the firmware is too old: the run ends there.
    bool checkFirmwareVersion(const QString &line, const QRegularExpressionMatch &match);

    controller::Controller *m_controller = nullptr;
    controller::CncInfo *m_cncInfo = nullptr;
    State m_state = SERIAL_NUM_READING;
    int m_retries = 0;
    IdentificationTimings m_timings;
};
