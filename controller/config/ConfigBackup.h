#pragma once

#include "controller/config/Config.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace controller::config {

// The configuration backup file (".bkp") and the check of the setting lines
// that a restore or a settings upload would send.
//
// A backup file is plain 8-bit text in the system's encoding, every line
// ended by CR LF, the last one too: first the digest line, the MD5 of the
// data part as 32 lowercase hexadecimal digits; then the data part, one
// "$N=V" line per key of the configuration read, in ascending key order,
// each value exactly as the board reported it. The digest covers the data
// part byte for byte, line ends included, so a file whose data was edited
// to LF line ends is still taken when its digest was made over the data as
// stored. The comparison is to the letter: an uppercase digest or one with a
// trailing blank marks the file as damaged.

// Every key of the configuration, its value as held, in ascending key order.
QStringList backupLines(const Config &config);

// The whole file for the lines: digest line, then the lines.
QByteArray backupFileData(const QStringList &lines);

struct BackupContents
{
    enum Result {
        Valid,
        // The digest line does not match the data (also an empty file, which
        // has no digest line at all).
        Damaged,
        // A correct digest over no line at all.
        Empty,
    };
    Result result = Damaged;
    // The data lines as stored, without their line ends, blank ones kept;
    // empty unless the file is valid.
    QStringList lines;
};

// Reads a backup file's bytes. The digest line is the text up to the first
// LF, without a CR right before it; a last data line without a line end is
// read too.
BackupContents readBackupFile(const QByteArray &bytes);

// The setting lines of a restore or upload file: each line trimmed, blank
// ones dropped, the others must be settings ("$N=V" with a value the key
// takes). Only settings go to the board: a command line in a file ("$H",
// "G0X10", "!") would move or stop the machine.
struct SettingLinesCheck
{
    QStringList settings;
    // The file line numbers of the lines that are no setting; when there is
    // any, settings is empty and nothing is to be sent.
    QStringList refused;

    bool isClean() const { return refused.isEmpty(); }
};

// firstLine is the file line number of the first line given.
SettingLinesCheck checkSettingLines(const QStringList &lines, int firstLine);

} // namespace controller::config
