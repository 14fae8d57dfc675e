#pragma once

#include "nodes/WorkProfile.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace controller::config {
class Config;
}

// The work profiles of the connected controller: its base profile and every
// user profile. Loaded at each new controller session; the base profile
// "Basic" is made from the controller configuration when the controller has
// none. Applying a profile writes its rates, accelerations and junction
// deviation into the controller configuration inside one change scope, so
// the board receives exactly the "$" settings whose value changed.
//
// The manager owns every profile of its list. A profile leaves the list only
// through removeProfile, loadProfiles or the destructor, and is then
// deleted through the event loop: a pointer taken before stays valid until
// control returns there.
//
// The configuration may lack keys (no board yet, or a board with fewer
// axes): the base profile then holds only the axes the board reports, and
// applying writes nothing for an axis the profile does not hold. The slots
// never throw.
class WorkProfileManager : public QObject
{
    Q_OBJECT
public:
    explicit WorkProfileManager(QObject *parent = nullptr);
    ~WorkProfileManager() override;

    // The application's manager; null without one.
    static WorkProfileManager *instance();

    const QList<WorkProfile *> &profiles() const { return m_profiles; }

    // The first profile that is not a user profile.
    WorkProfile *baseProfile() const;
    // Exact, case-sensitive, no trimming.
    WorkProfile *profileByName(const QString &name) const;
    WorkProfile *profileById(int id) const;

    // Appends the profile unless one with its id is listed already.
    void addProfile(WorkProfile *profile);
    // Stores the profile for the current controller (a new one gets its id)
    // and lists it.
    void saveProfile(WorkProfile *profile);
    // Deletes a user profile's row, unlists it and deletes it later; a base
    // profile, or none, is left alone.
    void removeProfile(WorkProfile *profile);

    // A new user profile with the configuration's rates, accelerations and
    // junction deviation, an empty name, id 0, XY feed rate 1000 and no
    // feed override; not stored, not listed, owned by the caller.
    WorkProfile *createProfileFromConfig() const;
    // The configuration's $110-$115 and $120-$125 (truncated) and $11 into
    // the profile; keys the configuration lacks are left as they are.
    static void readConfigRates(WorkProfile *profile);
    static void readConfigRates(WorkProfile *profile, const controller::config::Config &config);

    // Creates and stores the base profile "Basic" when there is none.
    void ensureBaseProfile();
    // The base profile takes the configuration's values again and is stored;
    // its name, feed override and XY feed rate stay.
    void syncBaseProfileWithConfig();
    // The same from the given configuration (a "$$" answer, or the settings
    // the board confirmed): only the keys it holds change the profile.
    void syncBaseProfileWith(const controller::config::Config &config);
    // After a chain of setting writes the base profile follows the board:
    // the chain's closing read, or without one the lines the board confirmed
    // ("$110=8000"). A value the board refused or never got must not stay in
    // the profile: the next task start or head activation would write it to
    // the board. Without a base profile nothing changes.
    void syncBaseProfileAfterWrites(const QStringList &confirmedLines, const controller::config::Config *read);

    // Writes the profile into the application's controller configuration.
    void applyProfile(const WorkProfile *profile);
    void applyProfile(const WorkProfile *profile, controller::config::Config *config);
    // Id 0 applies the base profile.
    void applyProfile(int id);

public slots:
    // Replaces the list by the profiles of the current controller.
    void loadProfiles();
    // Applies the base profile.
    void setBasicConfigRates();

signals:
    void profilesLoaded();

private:
    void clearProfiles();
    static int currentControllerId();

    QList<WorkProfile *> m_profiles;
};
