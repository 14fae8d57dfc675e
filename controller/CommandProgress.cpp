#include "controller/CommandProgress.h"

#include "controller/SequenceTag.h"

#include <QDebug>
#include <QLoggingCategory>

namespace controller {

namespace {
// Three messages for every line a run streams: formatted only when a debug
// message is kept (the program's log drops them unless asked for).
Q_LOGGING_CATEGORY(lcCommandRun, "qcnc.cmd_run")
} // namespace

CommandProgress::CommandProgress(QObject *parent)
    : QObject(parent)
{
}

QVariantMap CommandProgress::commandProperties(const command::Command &command)
{
    QVariantMap properties;
    const QList<QByteArray> names = command.dynamicPropertyNames();
    for (const QByteArray &name : names) {
        const int end = name.indexOf('\0');
        const QString key = QString::fromUtf8(end < 0 ? name : name.left(end));
        if (key.isEmpty())
            continue;
        properties.insert(key, command.property(name.constData()));
    }
    return properties;
}

QVariantMap CommandProgress::trackedProperties(const command::Command &command)
{
    if (command.text().startsWith(QLatin1Char('$')))
        return {};
    return commandProperties(command);
}

void CommandProgress::addSentCommand(const command::TCommand &command, int number)
{
    if (command)
        addSentProperties(trackedProperties(*command), number, command->text());
}

void CommandProgress::addSentProperties(QVariantMap properties, int number, const QString &text)
{
    if (properties.isEmpty())
        return;
    m_entries.append({number, std::move(properties)});
    if (m_entries.size() > maxEntries)
        m_entries.removeFirst();
    qCDebug(lcCommandRun) << "[cmd_run]" << "addSentCommand" << number << text << m_entries.size();
}

bool CommandProgress::handleRunLine(const QString &line, int number)
{
    if (!line.startsWith(QLatin1String("run")) || sequence_tag::numberOfReceived(line) < 0)
        return false;
    qCDebug(lcCommandRun) << "[cmd_run]" << "handleResponseLine" << line << number;
    if (number >= 0)
        setActiveCommand(number);
    return true;
}

void CommandProgress::setActiveCommand(int number)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).number != number)
            continue;
        m_active = m_entries.at(i).properties;
        m_entries.erase(m_entries.begin(), m_entries.begin() + i + 1);
        qCDebug(lcCommandRun) << "[cmd_run]" << "active command changed" << number << m_active << m_entries.size();
        emit commandChanged();
        return;
    }
    qCDebug(lcCommandRun) << "[cmd_run]" << "active command not found" << number << m_active << m_entries.size();
}

} // namespace controller
