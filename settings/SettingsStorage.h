#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

// The key/value interface, with groups in the manner of QSettings, through
// which every settings file is read and written.
class SettingsStorage
{
public:
    virtual ~SettingsStorage() {}

    virtual QString fileName() const = 0;
    // The keys below the open group, relative to it.
    virtual QStringList allKeys() const = 0;
    // The groups directly below the open group.
    virtual QStringList childGroups() const = 0;
    // Whether the key holds a valid value.
    virtual bool contains(const QString &key) const = 0;
    // Removes every value, in every group.
    virtual void clear() = 0;
    virtual void beginGroup(const QString &prefix) = 0;
    virtual void endGroup() = 0;
    virtual QString group() const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const = 0;

    // Writes pending changes to the backing file now.
    virtual void sync() = 0;
    // QSettings' status of the last read or write.
    virtual QSettings::Status status() const = 0;
};

// An INI file, read and written as UTF-8.
class QSettingsStorage : public SettingsStorage
{
public:
    explicit QSettingsStorage(const QString &fileName);

    QString fileName() const override;
    QStringList allKeys() const override;
    QStringList childGroups() const override;
    bool contains(const QString &key) const override;
    void clear() override;
    void beginGroup(const QString &prefix) override;
    void endGroup() override;
    QString group() const override;
    void setValue(const QString &key, const QVariant &value) override;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const override;
    void sync() override;
    QSettings::Status status() const override;

private:
    QSettings m_settings;
};

// Values kept in memory. Groups behave as in QSettings, so that code written
// against an INI file runs unchanged on it.
class RamSettingsStorage : public SettingsStorage
{
public:
    RamSettingsStorage() = default;

    QString fileName() const override { return QString(); }
    QStringList allKeys() const override;
    QStringList childGroups() const override;
    bool contains(const QString &key) const override;
    void clear() override;
    void beginGroup(const QString &prefix) override;
    void endGroup() override;
    QString group() const override { return m_groupPath; }
    void setValue(const QString &key, const QVariant &value) override;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const override;
    void sync() override {}
    QSettings::Status status() const override { return QSettings::NoError; }

private:
    QString fullKey(const QString &key) const;

    QMap<QString, QVariant> m_values;
    QVector<QString> m_groupStack;
    QString m_groupPath;
};

// Owns a backend and forwards to it.
class WrapperSettingsStorage : public SettingsStorage
{
public:
    explicit WrapperSettingsStorage(SettingsStorage *storage);
    ~WrapperSettingsStorage() override;

    QString fileName() const override { return m_storage->fileName(); }
    QStringList allKeys() const override { return m_storage->allKeys(); }
    QStringList childGroups() const override { return m_storage->childGroups(); }
    bool contains(const QString &key) const override;
    void clear() override { m_storage->clear(); }
    void beginGroup(const QString &prefix) override { m_storage->beginGroup(prefix); }
    void endGroup() override { m_storage->endGroup(); }
    QString group() const override { return m_storage->group(); }
    void setValue(const QString &key, const QVariant &value) override { m_storage->setValue(key, value); }
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const override
    {
        return m_storage->value(key, defaultValue);
    }
    void sync() override { m_storage->sync(); }
    QSettings::Status status() const override { return m_storage->status(); }

private:
    std::unique_ptr<SettingsStorage> m_storage;
};

// The settings file at a path; an empty path keeps the values in memory.
class Settings : public WrapperSettingsStorage
{
public:
    explicit Settings(const QString &fileName);
};

// Every key below the open group with its value.
QMap<QString, QVariant> settingsToMap(const SettingsStorage &storage);

// Puts a finished file in place of the target; where the platform can, the
// old target is replaced in one step, so that a crash leaves either the old
// or the new file. False, with the reason, when the target was not replaced.
bool replaceFile(const QString &from, const QString &to, QString *errorText);

// A settings file or database found damaged at start, whose lost content
// now has its defaults: one report per file, gathered here until the
// application tells the operator, once, in one box.
struct SettingsDamage
{
    QString file;      // the damaged file
    QString keptAs;    // the copy of its old content; empty when none could be made
    QString reason;    // why it counts as damaged
    QStringList reset; // what has its default now (settings, tables)

    static void report(const SettingsDamage &damage);
    // The reports since the last call, oldest first; the list is emptied.
    static QList<SettingsDamage> takeReports();
    // The operator's message for the reports; empty for none.
    static QString message(const QList<SettingsDamage> &reports);
    // Copies the file beside itself under a name not taken yet
    // ("<file>.bak", then "<file>.1.bak", ...), so that an earlier copy is
    // never overwritten; the copy's path, or empty when it failed.
    static QString keepAside(const QString &fileName);
};

// A settings file that could not be read completely keeps what could be read
// and is kept aside, so that nothing the user had in it is lost without a
// copy. The messages begin with the tag ("[settings]").
//
// Damaged means: QSettings could not read it (a garbage file), it ends in
// the middle of a line (it was cut short while written), one of its values
// does not read as its setting's type ("tcpPort=notaport"), or one reads but
// lies outside the setting's range ("queryStateTime=0"). Between
// beginRead and finishRead the values that cannot be read are collected;
// finishRead keeps the file aside at once and reports what was reset
// (SettingsDamage).
class SettingsFileGuard
{
public:
    explicit SettingsFileGuard(const char *tag) : m_tag(tag) {}
    SettingsFileGuard(const SettingsFileGuard &) = delete;
    SettingsFileGuard &operator=(const SettingsFileGuard &) = delete;
    ~SettingsFileGuard();

    // After opening: warns when the file could not be read completely and
    // remembers it.
    void checkRead(const SettingsStorage &storage);
    // checkRead, and from now on the values that cannot be read are noted.
    void beginRead(const SettingsStorage &storage);
    // After every value was read. The keys are those the owner saves (group
    // paths joined with "/"; a map's group stands for its entries): a file
    // that could not be read completely lacks some of them, and those are
    // reported as reset.
    void finishRead(const SettingsStorage &storage, const QStringList &savedKeys = QStringList());
    // Called for a value that cannot be read, with its key path and the text
    // stored; noted by the guard whose read is open on this thread.
    static void noteUnreadable(const QString &keyPath, const QString &stored);
    // The same for a value outside its range; allowed is the range's text.
    static void noteOutOfRange(const QString &keyPath, const QString &stored, const QString &allowed);
    // A fault of the file's layout the owner found between beginRead and
    // finishRead (a group twice, keys where none are read): the reason is
    // told with the file's other faults, with what it cost.
    void noteFault(const QString &reason, const QStringList &lost);

    // Remembers a file whose content the reader found damaged (it warns
    // itself), so that the next rewrite keeps the original aside.
    void setUnread(const QString &fileName) { m_unreadFile = fileName; }
    // Before rewriting the file: copies it to "<file>.bak" when it could not
    // be read completely and was not kept aside yet.
    void keepUnread(const QString &fileName);
    // After writing and syncing: false, with a critical message, when the
    // new content did not reach the disk.
    bool checkWritten(const SettingsStorage &storage) const;

    // True when the file ends in the middle of a line.
    static bool isCutShort(const QString &fileName);

private:
    const char *m_tag;
    QString m_unreadFile;
    QString m_readFailure;
    QStringList m_unreadable;
    QStringList m_outOfRange;
    QStringList m_faults;
    QStringList m_lost;
    SettingsFileGuard *m_outerRead = nullptr;
    bool m_reading = false;
};
