#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class SettingsBase;

// Writes one controller's configuration rows, with the rows all controllers
// share, into a separate database of the same schema: the controller backup.
// Its single controllers row is the placeholder "Any", which the first unknown
// board that connects takes over, so the file can be put in place of
// "config.db" on another installation.
//
// The backup is built in a temporary file beside the target in one
// transaction and renamed over the target only when every row was written:
// a failed backup leaves the target as it was and says why.
class BaseClone : public QObject
{
    Q_OBJECT
public:
    explicit BaseClone(QObject *parent = nullptr);

    // Backs up the controller of the application's database.
    bool clone(const QString &targetPath, int sourceControllerId);
    // Backs up the controller of the given database.
    bool clone(SettingsBase &source, const QString &targetPath, int sourceControllerId);

    // Why the last clone failed; empty after a success.
    QString errorString() const { return m_error; }

private:
    bool copyRows(SettingsBase &source, SettingsBase &target, int sourceControllerId);
    bool fail(const QString &text);

    QString m_error;
    // Row ids in the source -> row ids in the target, for one backup.
    QMap<int, int> m_workProfileIds;
    QMap<int, int> m_bindingIds;
};
