#pragma once

#include <QObject>

// The work profiles of rates and accelerations.
// Placeholder until its subsystem is built: exists so the start-up order holds;
// the profile operations find nothing to do and announce that they ran.
class WorkProfileManager : public QObject
{
    Q_OBJECT
public:
    explicit WorkProfileManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("WorkProfileManager")); }

    // Reloads the profiles of the controller whose id the board information carries.
    void loadProfiles() { emit profilesLoaded(); }
    // Creates the base profile when the controller has none.
    void ensureBaseProfile() {}
    // Writes the basic profile's rates and accelerations into the configuration.
    void setBasicConfigRates() {}

signals:
    void profilesLoaded();
};
