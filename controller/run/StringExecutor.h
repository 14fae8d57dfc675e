#pragma once

#include "controller/run/LinePipeline.h"
#include "controller/run/ProgramExecutor.h"

#include <QString>
#include <QStringList>

#include <optional>

class CmdTransformer;

// The program executor that sends text lines: it pulls one line per send
// step from its line source and turns it into a command through the
// pipeline: trimming, skip patterns, the transformers, the line
// preprocessor of subclasses, then trimming and upper-casing again. A line
// that ends up empty is dropped and the next one follows on a later turn.
// A line source must be set before the start.
class StringExecutor : public ProgramExecutor
{
    Q_OBJECT
public:
    using LineSource = LinePipeline::LineSource;

    explicit StringExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());
    ~StringExecutor() override;

    virtual void setLineSource(LineSource source);
    void feedFromList(const QStringList &lines);
    // Split at "\n"; carriage returns go with the trimming.
    void feedFromText(const QString &text);
    // Tested against the upper-cased line.
    void addSkipPattern(const QString &pattern);
    // What the skip patterns see of a line; see LinePipeline::setSkipView.
    void setSkipView(std::function<QString(const QString &)> view);
    // Takes ownership.
    void addTransformer(CmdTransformer *transformer);

    LinePipeline &pipeline() { return m_pipeline; }
    // The program line of the line taken last, when the executor knows it;
    // the transformers get it. -1 here.
    virtual int currentLineIndex() const { return -1; }

protected:
    // The line to send; the identity here.
    virtual QString preprocessLine(const QString &line) { return line; }
    controller::command::TCommand nextCommand() override;

    std::optional<QString> takeNextLine() { return m_pipeline.takeNextLine(); }
    bool isSkipped(const QString &line) const { return m_pipeline.isSkipped(line); }
    QString transformLine(const QString &line)
    {
        return preprocessLine(m_pipeline.transform(line, currentLineIndex()));
    }

private:
    LinePipeline m_pipeline;
};
