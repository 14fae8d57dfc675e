#include "controller/SequenceNumber.h"

namespace controller {

namespace {
constexpr QChar replacement(0xFFFD);
}

SequenceNumber::SequenceNumber(QObject *parent)
    : QObject(parent)
{
}

int SequenceNumber::allocate()
{
    if (!hasFreeNumber())
        return -1;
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

QByteArray SequenceNumber::tag(const command::TCommand &command, int *number)
{
    *number = -1;
    QByteArray bytes = command->data();
    if (!bytes.endsWith('\r'))
        return bytes;
    const int n = allocate();
    if (n < 0)
        return QByteArray();
    bytes.chop(1);
    m_table.insert(n, command.toWeakRef());
    connect(command.data(), &command::Command::done, this, [this, n]() { m_table.remove(n); });
    char suffix[6] = {'\xC0', char('0' + n / 100), char('0' + n / 10 % 10), char('0' + n % 10), '\xC0', '\r'};
    bytes.append(suffix, 6);
    *number = n;
    return bytes;
}

int SequenceNumber::parse(const QString &line)
{
    const int n = line.size();
    if (n < tagLength)
        return -1;
    const QChar *end = line.constData() + n;
    if (end[-1] != replacement || end[-5] != replacement)
        return -1;
    int number = 0;
    for (int i = -4; i <= -2; ++i) {
        const ushort c = end[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

command::TCommand SequenceNumber::untag(QString &line) const
{
    const int number = parse(line);
    if (number < 0)
        return {};
    const auto it = m_table.constFind(number);
    if (it == m_table.constEnd())
        return {};
    line.chop(tagLength);
    return it.value().toStrongRef();
}

} // namespace controller
