#pragma once

#include "input/Gamepad.h"

#include <QMap>
#include <QObject>
#include <QString>

// A stored bindings profile's key: its row id and name, ordered by id,
// then by name.
struct GamepadProfile
{
    int id = 0;
    QString name;

    bool operator<(const GamepadProfile &other) const
    {
        return id != other.id ? id < other.id : name < other.name;
    }
    bool operator==(const GamepadProfile &other) const { return id == other.id && name == other.name; }
};

// The bindings profiles in the table "gamepad_profile" of the configuration
// database, one column per gamepad signal: an integer hot-key action id, a
// macro id as braced text, or NULL for none. Every statement goes through
// the settings storage with bound values; a failed statement is logged
// there and reads as nothing stored. A short-lived object per use.
class GamepadSettings : public QObject
{
    Q_OBJECT
public:
    explicit GamepadSettings(QObject *parent = nullptr) : QObject(parent) {}

    bool exists(int id) const;
    // Updates the row of the profile's id, or inserts one under that id.
    void save(const GamepadProfile &profile, const GamepadBindings &bindings);
    // Every active row, the columns read by name as stored.
    QMap<GamepadProfile, GamepadBindings> load() const;
};
