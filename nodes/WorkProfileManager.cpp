/*
 * Holds the connected controller's profiles in memory and moves their values between the table and
 * the controller configuration. loadProfiles fills the list from the table, ensureBaseProfile adds
 * a base profile when none is listed, the sync methods carry the board's values into the base
 * profile and store it, and applyProfile writes a profile back into the configuration. The list is
 * the shared state, and its lookups return the first match. Loading has to come before
 * ensureBaseProfile, which would otherwise take a base profile not yet read for a missing one and
 * store another.
 */
#include "nodes/WorkProfileManager.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/SettingLine.h"
#include "core/MainProvider.h"
#include "nodes/DamagedRows.h"
#include "nodes/WorkProfileSettings.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

using controller::config::Config;
using controller::config::ConfigKeys;

namespace {

// Axis indexes run from 0 to 5, X to C; the same index is added to a first key to reach that
// axis's setting.
constexpr int kAxes = 6;

Config *applicationConfig()
{
    return MainProvider::instance() ? appConfig() : nullptr;
}

// Runs a step driven from outside (a session, the end of a run): a
// configuration that lacks a key is logged, not thrown into the event loop.
template<typename Step>
void guarded(const char *what, Step step)
{
    // What the step did before an exception stays done; only the rest of it is skipped.
    try {
        step();
    } catch (const std::exception &e) {
        qWarning() << "[work_profile]" << what << "failed:" << e.what();
    }
}

} // namespace

WorkProfileManager::WorkProfileManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("WorkProfileManager"));
}

WorkProfileManager::~WorkProfileManager()
{
    clearProfiles();
}

WorkProfileManager *WorkProfileManager::instance()
{
    return MainProvider::instance() ? appWorkProfileManager() : nullptr;
}

int WorkProfileManager::currentControllerId()
{
    controller::CncInfo *info = MainProvider::instance() ? appCncInfo() : nullptr;
    return info ? info->controllerId() : 0;
}

void WorkProfileManager::clearProfiles()
{
    // The list is emptied before the deletions are queued, so no lookup finds a profile that is
    // about to go.
    const QList<WorkProfile *> old = m_profiles;
    m_profiles.clear();
    for (WorkProfile *profile : old)
        profile->deleteLater();
}

void WorkProfileManager::loadProfiles()
{
    QStringList faults;
    guarded("Loading the work profiles", [this, &faults]() {
        clearProfiles();
        // If the load throws, the list is already empty; the signal below is emitted either way,
        // so the change of the list is announced.
        m_profiles = WorkProfileSettings().load(currentControllerId(), nullptr, &faults);
    });
    tellDamagedRows(this, tr("Work profiles"), tr("work profiles"), faults);
    emit profilesLoaded();
}

WorkProfile *WorkProfileManager::baseProfile() const
{
    for (WorkProfile *profile : m_profiles) {
        if (!profile->isUserProfile())
            return profile;
    }
    return nullptr;
}

WorkProfile *WorkProfileManager::profileByName(const QString &name) const
{
    for (WorkProfile *profile : m_profiles) {
        if (profile->name() == name)
            return profile;
    }
    return nullptr;
}

WorkProfile *WorkProfileManager::profileById(int id) const
{
    for (WorkProfile *profile : m_profiles) {
        if (profile->id() == id)
            return profile;
    }
    return nullptr;
}

void WorkProfileManager::addProfile(WorkProfile *profile)
{
    if (!profile || profileById(profile->id()))
        return;
    m_profiles << profile;
}

void WorkProfileManager::saveProfile(WorkProfile *profile)
{
    if (!profile)
        return;
    // Storing comes first: a new profile gets its row id here, and addProfile tells duplicates by
    // id. A profile already listed is stored again but not added twice.
    WorkProfileSettings().save(profile, currentControllerId());
    addProfile(profile);
}

void WorkProfileManager::removeProfile(WorkProfile *profile)
{
    if (!profile || !profile->isUserProfile())
        return;
    WorkProfileSettings().remove(profile);
    // A profile that was not listed gives -1 and is still deleted below, so the caller must drop
    // its pointer in that case too.
    const int at = m_profiles.indexOf(profile);
    if (at >= 0)
        m_profiles.removeAt(at);
    profile->deleteLater();
}

void WorkProfileManager::readConfigRates(WorkProfile *profile)
{
    if (Config *config = applicationConfig())
        readConfigRates(profile, *config);
}

void WorkProfileManager::readConfigRates(WorkProfile *profile, const Config &config)
{
    if (!profile)
        return;
    // A board reports only the axes it has: the others stay out of the maps,
    // as they do for a short value list. A value that may be stale (its read
    // failed) leaves the profile's own.
    for (int axis = 0; axis < kAxes; ++axis) {
        // The keys of the six axes follow one another: axis 3 (A) is read from $113.
        const int rateKey = ConfigKeys::AXIS_MAX_RATE_X + axis;
        if (config.isKnown(rateKey)) {
            controller::config::checkDouble(config.value(rateKey));
            profile->setMaxRate(axis, int(std::trunc(config.doubleValue(rateKey))));
        }
    }
    for (int axis = 0; axis < kAxes; ++axis) {
        const int accelerationKey = ConfigKeys::AXIS_ACCELERATION_X + axis;
        if (config.isKnown(accelerationKey)) {
            controller::config::checkDouble(config.value(accelerationKey));
            profile->setAcceleration(axis, int(std::trunc(config.doubleValue(accelerationKey))));
        }
    }
    if (config.isKnown(ConfigKeys::JUNCTION_DEVIATION)) {
        controller::config::checkDouble(config.value(ConfigKeys::JUNCTION_DEVIATION));
        profile->setJunctionDeviation(config.doubleValue(ConfigKeys::JUNCTION_DEVIATION));
    }
}

WorkProfile *WorkProfileManager::createProfileFromConfig() const
{
    auto *profile = new WorkProfile;
    // Without an application configuration nothing is read: the maps stay empty and the junction
    // deviation 0.
    readConfigRates(profile);
    profile->setName(QString());
    profile->setId(0);
    profile->setOverrideFeedRate(false);
    profile->setXyFeedRate(1000);
    profile->setUserProfile(true);
    return profile;
}

void WorkProfileManager::ensureBaseProfile()
{
    if (baseProfile())
        return;
    bool created = false;
    guarded("Creating the base work profile", [this, &created]() {
        WorkProfile *profile = createProfileFromConfig();
        profile->setName(tr("Basic"));
        // Must be set before the save, which derives the row's controller and its base mark from
        // it; a user profile would be stored for every controller.
        profile->setUserProfile(false);
        saveProfile(profile);
        // Not listed when its id is that of a listed one (a failed insert).
        if (!m_profiles.contains(profile))
            delete profile;
        created = true;
    });
    if (created)
        emit profilesLoaded();
}

void WorkProfileManager::syncBaseProfileWithConfig()
{
    WorkProfile *base = baseProfile();
    if (!base)
        return;
    guarded("Updating the base work profile", [this, base]() {
        readConfigRates(base);
        // Skipped when the reading throws: the row then keeps its former values, though the object
        // may already hold some new ones.
        saveProfile(base);
    });
}

void WorkProfileManager::syncBaseProfileWith(const Config &config)
{
    WorkProfile *base = baseProfile();
    if (!base)
        return;
    guarded("Updating the base work profile", [this, base, &config]() {
        readConfigRates(base, config);
        saveProfile(base);
    });
}

void WorkProfileManager::syncBaseProfileAfterWrites(const QStringList &confirmedLines, const Config *read)
{
    if (!baseProfile())
        return;
    if (read) {
        syncBaseProfileWith(*read);
        return;
    }
    controller::config::ConfigValues confirmed;
    for (const QString &line : confirmedLines) {
        const auto setting =
            controller::config::parseSettingLine(line, controller::config::SettingValue::MayBeEmpty);
        // A line that does not parse as a setting is passed over. "$110=8000" gives key 110 with
        // the value 8000, so of the base profile only the X max rate changes.
        if (setting && setting->key >= 0)
            confirmed.insert(setting->key, setting->value);
    }
    if (!confirmed.isEmpty())
        syncBaseProfileWith(Config(false, nullptr, confirmed));
}

void WorkProfileManager::applyProfile(const WorkProfile *profile)
{
    applyProfile(profile, applicationConfig());
}

void WorkProfileManager::applyProfile(const WorkProfile *profile, Config *config)
{
    if (!profile || !config)
        return;
    controller::CncInfo *info = MainProvider::instance() ? appCncInfo() : nullptr;
    const int axesCount = info ? info->axesCount() : 3;
    // The whole maps are used, not the truncating getters: a rate of 500.5 is written as 500.5,
    // and a held 0 can be told from an absent axis.
    const WorkProfile::Values rates = profile->maxRates();
    const WorkProfile::Values accelerations = profile->accelerations();
    // One announcement, with only the keys whose value changed.
    const controller::config::ConfigChangeScope scope(*config);
    config->setValue(ConfigKeys::JUNCTION_DEVIATION, profile->junctionDeviation());
    const auto write = [config](int key, const WorkProfile::Values &values, int axis) {
        // An axis the profile does not hold keeps the board's value.
        if (values.contains(axis))
            config->setValue(key + axis, values.value(axis));
    };
    for (int axis = 0; axis < 3; ++axis)
        write(ConfigKeys::AXIS_MAX_RATE_X, rates, axis);
    for (int axis = 0; axis < 3; ++axis)
        write(ConfigKeys::AXIS_ACCELERATION_X, accelerations, axis);
    // X, Y and Z are written whatever the count; A, B and C only when the controller has them: a
    // count of 4 adds axis 3 and stops there.
    for (int axis = 3; axis < kAxes && axis < axesCount; ++axis) {
        write(ConfigKeys::AXIS_MAX_RATE_X, rates, axis);
        write(ConfigKeys::AXIS_ACCELERATION_X, accelerations, axis);
    }
}

void WorkProfileManager::applyProfile(int id)
{
    // An id that is not listed gives null, and nothing is applied.
    applyProfile(id == 0 ? baseProfile() : profileById(id));
}

void WorkProfileManager::setBasicConfigRates()
{
    guarded("Applying the base work profile", [this]() { applyProfile(baseProfile()); });
}
