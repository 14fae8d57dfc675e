#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

// The geometries of the windows the operator placed, by window name, held in
// memory while the program runs: taken from the main settings when the store
// is made, and copied back by the main settings when they save
// "settings.ini". The windows themselves are followed by its widget side,
// WindowGeometryManager (settings/ui), which is the application's store.
class WindowGeometryStore : public QObject
{
    Q_OBJECT
public:
    explicit WindowGeometryStore(QObject *parent = nullptr);

    // The application's store; null while it has none.
    static WindowGeometryStore *instance();

    QMap<QString, QByteArray> &geometries() { return m_geometries; }

private:
    QMap<QString, QByteArray> m_geometries;
};
