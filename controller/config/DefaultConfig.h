#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace controller {

class CncInfo;

namespace config {

class Config;

// Writes one default value into the target map.
class Setter
{
public:
    explicit Setter(QMap<int, QString> *target) : m_target(target) {}
    virtual ~Setter() = default;

    // Creates or replaces the key's entry.
    virtual void set(int key, const QString &value);

protected:
    QMap<int, QString> *m_target;
};

// Writes per-axis keys only for the axes the board has (and accepts).
class AxisSetter : public Setter
{
public:
    AxisSetter(QMap<int, QString> *target, int axesCount) : Setter(target), m_axesCount(axesCount) {}

    void set(int key, const QString &value) override;
    virtual bool acceptsAxis(int axis) const;

private:
    int m_axesCount;
};

// Writes per-axis keys only for the axes driven by two motors.
class AutosquaringSetter : public AxisSetter
{
public:
    AutosquaringSetter(QMap<int, QString> *target, int axesCount, const CncInfo *info)
        : AxisSetter(target, axesCount)
        , m_info(info)
    {
    }

    bool acceptsAxis(int axis) const override;

private:
    const CncInfo *m_info;
};

// Writes per-encoder keys only for the encoders the board has.
class EncoderSetter : public Setter
{
public:
    EncoderSetter(QMap<int, QString> *target, int encodersCount) : Setter(target), m_encodersCount(encodersCount) {}

    void set(int key, const QString &value) override;

private:
    int m_encodersCount;
};

// Fills a map with the factory defaults of one board.
class DefaultConfigBuilder
{
public:
    DefaultConfigBuilder(const CncInfo *info, QMap<int, QString> *target) : m_info(info), m_target(target) {}

    // With keepControlChannel set, MAIN_CONTROL_CHANNEL ($452) is not written,
    // so applying the result leaves the board's control channel as it is.
    void build(bool keepControlChannel);

private:
    const CncInfo *m_info;
    QMap<int, QString> *m_target;
};

// Every key at zero ("0" or "0.0" by type), then the board defaults.
QMap<int, QString> defaultValues(const CncInfo &info);
// Only the values the builder writes, without MAIN_CONTROL_CHANNEL.
QMap<int, QString> defaultValuesOnly(const CncInfo &info);

// The values an editor of the motion settings proposes as defaults, for all
// six axes whatever the board has: the factory values above, except the
// maximum travels of X and Y, the rotary mask and the rotary axes'
// accelerations, which are proposed for a machine whose A, B and C axes are
// all rotary (1010 x 1200 travel, mask 56, 300 on A to C).
QMap<int, QString> proposedMotionValues();

// The main configuration the controller starts with.
Config *newDefaultConfig(const CncInfo &info, QObject *parent);
// The configuration a reset to factory settings writes: the board defaults
// only, so network settings and the control channel stay as they are.
Config *newResetConfig(const CncInfo &info, QObject *parent);

} // namespace config
} // namespace controller
