#pragma once

#include "controller/command/Command.h"

#include <QObject>
#include <QVariantMap>

#include <deque>

namespace controller {

// Which command the machine executes now. The controller reports it with
// "run" lines that carry the sequence tag of the command, which the link
// names by the number the line was handed on with; the record keeps the
// dynamic properties of the recent commands that have any (the program
// executors mark each of their commands with its program line), so that the
// properties of the running one are known.
class CommandProgress : public QObject
{
    Q_OBJECT
public:
    // Never more entries than this after an addition.
    static constexpr int maxEntries = 255;

    // A command's dynamic properties as the record keeps them, by their
    // UTF-8 names. A run's commands carry one each: that one is held in
    // place, and no map is made for every line the run streams.
    class Properties
    {
    public:
        bool isEmpty() const { return m_key.isNull(); }
        // A later value under the same name replaces the earlier one.
        void insert(const QString &key, const QVariant &value);
        // Invalid without the name.
        QVariant value(const QString &key) const;
        QVariantMap toMap() const;

    private:
        QString m_key;
        QVariant m_value;
        // The others, when there are more.
        QVariantMap m_more;
    };

    explicit CommandProgress(QObject *parent = nullptr);

    // Called once the link wrote the command, with the number it names the
    // command by. Commands whose text begins with "$" and commands without
    // properties are not tracked.
    void addSentCommand(const command::TCommand &command, int number);
    // The same for a command already gone, by what it was: its properties
    // (empty: not tracked), taken while it lived, and its text.
    void addSentProperties(Properties properties, int number, const QString &text);
    // What addSentCommand keeps of the command; empty when it keeps nothing.
    static Properties trackedProperties(const command::Command &command);
    // Consumes the tagged "run" lines; number names the command the link
    // says the line belongs to (-1 when it knows none).
    bool handleRunLine(const QString &line, int number);
    // Selects the entry with the number and drops it and every older one.
    void setActiveCommand(int number);

    // Every dynamic property of the command by its UTF-8 name.
    static QVariantMap commandProperties(const command::Command &command);

    // The properties of the command the controller executes now, as a map
    // (made when asked), and one of them by its name.
    const QVariantMap &activeCommand() const;
    QVariant activeProperty(const QString &key) const { return m_active.value(key); }
    int entryCount() const { return int(m_entries.size()); }

signals:
    void commandChanged();

private:
    static Properties propertiesOf(const command::Command &command);

    struct Entry
    {
        int number;
        Properties properties;
    };
    // One entry per line a run streams: held by value, not one block each.
    std::deque<Entry> m_entries;
    Properties m_active;
    mutable QVariantMap m_activeMap;
    mutable bool m_activeMapMade = true;
};

} // namespace controller
