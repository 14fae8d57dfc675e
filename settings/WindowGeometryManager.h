#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

// Remembers where registered windows were left.
// Placeholder until window geometry is built: it holds the geometry map, taken
// from the main settings when it is made and read back by them when they save.
class WindowGeometryManager : public QObject
{
    Q_OBJECT
public:
    explicit WindowGeometryManager(QObject *parent = nullptr);

    // The application's manager; null while it has none.
    static WindowGeometryManager *instance();

    QMap<QString, QByteArray> &geometries() { return m_geometries; }

private:
    QMap<QString, QByteArray> m_geometries;
};
