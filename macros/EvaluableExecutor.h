#pragma once

#include "controller/run/StringExecutor.h"
#include "core/Format.h"

#include <QString>

#include <optional>

class LocalScriptVars;
class QScriptEngine;
class QScriptValue;

// The string executor of macro runs: a macro text mixes JavaScript and
// G-code. Every line it takes goes to its script state instead of the
// controller: lines are gathered into blocks until their braces balance, a
// block is evaluated (posted, never inside the send step) in the executor's
// own QtScript engine with the global "$" (LocalScriptVars) in scope, and
// what the block produces is sent one line at a time before the next script
// line is read: lines given to $.send, a one-line block's G-code with its
// brace groups replaced by their values, and the text of $.retval.
//
// Sending is lock-step: the next line goes only after every command of the
// executor was answered. A synchronous $.send waits in a nested event loop
// until its line (and the lines queued before it) completed, or the run
// failed or was aborted; the script then gets an exception. $.exit ends the
// script: nothing more is read or sent, and the run ends when its last
// command was answered.
//
// A script error (an Error value) ends the run with an error that carries
// the script's message, logged under "[ev_exec]"; nothing is sent for it.
// Brace groups are replaced in one left-to-right pass: a value that holds
// braces is sent as it is, never evaluated again. A number is written as a
// G-code number in the units the run's lines have selected, its own line's
// G20 or G21 included (millimetres until one selects G20); a number that is
// not finite ends the run with an error, since no line can hold it. The
// engine processes events while it evaluates, so an abort reaches a script
// that loops.
class EvaluableExecutor : public StringExecutor
{
    Q_OBJECT
public:
    class EvaluableExecutorImpl;

    explicit EvaluableExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());
    ~EvaluableExecutor() override;

    // The source is wrapped: output lines of the script come first.
    void setLineSource(LineSource source) override;
    // The text of the macro that an include line names; null here.
    virtual QString includeScript(const QString &name);

    QScriptEngine *engine() const;
    // The "$" of the current run; null before the first start.
    LocalScriptVars *scriptObject() const;
    // Ends the run with an error carrying the message (a call of the script
    // that may not act now). A script in the middle of the call gets the
    // message as an exception; one that catches it sends nothing more,
    // since the run has failed.
    void failScript(const QString &message);
    // The units the lines sent so far left selected: those the numbers of
    // brace groups and of $.num are written in.
    GcodeUnits lineUnits() const;

protected:
    QString preprocessLine(const QString &line) override;
    bool canSendNext() const override;
    void doAbort(bool immediate) override;

private:
    friend class EvaluableExecutorImpl;
    EvaluableExecutorImpl *d;
};

// The text of an evaluated value: undefined gives a null text, a number its
// G-code text in the units given (formatGcodeNumber: 10, 2.5, -0.333 in
// millimetres, -0.3333 in inches), anything else its string.
QString scriptValueToText(const QScriptValue &value, GcodeUnits units = GcodeUnits::Millimetres);
// The units a line selects: its last G20 or G21 word outside comments;
// nothing when it has neither.
std::optional<GcodeUnits> selectedUnits(const QString &line);
