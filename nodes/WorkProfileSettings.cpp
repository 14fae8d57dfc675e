/*
 * Stores work profiles in the table work_profile and picks the one a task runs under. load turns
 * rows into new profiles, dropping or replacing values out of range; save writes a profile as a
 * new row or over its own, and remove deletes the row. These three use the given database or fall
 * back to the application's. The axis maps travel as comma lists, written by joinValues and read
 * by parseValues, so both have to keep to the same order. profileFor does not read the table: it
 * looks in the manager's loaded list.
 */
#include "nodes/WorkProfileSettings.h"

#include "core/Format.h"
#include "core/MainProvider.h"
#include "execution/TaskAttributes.h"
#include "nodes/DamagedRows.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "settings/SettingsAttribute.h"
#include "settings/SettingsBase.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cmath>

namespace {

constexpr int kAxes = 6;

} // namespace

WorkProfileSettings::WorkProfileSettings(QObject *parent)
    : QObject(parent)
{
}

SettingsBase *WorkProfileSettings::databaseOr(SettingsBase *database)
{
    if (database)
        return database;
    MainProvider *provider = MainProvider::instance();
    // Null without an application: load then gives an empty list, and save and remove do nothing.
    return provider ? provider->settingsBase() : nullptr;
}

QString WorkProfileSettings::joinValues(const WorkProfile::Values &values)
{
    QStringList pieces;
    // The map runs in ascending axis order and the text carries no axis numbers: parseValues takes
    // the place of each piece as its axis. X 8000, Y 6000 and Z 3000 are written in that order.
    for (double value : values)
        pieces << formatGcodeNumber(value);
    return pieces.join(QLatin1Char(','));
}

WorkProfile::Values WorkProfileSettings::parseValues(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    WorkProfile::Values values;
    // Pieces beyond the sixth are ignored, and a short list leaves the remaining axes absent.
    for (int axis = 0; axis < kAxes && axis < pieces.size(); ++axis) {
        bool ok = false;
        const double value = pieces.at(axis).trimmed().toDouble(&ok);
        // Text that is no number reads as 0: "8000, 6000,x" gives 8000, 6000 and 0.
        values.insert(axis, ok ? value : 0.0);
    }
    return values;
}

namespace {

// The values of one axis list within [low, high]; an axis that holds
// anything else is left out (the board keeps its own value), noted.
WorkProfile::Values boundedValues(const QString &text, double low, double high, const QString &profile,
                                  const QString &column, QStringList *faults)
{
    WorkProfile::Values values = WorkProfileSettings::parseValues(text);
    bool damaged = false;
    for (auto it = values.begin(); it != values.end();) {
        if (std::isfinite(it.value()) && it.value() >= low && it.value() <= high) {
            ++it;
            continue;
        }
        damaged = true;
        // erase returns the next entry, so the iterator is advanced only in the branch above. From
        // "-5,6000" with a low of 0, axis 0 goes and axis 1 keeps its 6000.
        it = values.erase(it);
    }
    // One fault for the column with its whole text, however many axes were dropped.
    if (damaged && faults)
        *faults << damagedRowFault(WorkProfileSettings::tr("work profile"), profile, column, text,
                                   WorkProfileSettings::tr("each %1 to %2").arg(formatGcodeNumber(low), formatGcodeNumber(high)),
                                   WorkProfileSettings::tr("the board keeps its own value on those axes"));
    return values;
}

} // namespace

QList<WorkProfile *> WorkProfileSettings::load(int controllerId, SettingsBase *database, QStringList *faults) const
{
    QList<WorkProfile *> profiles;
    SettingsBase *db = databaseOr(database);
    if (!db)
        return profiles;
    // Controller 0 marks the user profiles, which every controller shares. The descending order
    // puts the base profile first.
    const auto query = db->executeQuery(
        QStringLiteral("SELECT P.id, P.name, P.g0_velocity, P.acceleration, P.junction_deviation, "
                       "P.override_gcode_xy_feedrate, P.xy_feed_rate, P.controller_id, P.base_profile "
                       "FROM work_profile P WHERE P.controller_id IN (0, :controller_id) ORDER BY P.base_profile DESC;"),
        {{QStringLiteral(":controller_id"), controllerId}});
    while (query->next()) {
        auto *profile = new WorkProfile;
        profile->setId(query->value(QStringLiteral("id")).toInt());
        profile->setName(query->value(QStringLiteral("name")).toString());
        const QString name = profile->name();
        // Each becomes a setting of the board when the profile is applied,
        // the feed a program's XY feed: within the editor's fields.
        profile->setMaxRates(boundedValues(query->value(QStringLiteral("g0_velocity")).toString(), 0.0, maxRate, name,
                                           QStringLiteral("g0_velocity"), faults));
        profile->setAccelerations(boundedValues(query->value(QStringLiteral("acceleration")).toString(), 0.0,
                                                maxAcceleration, name, QStringLiteral("acceleration"), faults));
        const QVariant junction = query->value(QStringLiteral("junction_deviation"));
        const double deviation = junction.toDouble();
        // NULL is no damage: the default is taken without a fault, unlike a value outside the
        // range.
        if (junction.isNull()) {
            profile->setJunctionDeviation(defaultJunctionDeviation);
        } else if (std::isfinite(deviation) && deviation >= minJunctionDeviation && deviation <= maxJunctionDeviation) {
            profile->setJunctionDeviation(deviation);
        } else {
            profile->setJunctionDeviation(defaultJunctionDeviation);
            if (faults)
                *faults << damagedRowFault(tr("work profile"), name, QStringLiteral("junction_deviation"),
                                           junction.toString(),
                                           tr("%1 to %2").arg(formatGcodeNumber(minJunctionDeviation),
                                                              formatGcodeNumber(maxJunctionDeviation)),
                                           tr("it is taken as %1").arg(formatGcodeNumber(defaultJunctionDeviation)));
        }
        profile->setOverrideFeedRate(query->value(QStringLiteral("override_gcode_xy_feedrate")).toBool());
        const QVariant feed = query->value(QStringLiteral("xy_feed_rate"));
        // Read in 64 bits and checked before the cast to int: 4294967297 fails the range check,
        // where a narrowed value would pass as 1.
        qint64 xyFeed = 0;
        if (feed.isNull()) {
            profile->setXyFeedRate(defaultXyFeedRate);
        } else if (settings_detail::readInteger(feed, xyFeed) && xyFeed >= 0 && xyFeed <= qint64(maxRate)) {
            profile->setXyFeedRate(int(xyFeed));
        } else {
            profile->setXyFeedRate(defaultXyFeedRate);
            if (faults)
                *faults << damagedRowFault(tr("work profile"), name, QStringLiteral("xy_feed_rate"), feed.toString(),
                                           tr("0 to %1").arg(formatGcodeNumber(maxRate)),
                                           tr("it is taken as %1").arg(defaultXyFeedRate));
        }
        // The column has the opposite sense of the flag; NULL reads as false, which makes a user
        // profile.
        profile->setUserProfile(!query->value(QStringLiteral("base_profile")).toBool());
        profiles << profile;
    }
    return profiles;
}

int WorkProfileSettings::save(WorkProfile *profile, int controllerId, SettingsBase *database) const
{
    SettingsBase *db = databaseOr(database);
    // Nothing is stored here: the id comes back unchanged, or 0 for a null profile.
    if (!profile || !db)
        return profile ? profile->id() : 0;
    // One set of values serves both statements. A base profile of controller 7 is bound with
    // controller_id 7 and base_profile 1, a user profile with 0 and 0, which is how load finds
    // them again.
    const QVariantMap bindings{
        {QStringLiteral(":name"), profile->name()},
        {QStringLiteral(":id"), profile->id()},
        {QStringLiteral(":controller_id"), profile->isUserProfile() ? 0 : controllerId},
        {QStringLiteral(":g0_velocity"), joinValues(profile->maxRates())},
        {QStringLiteral(":acceleration"), joinValues(profile->accelerations())},
        {QStringLiteral(":junction_deviation"), profile->junctionDeviation()},
        {QStringLiteral(":override_gcode_xy_feedrate"), profile->overrideFeedRate()},
        {QStringLiteral(":xy_feed_rate"), profile->xyFeedRate()},
        {QStringLiteral(":base_profile"), profile->isUserProfile() ? 0 : 1},
    };
    // Id 0 means there is no row yet. The update leaves controller_id alone, so a row stays with
    // the controller it was made for, and the id is returned whatever became of the statement.
    if (profile->id() != 0) {
        db->execute(QStringLiteral("UPDATE work_profile SET name = :name, g0_velocity = :g0_velocity, "
                                   "acceleration = :acceleration, junction_deviation = :junction_deviation, "
                                   "override_gcode_xy_feedrate = :override_gcode_xy_feedrate, "
                                   "xy_feed_rate = :xy_feed_rate, base_profile = :base_profile WHERE id = :id"),
                    bindings);
        return profile->id();
    }
    const std::optional<int> id = db->executeInsert(
        QStringLiteral("INSERT INTO work_profile (name, controller_id, g0_velocity, acceleration, junction_deviation, "
                       "override_gcode_xy_feedrate, xy_feed_rate, base_profile) VALUES (:name, :controller_id, "
                       ":g0_velocity, :acceleration, :junction_deviation, :override_gcode_xy_feedrate, :xy_feed_rate, "
                       ":base_profile);"),
        bindings);
    // A failed insert leaves the id at 0, so the next save tries an insert again.
    profile->setId(id.value_or(0));
    return profile->id();
}

void WorkProfileSettings::remove(const WorkProfile *profile, SettingsBase *database) const
{
    SettingsBase *db = databaseOr(database);
    if (!profile || !db)
        return;
    // Only the row goes; the object, and a list that holds it, are left to the caller.
    db->execute(QStringLiteral("DELETE FROM work_profile WHERE id = :id"), {{QStringLiteral(":id"), profile->id()}});
}

WorkProfile *WorkProfileSettings::profileFor(const TaskAttributes &attributes)
{
    return profileFor(attributes.overrideWorkProfile(), attributes.workProfile(), attributes.selectedExecutors());
}

WorkProfile *WorkProfileSettings::profileFor(bool overrideWorkProfile, int workProfileId,
                                             const QList<int> &selectedExecutors)
{
    // A profile returned from here belongs to the manager's list; the caller must not delete it.
    WorkProfileManager *profiles = WorkProfileManager::instance();
    if (!profiles)
        return nullptr;
    // The task's own choice wins without a fallback: an id that is not listed gives null, not the
    // head's profile.
    if (overrideWorkProfile)
        return profiles->profileById(workProfileId);
    if (selectedExecutors.isEmpty())
        return nullptr;
    ExecutiveNodeManager *nodes = MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
    // Only the first selected executor counts: for 4 and 9, node 4 decides. A missing node or an
    // unlisted profile id gives null.
    const executivenode::ExecutiveNode *node = nodes ? nodes->nodeById(selectedExecutors.first()) : nullptr;
    return node ? profiles->profileById(node->workProfileId()) : nullptr;
}
