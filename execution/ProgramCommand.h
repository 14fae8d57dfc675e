#pragma once

#include <QMetaType>
#include <QObject>
#include <QVariantMap>

// The program line a controller command belongs to, stored in the command as
// its dynamic property "program_meta". The send queue keeps the properties of
// the commands it writes, so that when the controller reports a command as
// running, the line it came from is known; error reports name the line of a
// failed command the same way.
//
// A plain value of two ints: every line a run streams is labelled with one,
// and a value this small lives inside its QVariant instead of a block of its
// own. It holds no pointer to its command: a copy kept in a property map
// outlives the command, and nobody needs to reach the command through it.
class ProgramCommand
{
public:
    static constexpr const char *propertyName = "program_meta";

    ProgramCommand() = default;
    // The record stored in the command; the defaults when it has none.
    explicit ProgramCommand(const QObject *command);
    // The record under "program_meta" of a command's property map.
    explicit ProgramCommand(const QVariantMap &properties);
    // The record a property's value holds; the defaults for another value.
    static ProgramCommand fromValue(const QVariant &value);
    // propertyName as a map's key.
    static const QString &propertyKey();

    // Which labeller wrote the record: every run's indexes have their own id.
    int executorId() const { return m_executorId; }
    void setExecutorId(int id) { m_executorId = id; }
    // -1: no line.
    int lineIndex() const { return m_lineIndex; }
    void setLineIndex(int index) { m_lineIndex = index; }
    // Writes a copy of the record into the command (nothing when null).
    void save(QObject *command) const;

private:
    void copyFrom(const QVariant &value);

    int m_executorId = 0;
    int m_lineIndex = -1;
};

Q_DECLARE_TYPEINFO(ProgramCommand, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(ProgramCommand)
