#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// The "script_vars" table of the configuration database: the variables
// macros keep with $.savevar, one row per name. Lists (variant and string
// lists) and objects (variant maps and hashes) are stored as a QDataStream
// (version Qt 5.13) serialisation of the variant in a blob; other values as the driver stores them. A blob read
// back is always such a serialisation. No state; failed statements are
// logged by the database.
class ScriptVarsSettings
{
public:
    // The value of one variable; invalid when there is no row.
    static QVariant read(const QString &name);
    static QHash<QString, QVariant> loadAll();
    // Inserts or replaces the row; an invalid value deletes it.
    static void save(const QString &name, const QVariant &value);

    // The stored form of a value, and the value of a stored form.
    static QVariant encode(const QVariant &value);
    static QVariant decode(const QVariant &stored);
};
