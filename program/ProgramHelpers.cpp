/*
 * Tells file kinds apart by the end of the name alone, without opening the file.
 */
#include "program/ProgramHelpers.h"

bool isGcodeFile(const QString &fileName)
{
    // Each suffix needs its own entry: "a.ncc" does not end in ".nc".
    static const char *const suffixes[] = {".txt", ".nc", ".ncc", ".cnc", ".ngc", ".tap", ".gcode"};
    for (const char *suffix : suffixes) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isDxfFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive);
}

bool isHeightMapFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".map"), Qt::CaseInsensitive);
}
