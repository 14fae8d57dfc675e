#include "nodes/WorkProfileManager.h"

#include "controller/ControllerAccessors.h"
#include "controller/config/ConfigKeys.h"
#include "nodes/ExecutiveNodeManager.h"

namespace {
WorkProfileManager *g_instance = nullptr;
}

WorkProfileManager::WorkProfileManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("WorkProfileManager"));
    g_instance = this;
}

WorkProfileManager::~WorkProfileManager()
{
    if (g_instance == this)
        g_instance = nullptr;
}

WorkProfileManager *WorkProfileManager::instance()
{
    return g_instance;
}

const WorkProfile *WorkProfileManager::profileById(int id) const
{
    for (const WorkProfile &profile : m_profiles) {
        if (profile.id == id)
            return &profile;
    }
    return nullptr;
}

void WorkProfileManager::applyProfile(const WorkProfile *profile, controller::config::Config *config) const
{
    if (!profile || !config)
        return;
    static const char *const axes[] = {"X", "Y", "Z", "A", "B", "C"};
    constexpr int firstMaxRateKey = 110;
    // One change for the whole profile.
    const controller::config::ConfigChangeScope scope(*config);
    for (int i = 0; i < 6; ++i) {
        const QString axis = QLatin1String(axes[i]);
        if (profile->maxRates.contains(axis))
            config->setValue(firstMaxRateKey + i, profile->maxRates.value(axis));
    }
}

std::optional<IExecutiveNodeManager::AppliedProfile> ExecutiveNodeManager::applyWorkProfile(int profileId)
{
    WorkProfileManager *profiles = WorkProfileManager::instance();
    const WorkProfile *profile = profiles ? profiles->profileById(profileId) : nullptr;
    if (!profile)
        return std::nullopt;
    profiles->applyProfile(profile, MainProvider::instance() ? appConfig() : nullptr);
    return AppliedProfile{profile->overrideFeedRate, int(profile->xyFeedRate)};
}
