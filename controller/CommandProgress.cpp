#include "controller/CommandProgress.h"

#include "controller/SequenceTag.h"

#include <QDebug>
#include <QLoggingCategory>

#include <vector>

namespace controller {

namespace {
// Three messages for every line a run streams: formatted only when a debug
// message is kept (the program's log drops them unless asked for).
Q_LOGGING_CATEGORY(lcCommandRun, "qcnc.cmd_run")

// The key of a property name. A run's commands all carry the same few names,
// and each of its lines has its properties taken: each name is decoded once,
// and every map shares the decoded key.
QString propertyKey(const QByteArray &name)
{
    struct Known
    {
        QByteArray name;
        QString key;
    };
    // A few names are all a run ever uses; past that decoding goes on
    // without keeping, so odd names cannot grow the list.
    static constexpr int maxKnown = 16;
    thread_local std::vector<Known> known;
    for (const Known &k : known) {
        if (k.name == name)
            return k.key;
    }
    const int end = name.indexOf('\0');
    QString key = QString::fromUtf8(end < 0 ? name : name.left(end));
    if (int(known.size()) < maxKnown)
        known.push_back({name, key});
    return key;
}
} // namespace

CommandProgress::CommandProgress(QObject *parent)
    : QObject(parent)
{
}

void CommandProgress::Properties::insert(const QString &key, const QVariant &value)
{
    if (m_key.isNull()) {
        m_key = key;
        m_value = value;
    } else if (key == m_key) {
        m_value = value;
    } else {
        m_more.insert(key, value);
    }
}

QVariant CommandProgress::Properties::value(const QString &key) const
{
    if (key == m_key)
        return m_value;
    return m_more.value(key);
}

QVariantMap CommandProgress::Properties::toMap() const
{
    QVariantMap map = m_more;
    if (!m_key.isNull())
        map.insert(m_key, m_value);
    return map;
}

CommandProgress::Properties CommandProgress::propertiesOf(const command::Command &command)
{
    Properties properties;
    const QList<QByteArray> names = command.dynamicPropertyNames();
    for (const QByteArray &name : names) {
        const QString key = propertyKey(name);
        if (key.isEmpty())
            continue;
        properties.insert(key, command.property(name.constData()));
    }
    return properties;
}

QVariantMap CommandProgress::commandProperties(const command::Command &command)
{
    return propertiesOf(command).toMap();
}

CommandProgress::Properties CommandProgress::trackedProperties(const command::Command &command)
{
    if (command.text().startsWith(QLatin1Char('$')))
        return {};
    return propertiesOf(command);
}

const QVariantMap &CommandProgress::activeCommand() const
{
    if (!m_activeMapMade) {
        m_activeMap = m_active.toMap();
        m_activeMapMade = true;
    }
    return m_activeMap;
}

void CommandProgress::addSentCommand(const command::TCommand &command, int number)
{
    if (command)
        addSentProperties(trackedProperties(*command), number, command->text());
}

void CommandProgress::addSentProperties(Properties properties, int number, const QString &text)
{
    if (properties.isEmpty())
        return;
    m_entries.push_back({number, std::move(properties)});
    if (int(m_entries.size()) > maxEntries)
        m_entries.pop_front();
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
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->number != number)
            continue;
        m_active = std::move(it->properties);
        m_activeMapMade = false;
        m_entries.erase(m_entries.begin(), it + 1);
        qCDebug(lcCommandRun) << "[cmd_run]" << "active command changed" << number << m_active.toMap()
                              << m_entries.size();
        emit commandChanged();
        return;
    }
    qCDebug(lcCommandRun) << "[cmd_run]" << "active command not found" << number << activeCommand()
                          << m_entries.size();
}

} // namespace controller
