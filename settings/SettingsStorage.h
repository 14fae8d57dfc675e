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

// A settings file that could not be read completely keeps what could be read
// and is kept aside before the first rewrite, so that nothing the user had in
// it is lost without a copy. The messages begin with the tag ("[settings]").
class SettingsFileGuard
{
public:
    explicit SettingsFileGuard(const char *tag) : m_tag(tag) {}

    // After opening: warns when the file could not be read completely and
    // remembers it.
    void checkRead(const SettingsStorage &storage);
    // Before rewriting the file: copies it to "<file>.bak" when it could not
    // be read completely.
    void keepUnread(const QString &fileName);
    // After writing and syncing: false, with a critical message, when the
    // new content did not reach the disk.
    bool checkWritten(const SettingsStorage &storage) const;

private:
    const char *m_tag;
    QString m_unreadFile;
};
