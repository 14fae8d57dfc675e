#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

// The program line a controller command belongs to, stored in the command as
// its dynamic property "program_meta". The send queue keeps the properties of
// the commands it writes, so that when the controller reports a command as
// running, the line it came from is known; error reports name the line of a
// failed command the same way.
class ProgramCommand
{
public:
    static constexpr const char *propertyName = "program_meta";

    ProgramCommand() = default;
    // The record stored in the command, or a fresh one for it.
    explicit ProgramCommand(QObject *command);
    // The record under "program_meta" of a command's property map.
    explicit ProgramCommand(const QVariantMap &properties);

    QObject *command() const { return m_command.data(); }
    // Which labeller wrote the record: every run's indexes have their own id.
    int executorId() const { return m_executorId; }
    void setExecutorId(int id) { m_executorId = id; }
    // -1: no line.
    int lineIndex() const { return m_lineIndex; }
    // Stores the index and saves the record in the command.
    void setLineIndex(int index);
    // Writes a copy of the record into the command while it exists.
    void save() const;

private:
    void copyFrom(const QVariant &value);

    QPointer<QObject> m_command;
    int m_executorId = 0;
    int m_lineIndex = -1;
};

Q_DECLARE_METATYPE(ProgramCommand)
