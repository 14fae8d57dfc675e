#pragma once

#include "core/Vector.h"
#include "settings/SettingsStorage.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

// What belongs to each controller board the program has met rather than to
// the user: the automatic tool changer's parameters, the tool length
// measurement after a tool change, a tool table and the tool in the spindle. Kept in "cnc_cfg.ini"
// beside the program, one group per board named "<model>_<serial>".
//
// The whole file is read when the object is made; the record of the
// connected board is chosen by cncKey and edited in place through
// currentConfig. The file is written only by save (and once more when the
// object goes), which rewrites it whole: groups and keys that no record holds
// are dropped.
//
// A value that cannot be read, or a number outside the range its widget
// offers (whole numbers read in 64 bits), a rotary axis or a macro id that
// names none, a group that stands twice in the file and keys outside every
// group keep their defaults (or are merged, or dropped), with a warning; the
// file is then kept as "cnc_cfg.ini.bak" at once and the operator is told
// (SettingsFileGuard), as for "settings.ini".
class CncSettings : public Settings
{
public:
    struct AtcSettings
    {
        bool atcEnable = false;
        int atcType = 0;
        // One of the controller's axis keys "X" .. "C".
        QString atcRotaryAxis = QStringLiteral("A");
        double atcToolUnloadOffsetX = 0;
        double atcToolUnloadOffsetY = 0;
        double atcToolUnloadOffsetZ = 0;
        double atcFastRateXY = 1200;
        double atcSlowRateXY = 1000;
        double atcFastRateZ = 2000;
        double atcSlowRateZ = 500;
        double atcRotaryRate = 3600;
        // G-code commands separated by ";".
        QString atcReleaseToolCommands = QStringLiteral("M9;G4P1");
        QString atcGrabToolCommands = QStringLiteral("M7;G4P1");
        QString atcMacroName = QStringLiteral("M6");
        QUuid atcMacroId;

        bool operator==(const AtcSettings &other) const;
        bool operator!=(const AtcSettings &other) const { return !(*this == other); }
    };

    struct AtcToolMeasure
    {
        bool atcToolMeasureEnable = false;
        double atcToolMeasureXPos = 0;
        double atcToolMeasureYPos = 0;
        double atcToolMeasureZPos = 0;
        double atcToolMeasureProbeXYSpeed = 2000;
        double atcToolMeasureProbeZSpeed = 1000;
        // Index into "X", "Y", "Z".
        int atcToolMeasureAxis = 2;
        double atcToolMeasureProbeSearchRate = 100;
        double atcToolMeasureProbePulloff = 1;
        double atcToolMeasureProbeLocateRate = 10;
        QString atcToolMeasureMacroName = QStringLiteral("M421");
        QUuid atcToolMeasureMacroId;

        bool operator==(const AtcToolMeasure &other) const;
        bool operator!=(const AtcToolMeasure &other) const { return !(*this == other); }
    };

    struct ToolEntry
    {
        double length = 0;
        double radius = 0;
        // The tool change position X, Y, Z, A.
        Vector4D position;
        QString description;

        bool operator==(const ToolEntry &other) const;
        bool operator!=(const ToolEntry &other) const { return !(*this == other); }
    };

    struct ToolsTable
    {
        // Kept equal to the number of tools by the record's users.
        int toolTableSize = 0;
        QList<ToolEntry> tools;

        bool operator==(const ToolsTable &other) const;
        bool operator!=(const ToolsTable &other) const { return !(*this == other); }
    };

    // The tool in the board's spindle as the program last knew it: kept
    // across resets, reconnects and restarts. Not known for a board the
    // program has not met, and after a tool change that was cut off.
    struct SpindleTool
    {
        bool known = false;
        int tool = 0;

        bool operator==(const SpindleTool &other) const { return known == other.known && tool == other.tool; }
        bool operator!=(const SpindleTool &other) const { return !(*this == other); }
    };

    struct CncConfig
    {
        AtcSettings atcSettings;
        AtcToolMeasure atcToolMeasure;
        ToolsTable toolsTable;
        SpindleTool spindleTool;

        bool operator==(const CncConfig &other) const;
        bool operator!=(const CncConfig &other) const { return !(*this == other); }
    };

    // "cnc_cfg.ini" beside the program, loaded at once.
    CncSettings();
    // The file at the path, loaded at once.
    explicit CncSettings(const QString &fileName);
    // Saves once more.
    ~CncSettings() override;

    static QString defaultFilePath();

    // Chooses the record of the board: the group of the model text and the
    // board serial. Neither creates nor saves a record.
    void cncKey(const QString &model, const QString &serial);
    QString currentKey() const { return m_currentKey; }
    // The group name of a board. A "/" or "\" (which the settings file would
    // take for nested groups) and "%" are written as %2F, %5C and %25.
    static QString boardGroup(const QString &model, const QString &serial);

    // The record of the current board, made with the defaults when there is
    // none; changes stay in memory until save. Before the first cncKey this
    // is the record of no board, which is never written.
    CncConfig &currentConfig();
    const QMap<QString, CncConfig> &records() const { return m_records; }

    // Rewrites the file with every record; false, with an error logged, when
    // it could not be written, and the operator is told (once until a save
    // succeeds again).
    bool save();
    // Reads every group of the file into the records (done when the object is made).
    void load();

    // The most tools a table holds: more than any tool changer has. A larger
    // size in the file marks it damaged.
    static constexpr int maxTools = 1000;

    // The group names that stand more than once in the file, in file order.
    static QStringList repeatedGroups(const QString &fileName);

private:
    // save without telling anybody.
    bool write();
    void loadGroup(CncConfig &config);
    void loadTools(ToolsTable &table);
    void saveGroup(const CncConfig &config);
    template<typename T>
    void read(const QString &key, T &field);
    // A value that cannot be read, or a number outside the range (or not
    // finite), keeps the field as it is and is reported with the file.
    template<typename T>
    void readInRange(const QString &key, T &field, double minimum, double maximum);

    QString m_currentKey;
    QMap<QString, CncConfig> m_records;
    SettingsFileGuard m_fileGuard{"[cnc_cfg]"};
    bool m_failureTold = false;
};
