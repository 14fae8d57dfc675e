#pragma once

#include "controller/command/CommandContext.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEnableSharedFromThis>
#include <QMetaType>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QTimer;

namespace controller::command {

class Command;
// Made with SharedPtrDelayedDelete::create, so that a command may be released
// inside its own signal handlers.
using TCommand = QSharedPointer<Command>;

// The one who wrote a command (the send queue), told by the command itself
// when it times out and when its last holder lets it go: no signal
// connection of each line's own, of which a run makes thousands a second.
class CommandWriter
{
public:
    virtual void writtenTimedOut(const TCommand &command) = 0;
    virtual void writtenReleased(Command &command) = 0;

protected:
    ~CommandWriter() = default;
};

// One unit of work for the controller: a text line or a single byte, with the
// response lines that came back for it, an optional response time-out and the
// signals that tell its clients when it was written, answered, timed out and
// finally released.
//
// A text command is upper-cased and written in Latin-1, followed by "\r". It
// never carries a byte the firmware acts on at once (a real-time byte) or one
// that ends the line early: such characters are removed from comments, and a
// command that has one outside a comment is refused (isRefused, refusal) and
// has nothing to write. A character that Latin-1 cannot hold is treated the
// same way rather than written as "?", which is itself the status request.
// A configuration write ("$110=5000") is refused as well when its value does
// not have the setting's type (config::valueError).
class Command : public SharedPtrDelayedDelete, public QEnableSharedFromThis<Command>
{
    Q_OBJECT
public:
    Command(const QString &text, TCommandContext context);
    Command(char byte, const QString &displayText, TCommandContext context);
    ~Command() override;

    const TCommandContext &context() const { return m_context; }
    // Sent by the context or by one of the contexts it owns.
    bool belongsTo(const CommandContext *context) const { return m_context && m_context->isWithin(context); }
    const QString &text() const { return m_text; }
    const QByteArray &data() const { return m_data; }
    const QStringList &responses() const { return m_responses; }
    QString firstResponse() const;
    // All response lines joined with "; ".
    QString responsesText() const;
    bool isOk() const;
    bool isError() const;
    bool isSent() const { return m_sent; }
    int timeout() const { return m_timeout; }
    bool isTimeoutRunning() const;

    // A refused text command has nothing to write: the send queue refuses it
    // like a command with an empty text, and the reason (for the user) says
    // which character made it so.
    bool isRefused() const { return !m_refusal.isEmpty(); }
    const QString &refusal() const { return m_refusal; }
    // A command text as messages quote it: a line of megabytes would make
    // the message unreadable, so only its start is shown.
    static QString elided(const QString &text, int length = 60);

    // The lines of the same run written after this one that were still in
    // the controller's buffer when this command's error answer was read:
    // the controller has them and runs them whatever the host does. The
    // send queue notes them; empty for every other command.
    const QStringList &linesInBuffer() const { return m_linesInBuffer; }
    void setLinesInBuffer(const QStringList &lines) { m_linesInBuffer = lines; }

    // The sequence holding the board the line belongs to
    // (controller::BoardOwner::bind, when the send queue takes it).
    bool isBoundToHold() const { return m_holdBound; }
    void bindToHold(QObject *hold)
    {
        m_holdBound = true;
        m_boardHold = hold;
        m_boundToSequence = hold != nullptr;
    }
    QObject *boardHold() const { return m_boardHold.data(); }
    // Bound to a sequence's hold, which may be gone since.
    bool isBoundToSequence() const { return m_boundToSequence; }

    // Who wrote it (see CommandWriter): the object that is the writer,
    // which the command tells only while that object lives.
    void setWriter(QObject *object, CommandWriter *writer)
    {
        m_writerObject = object;
        m_writer = writer;
    }
    // The number the writer handed the line on with, by which the link
    // names it; -1 for none (not handed on, a byte command). The writer's
    // own record, kept here so that finding it costs no lookup per line.
    int handOnNumber() const { return m_handOnNumber; }
    void setHandOnNumber(int number) { m_handOnNumber = number; }

    // Marks the command's context keeps on it, its own business (what it
    // follows of the command).
    int contextFlags() const { return m_contextFlags; }
    void addContextFlags(int flags) { m_contextFlags |= flags; }

    // Milliseconds without the completing line after writing; 0 for none.
    void setTimeout(int ms);
    QString debugString() const;

    // Called by the send queue right after writing the command; only the first call counts.
    void markSent();
    // Called by the send queue when the command, having waited its turn
    // there, was just handed on: its context may give the next.
    void markHandedOn();
    // The send queue let the command go without its answer (taken back,
    // forgotten by the board, refused at its turn): nobody waits for it.
    bool isWithdrawn() const { return m_withdrawn; }
    // Emits withdrawn once; nothing for a command answered.
    void markWithdrawn();
    // The completing line: stored, onResponse runs, receivedResponse is emitted.
    void addResponse(const QString &line);
    // An intermediate line: stored only.
    void appendResponse(const QString &line);

    void deleteLater() override { deleterImpl(); }

    // The bytes a text command writes and why it would be refused; the display
    // text is the upper-cased text as written.
    struct Encoded
    {
        QString text;
        QByteArray data;
        QString refusal;
    };
    static Encoded encodeText(const QString &text);

signals:
    // The last holder let the command go (not: it was answered).
    void done();
    void sent(controller::command::TCommand command);
    void receivedResponse(controller::command::TCommand command);
    void responseTimeout(controller::command::TCommand command);
    void withdrawn();

protected:
    virtual void deleterImpl();
    // Runs after the completing line was stored; the default ends the time-out.
    virtual void onResponse();
    // The response lines as the log may show them (debugString).
    virtual QStringList responsesForLog() const { return m_responses; }

    void stopTimeout();

private:
    void startTimeout();
    TCommand self();

    QString m_text;
    TCommandContext m_context;
    QByteArray m_data;
    QStringList m_responses;
    bool m_sent = false;
    QElapsedTimer m_elapsed;
    int m_timeout = 0;
    QTimer *m_timer = nullptr;
    QString m_refusal;
    QStringList m_linesInBuffer;
    bool m_holdBound = false;
    bool m_boundToSequence = false;
    bool m_withdrawn = false;
    QPointer<QObject> m_boardHold;
    int m_contextFlags = 0;
    QPointer<QObject> m_writerObject;
    CommandWriter *m_writer = nullptr;
    int m_handOnNumber = -1;
};

} // namespace controller::command

