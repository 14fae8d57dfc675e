/*
 * Maps the state names of status reports to enum values, and enum values to translated texts. Both
 * lookups read one table, built from a static array and keyed by the status: the text lookup goes
 * by key, the name lookup walks the values.
 */
#include "controller/DeviceStatus.h"

#include <QMap>
#include <QPair>

namespace controller {

namespace {

// One state with its two texts. They are plain C strings, so the array needs no QString before the
// table is built.
struct Entry
{
    DeviceStatus::Status status;
    // Compared whole and with case: "Hold:0" and "Hold:1" are separate states although both
    // display as "Hold", and a bare "Hold" matches neither.
    const char *reportText;
    const char *displayText;
};

// The macro only marks the texts for the translation tools; the translation itself happens in tr()
// when the table is built.
const Entry entries[] = {
    {DeviceStatus::UNKNOWN, "Unknown", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Unknown")},
    {DeviceStatus::IDLE, "Idle", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Idle")},
    {DeviceStatus::ALARM, "Alarm", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Alarm")},
    {DeviceStatus::RUN, "Run", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Run")},
    {DeviceStatus::HOME, "Home", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Home")},
    {DeviceStatus::HOLD0, "Hold:0", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Hold")},
    {DeviceStatus::HOLD1, "Hold:1", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Hold")},
    {DeviceStatus::QUEUE, "Queue", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Queue")},
    {DeviceStatus::CHECK, "Check", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Check")},
    {DeviceStatus::DOOR0, "Door:0", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Door")},
    {DeviceStatus::JOG, "Jog", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Jog")},
    {DeviceStatus::DOOR1, "Door:1", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Door")},
    {DeviceStatus::DOOR2, "Door:2", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Door")},
    {DeviceStatus::DOOR3, "Door:3", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Door")},
    {DeviceStatus::DOOR4, "Door:4", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Door")},
    {DeviceStatus::DISCONECTED, "Disconected", QT_TRANSLATE_NOOP("controller::DeviceStatus", "Disconected")},
};

using Table = QMap<DeviceStatus::Status, QPair<QString, QString>>;

// Built once, on first use; the display texts follow the language active then.
const Table &table()
{
    // A function-local static is initialized once even if several threads arrive together, and is
    // only read afterwards.
    static const Table built = []() {
        Table t;
        for (const Entry &e : entries)
            t.insert(e.status, qMakePair(QString::fromLatin1(e.reportText), DeviceStatus::tr(e.displayText)));
        return t;
    }();
    return built;
}

} // namespace

DeviceStatus::Status DeviceStatus::statusFromName(const QString &reportText)
{
    const Table &t = table();
    for (auto it = t.constBegin(); it != t.constEnd(); ++it) {
        if (it.value().first == reportText)
            return it.key();
    }
    return UNKNOWN;
}

QString DeviceStatus::statusText(Status status)
{
    // A status without an entry yields a default pair, hence an empty text.
    return table().value(status).second;
}

} // namespace controller
