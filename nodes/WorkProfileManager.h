#pragma once

#include "controller/config/Config.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// A set of rates and accelerations a job runs with.
// Placeholder until the work profiles are built: the values the task
// programs read, and the rates it writes into the controller.
struct WorkProfile
{
    int id = -1;
    // The profile's XY feed rate replaces the program's feeds.
    bool overrideFeedRate = false;
    // The working XY feed rate (mm/min); -1: none.
    double xyFeedRate = -1.0;
    // The G0 rate of each axis by name ("X" ... "C").
    QMap<QString, double> maxRates;

    double maxRate(const QString &axis) const { return maxRates.value(axis.toUpper(), 0.0); }
};

// The work profiles of rates and accelerations.
// Placeholder until its subsystem is built: it keeps the profiles it is
// given; applying one writes its max rates ($110-$115) into the controller
// configuration, which sends the change to the controller. The loads and the
// base profile find nothing to do and announce that they ran.
class WorkProfileManager : public QObject
{
    Q_OBJECT
public:
    explicit WorkProfileManager(QObject *parent = nullptr);
    ~WorkProfileManager() override;

    // The application's manager; null when none exists.
    static WorkProfileManager *instance();

    void addProfile(const WorkProfile &profile) { m_profiles << profile; }
    // Null when there is none with the id.
    const WorkProfile *profileById(int id) const;
    void applyProfile(const WorkProfile *profile, controller::config::Config *config) const;

    // Reloads the profiles of the controller whose id the board information carries.
    void loadProfiles() { emit profilesLoaded(); }
    // Creates the base profile when the controller has none.
    void ensureBaseProfile() {}
    // Writes the basic profile's rates and accelerations into the configuration.
    void setBasicConfigRates() {}

signals:
    void profilesLoaded();

private:
    QList<WorkProfile> m_profiles;
};
