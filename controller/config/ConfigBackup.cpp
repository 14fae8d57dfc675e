/*
 * Turns a configuration into backup text and back, and sifts setting lines before they are sent.
 * On the way out, backupLines makes the lines and backupFileData puts their digest in front; on
 * the way in, readBackupFile checks that digest before it splits anything. Its lines are still raw
 * text, so checkSettingLines has to judge them separately.
 */
#include "controller/config/ConfigBackup.h"

#include "controller/config/SettingLine.h"

#include <QCryptographicHash>

namespace controller::config {

namespace {

QByteArray digestOf(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

} // namespace

QStringList backupLines(const Config &config)
{
    QStringList lines;
    const ConfigValues &values = config.values();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        lines << settingLine(it.key(), it.value());
    return lines;
}

QByteArray backupFileData(const QStringList &lines)
{
    QByteArray data;
    for (const QString &line : lines)
        data += line.toLocal8Bit() + "\r\n";
    return digestOf(data) + "\r\n" + data;
}

BackupContents readBackupFile(const QByteArray &bytes)
{
    // The result starts as Damaged, so the early return below needs no assignment.
    BackupContents contents;
    const int end = bytes.indexOf('\n');
    QByteArray digestLine = end < 0 ? bytes : bytes.left(end);
    if (digestLine.endsWith('\r'))
        digestLine.chop(1);
    // Without any LF the data is empty, so a file holding just the digest of no data ends as
    // Empty, not Damaged.
    const QByteArray data = end < 0 ? QByteArray() : bytes.mid(end + 1);
    if (digestLine != digestOf(data))
        return contents;
    if (data.isEmpty()) {
        contents.result = BackupContents::Empty;
        return contents;
    }
    QList<QByteArray> lines = data.split('\n');
    // The part after the last line end is no line.
    if (data.endsWith('\n'))
        lines.removeLast();
    for (QByteArray line : qAsConst(lines)) {
        if (line.endsWith('\r'))
            line.chop(1);
        contents.lines << QString::fromLocal8Bit(line);
    }
    contents.result = BackupContents::Valid;
    return contents;
}

SettingLinesCheck checkSettingLines(const QStringList &lines, int firstLine)
{
    SettingLinesCheck check;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const auto setting = parseSettingLine(line);
        if (!setting || setting->key < 0 || !valueError(setting->key, setting->value).isEmpty()) {
            // Blank lines count too: with firstLine 2, a bad entry at index 3 is reported as "5".
            check.refused << QString::number(firstLine + i);
            continue;
        }
        check.settings << line;
    }
    // One refused line empties the whole list, so a file is never applied in part.
    if (!check.refused.isEmpty())
        check.settings.clear();
    return check;
}

} // namespace controller::config
