#pragma once

#include "controller/SequenceTag.h"
#include "controller/command/Command.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWeakPointer>

namespace controller {

// The sequence numbers of text commands, written in their tags
// (sequence_tag: the line's bytes without the final "\r", 0xC0, the number
// as three decimal digits, 0xC0, "\r"; every line the controller sends back
// for it ends with the same five bytes, which arrive decoded as U+FFFD,
// three digits, U+FFFD).
//
// Numbers run 1, 2, ... 255, 0, 1, ...; a number stays held while its
// command lives, and held numbers are skipped.
//
// A command the host let go of after writing it (a run aborted, the queue
// cleared) is still in the controller's buffer, and the controller still
// answers it. Its number is abandoned: held, whether or not the command
// lives, until the controller's completing answer with that number came or
// the controller forgot its buffer (a reset, the link closed). Otherwise the
// number could go to a new command, which that late answer would complete
// before the controller even read it.
//
// A stop or a reset byte makes the controller forget the lines in its
// buffer: those it had not answered yet are never answered. Their numbers
// are marked forgotten (markForgotten) and stay held all the same, since an
// answer sent before the byte may still be on its way; once the link knows
// that no answer to them can come any more (settleForgotten), they are free.
class SequenceNumber : public QObject
{
    Q_OBJECT
public:
    static constexpr int numberCount = sequence_tag::count;
    static constexpr int tagLength = sequence_tag::length;

    explicit SequenceNumber(QObject *parent = nullptr);

    // The next free number; -1 when all of them are held.
    int allocate();
    bool hasFreeNumber() const { return heldCount() < numberCount; }
    bool isHeld(int number) const { return m_table.contains(number) || m_abandoned.contains(number); }
    int heldCount() const;

    // The number the live command holds; -1 when it holds none.
    int numberOf(const command::Command *command) const;
    // Holds the number until its answer came or forgetAbandoned().
    void abandon(int number);
    bool isAbandoned(int number) const { return m_abandoned.contains(number); }
    int abandonedCount() const { return m_abandoned.size(); }
    // The answer with that number came: the number is free once its command
    // (if it still lives) is released.
    void answered(int number);
    // The controller keeps nothing of what it was sent.
    virtual void forgetAbandoned();
    // The controller forgot the abandoned number's line: it answers it only
    // if it did so before it forgot. Does nothing for a number not abandoned.
    void markForgotten(int number);
    bool isForgotten(int number) const { return m_forgotten.contains(number); }
    // No answer to these forgotten lines can come any more: the numbers still
    // marked are free (once their commands, if they still live, are
    // released). Returns whether any was freed.
    bool settleForgotten(const QVector<int> &numbers);

    // The bytes to write for the command. A text command (its bytes end in
    // "\r") gets a number, held until the command is released, and number
    // tells which (-1 for a byte command, which goes out unchanged, and for a
    // text command when no number is free, which then must not be written).
    QByteArray tag(const command::TCommand &command, int *number);
    // The tag number at the end of a received line, or -1.
    static int parse(const QString &line);
    // The command whose tag ends the line, with the tag taken off the line;
    // null, and the line unchanged, when the number is not held.
    command::TCommand untag(QString &line) const;

    // The tagged length on the wire of a command's bytes.
    static int wireLength(const QByteArray &data)
    {
        return data.size() + (data.endsWith('\r') ? tagLength : 0);
    }

private:
    int m_last = 0;
    QHash<int, QWeakPointer<command::Command>> m_table;
    QSet<int> m_abandoned;
    // A subset of the abandoned numbers.
    QSet<int> m_forgotten;
};

} // namespace controller
