/*
 * Pairs text commands with their answers by number: tag() enters a command in m_table under a free
 * number, and untag() finds it again from a received line. The command's done signal clears the
 * table entry, while answered(), settleForgotten() and forgetAbandoned() clear the abandoned mark.
 * A number is free only when it has neither.
 */
#include "controller/SequenceNumber.h"

namespace controller {

SequenceNumber::SequenceNumber(QObject *parent)
    : QObject(parent)
{
}

int SequenceNumber::allocate()
{
    if (!hasFreeNumber())
        return -1;
    // Ends only because the check above found a free number. With m_last at 254 and 255 held, it
    // passes 255, wraps to 0 and returns 0 if that is free.
    for (;;) {
        if (++m_last >= numberCount)
            m_last = 0;
        if (!isHeld(m_last))
            return m_last;
    }
}

int SequenceNumber::heldCount() const
{
    int count = m_table.size();
    // A number in both containers counts once: table {3, 4} and abandoned {4, 5} give 3.
    for (int number : m_abandoned)
        count += m_table.contains(number) ? 0 : 1;
    return count;
}

int SequenceNumber::numberOf(const command::Command *command) const
{
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
        if (it.value().toStrongRef().data() == command)
            return it.key();
    }
    return -1;
}

void SequenceNumber::abandon(int number)
{
    if (number >= 0 && number < numberCount)
        m_abandoned.insert(number);
}

void SequenceNumber::answered(int number)
{
    m_abandoned.remove(number);
    m_forgotten.remove(number);
}

void SequenceNumber::forgetAbandoned()
{
    m_abandoned.clear();
    m_forgotten.clear();
}

void SequenceNumber::markForgotten(int number)
{
    // Keeps m_forgotten within m_abandoned, which settleForgotten() relies on when it frees a
    // number.
    if (m_abandoned.contains(number))
        m_forgotten.insert(number);
}

bool SequenceNumber::settleForgotten(const QVector<int> &numbers)
{
    bool freed = false;
    for (int number : numbers) {
        // Only a number still marked: one answered since may have been
        // handed out again, to a line the controller does answer.
        if (m_forgotten.remove(number)) {
            m_abandoned.remove(number);
            freed = true;
        }
    }
    return freed;
}

QByteArray SequenceNumber::tag(const command::TCommand &command, int *number)
{
    *number = -1;
    QByteArray bytes = command->data();
    if (!bytes.endsWith('\r'))
        return bytes;
    const int n = allocate();
    if (n < 0)
        return QByteArray();
    m_table.insert(n, command.toWeakRef());
    // Captures the number, not the command: a strong reference held here would keep the command
    // alive.
    connect(command.data(), &command::Command::done, this, [this, n]() { m_table.remove(n); });
    *number = n;
    return sequence_tag::tagged(bytes, n);
}

int SequenceNumber::parse(const QString &line)
{
    return sequence_tag::numberOfReceived(line);
}

command::TCommand SequenceNumber::untag(QString &line) const
{
    const int number = parse(line);
    if (number < 0)
        return {};
    const auto it = m_table.constFind(number);
    if (it == m_table.constEnd())
        return {};
    // The decoded tag has as many characters as the written one has bytes, so "ok" plus its tag,
    // seven characters, becomes "ok".
    line.chop(tagLength);
    return it.value().toStrongRef();
}

} // namespace controller
