/*
 * Reads and writes single configuration values by key, and keeps the program-wide count behind
 * isQuiet(). Reads ask contains() first, so a missing key is told apart from a stored 0.
 */
#include "ui/properties/PropertyValues.h"

#include "controller/config/Config.h"

#include <QDebug>

namespace propvalue {

using controller::config::Config;

namespace {
// A count instead of a flag lets QuietSaves objects nest: with two alive, the end of the inner one
// leaves 1 and isQuiet() stays true.
int s_quiet = 0;
}

QuietSaves::QuietSaves()
{
    ++s_quiet;
}

QuietSaves::~QuietSaves()
{
    --s_quiet;
}

bool isQuiet()
{
    return s_quiet > 0;
}

bool readInt(const Config *config, int key, int *out)
{
    if (!config || !config->contains(key))
        return false;
    *out = controller::config::toInt(config->values().value(key));
    return true;
}

bool readDouble(const Config *config, int key, double *out)
{
    if (!config || !config->contains(key))
        return false;
    *out = controller::config::toDouble(config->values().value(key));
    return true;
}

void writeInt(Config *config, int key, int value)
{
    if (config)
        config->setValue(key, value);
}

void writeBool(Config *config, int key, bool on)
{
    writeInt(config, key, on ? 1 : 0);
}

void writeDouble(Config *config, int key, double value)
{
    if (config)
        config->setValue(key, value);
}

bool writeBit(Config *config, int key, int bit, bool on)
{
    int value = 0;
    if (!readInt(config, key, &value)) {
        qWarning() << "[config]"
                   << "Setting not written, the configuration lacks it:" << key;
        return false;
    }
    // From the value 5, bit 1 on gives 7, and bit 2 off gives 1.
    if (on)
        value |= 1 << bit;
    else
        value &= ~(1 << bit);
    writeInt(config, key, value);
    return true;
}

} // namespace propvalue
