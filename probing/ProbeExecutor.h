#pragma once

#include "controller/command/Command.h"
#include "controller/run/StringExecutor.h"

#include <QString>

#include <functional>

// Streams a probing program as the plain line executor does, and reads the
// probe report of every command that contains "G38.2". The first report of
// a run is its reference height; every later one is announced through
// zMeasured as its height minus the reference, so that a map holds heights
// relative to the reference point. A new executor is made for every run,
// and so every run takes its own reference.
//
// A report is read from the command's answer: the last "PRB:" followed by
// at least three numbers, whose third is the Z (more axes are skipped). A
// report whose success flag is 0 (the probe met nothing), or an answer
// without a report, gives NaN: as the reference it makes every later height
// NaN, as a point it leaves the point unmeasured. Answers that arrive after
// the run was aborted or failed are ignored.
class ProbeExecutor : public StringExecutor
{
    Q_OBJECT
public:
    using TCommand = controller::command::TCommand;
    // Applied to every measured Z before the reference is taken off; empty:
    // no conversion.
    using LengthConverter = std::function<double(double)>;

    explicit ProbeExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());
    ~ProbeExecutor() override;

    void setLengthConverter(LengthConverter converter) { m_converter = std::move(converter); }

    // The Z of the probe report in the responses text of a command; NaN
    // without a report or for a failed probe.
    static double reportedZ(const QString &responses);

signals:
    void zMeasured(ProbeExecutor::TCommand command, double z);

protected:
    TCommand nextCommand() override;

private:
    void parseProbeResponse(const TCommand &command);

    LengthConverter m_converter;
    double m_referenceZ = 0.0;
    bool m_referenceTaken = false;
};
