/*
 * Answers questions about a profile's limits from two maps keyed by axis index: a letter is turned
 * into its index first, and the getters by axis give whole numbers while maxAxisRate keeps the
 * fraction.
 */
#include "nodes/WorkProfile.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

int truncated(double value)
{
    // Cuts toward zero: 1500.9 gives 1500 and -0.5 gives 0. The value has to fit an int.
    return int(std::trunc(value));
}

} // namespace

WorkProfile::WorkProfile(QObject *parent)
    : QObject(parent)
{
}

WorkProfile::WorkProfile(const QString &name, int id, const Values &maxRates, const Values &accelerations,
                         double junctionDeviation, bool overrideFeedRate, int xyFeedRate, bool userProfile,
                         QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_id(id)
    , m_maxRates(maxRates)
    , m_accelerations(accelerations)
    , m_junctionDeviation(junctionDeviation)
    , m_overrideFeedRate(overrideFeedRate)
    , m_xyFeedRate(xyFeedRate)
    , m_userProfile(userProfile)
{
}

int WorkProfile::axisIndex(const QString &axisName)
{
    static const QStringList names{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                                   QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // The place in the list is the key of the maps, so the order must stay: "Z" gives 2.
    return names.indexOf(axisName);
}

int WorkProfile::maxRate(int axis) const
{
    return truncated(m_maxRates.value(axis, 0.0));
}

int WorkProfile::maxRate(const QString &axisName) const
{
    const int axis = axisIndex(axisName);
    return axis < 0 ? 0 : maxRate(axis);
}

int WorkProfile::xyMaxRate() const
{
    // An absent axis counts as 0, so a profile with X 8000 and no Y gives 0.
    return std::min(maxRate(0), maxRate(1));
}

double WorkProfile::maxAxisRate() const
{
    double largest = 0.0;
    for (double rate : m_maxRates)
        largest = std::max(largest, rate);
    return largest;
}

int WorkProfile::acceleration(int axis) const
{
    return truncated(m_accelerations.value(axis, 0.0));
}
