#pragma once

#include <QObject>

// The application settings of "settings.ini".
// Placeholder until the settings framework is built.
class MainSettings : public QObject
{
    Q_OBJECT
public:
    static MainSettings *create() { return new MainSettings(); }
    bool vsyncEnabled() const { return false; }

private:
    MainSettings() { setObjectName(QStringLiteral("MainSettings")); }
};
