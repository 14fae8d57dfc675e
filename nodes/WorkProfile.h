#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// A named set of motion limits: the G0 max rate and the acceleration of each
// axis (index 0 X, 1 Y, 2 Z, 3 A, 4 B, 5 C), the junction deviation ($11)
// and a working XY feed rate that may replace the feeds of the programs run
// under it. A controller has one base profile, made from its configuration;
// user profiles are shared by every controller.
//
// Rates and accelerations are set as whole numbers and kept as reals: a
// value read from the table may carry a fraction, and every getter by axis
// truncates toward zero. An axis the maps do not hold reads 0 and stays
// absent; nothing fills it.
//
// The creator owns a profile (the manager's list, or an editor for a new
// one not stored yet). It is a plain record: no signals.
class WorkProfile : public QObject
{
    Q_OBJECT
public:
    using Values = QMap<int, double>;

    explicit WorkProfile(QObject *parent = nullptr);
    WorkProfile(const QString &name, int id, const Values &maxRates, const Values &accelerations,
                double junctionDeviation, bool overrideFeedRate, int xyFeedRate, bool userProfile,
                QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The row id; 0 while the profile is not stored.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    // The G0 max rate of the axis, truncated; 0 when the map lacks the axis.
    int maxRate(int axis) const;
    // By axis letter "X" .. "C", exact and case-sensitive: any other text
    // (a small letter, "XY", an empty text) gives 0.
    int maxRate(const QString &axisName) const;
    void setMaxRate(int axis, int rate) { m_maxRates.insert(axis, rate); }
    // The smaller of the X and Y rates.
    int xyMaxRate() const;
    // The largest rate held, not truncated; 0 for an empty map or when every
    // rate is below 0.
    double maxAxisRate() const;

    int acceleration(int axis) const;
    void setAcceleration(int axis, int acceleration) { m_accelerations.insert(axis, acceleration); }

    Values maxRates() const { return m_maxRates; }
    Values accelerations() const { return m_accelerations; }
    // Whole maps as they were read (the storage's reader and the tests).
    void setMaxRates(const Values &rates) { m_maxRates = rates; }
    void setAccelerations(const Values &accelerations) { m_accelerations = accelerations; }

    double junctionDeviation() const { return m_junctionDeviation; }
    void setJunctionDeviation(double deviation) { m_junctionDeviation = deviation; }
    // The working XY feed rate replaces the programs' feeds.
    bool overrideFeedRate() const { return m_overrideFeedRate; }
    void setOverrideFeedRate(bool on) { m_overrideFeedRate = on; }
    // mm/min.
    int xyFeedRate() const { return m_xyFeedRate; }
    void setXyFeedRate(int rate) { m_xyFeedRate = rate; }
    // False for a controller's base profile.
    bool isUserProfile() const { return m_userProfile; }
    void setUserProfile(bool user) { m_userProfile = user; }

    // The axis index of a letter "X" .. "C"; -1 for any other text.
    static int axisIndex(const QString &axisName);

private:
    QString m_name;
    int m_id = 0;
    Values m_maxRates;
    Values m_accelerations;
    double m_junctionDeviation = 0.0;
    bool m_overrideFeedRate = false;
    int m_xyFeedRate = 0;
    bool m_userProfile = true;
};
