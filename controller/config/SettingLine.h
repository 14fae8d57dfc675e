#pragma once

#include <QString>

#include <optional>

namespace controller::config {

// A setting's line, "$N=V": the setting's number N in decimal digits and
// its value V, the rest of the line. The board reports its settings in such
// lines ("$$") and takes a new value in one; the host writes them, reads
// them back and reads them from files. This is the one reading and writing
// of that form.
struct SettingLine
{
    // N as written, and as a number: -1 when no int holds it (no setting
    // has such a number).
    QString number;
    int key = -1;
    QString value;
};

// A value may be empty in a line the host checks before writing it (the
// board refuses "$N=" itself); a line read as a setting's value needs one.
enum class SettingValue { Required, MayBeEmpty };

// The parts of the line, taken as it is: blanks around it or its value are
// the caller's to trim. Nothing when it is no setting line: no "$", no
// digits before the "=", no value where one is required, or a line break in
// the value.
std::optional<SettingLine> parseSettingLine(const QString &line, SettingValue rule = SettingValue::Required);

// "$N=V".
QString settingLine(int key, const QString &value);

} // namespace controller::config
