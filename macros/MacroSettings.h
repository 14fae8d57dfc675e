#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class Macro;
class MacroAction;
class SettingsBase;

// The storage of the macros in the configuration database: user macros
// ("macros"), probe macros ("probe_macros"), tool-change macros
// ("tc_macros") and the parameter sets of the probing forms
// ("probe_params"); and the macro index counter "nextMacroIndex" of
// "local/settings.ini", a path taken relative to the working directory.
//
// It holds no macros: readers return new MacroAction objects that the caller
// owns; writers store a macro. Writers that take a database use it (the
// controller backup passes its target), otherwise, like the readers, the
// application's configuration database. Failed statements are logged by the
// database and not reported further: a failed read gives nothing, a failed
// insert leaves the macro's base id at 0 so the next save inserts it again.
class MacroSettings
{
public:
    using ParamSet = QMap<QString, double>;
    using ParamSets = QMap<int, ParamSet>;

    MacroSettings();

    // Every row of "macros", of all controllers; a controller_id that reads
    // as false (NULL, 0, empty text) makes a global macro.
    QList<MacroAction *> readMacros() const;
    // Probe macros get the indexes 1, 2, 3 ... in row order.
    QList<MacroAction *> readProbeMacros() const;
    QList<MacroAction *> readToolChangeMacros() const;
    // Refreshes index, name, description, script, hidden and show from the
    // "macros" row of the macro's uuid; nothing without such a row.
    void reloadMacro(Macro *macro) const;

    // Updates the row of the macro's uuid (its controller_id never changes),
    // or, for base id 0, inserts a row and gives the macro the new row id. A
    // new macro that belongs to a controller is stored under controllerId, a
    // global one with controller_id NULL. Returns the row id (0 when the
    // insert failed).
    int writeMacro(Macro *macro, int controllerId, SettingsBase *db = nullptr) const;
    void deleteMacroRows(int rowId) const;

    bool probeMacroExists(int rowId, SettingsBase *db = nullptr) const;
    // Updates the row of the base id, or inserts the macro under that id.
    void writeProbeMacro(MacroAction *macro, SettingsBase *db = nullptr) const;
    bool toolChangeMacroExists(int rowId, SettingsBase *db = nullptr) const;
    void writeToolChangeMacro(Macro *macro, SettingsBase *db = nullptr) const;

    // Row id -> every parameter column as a double; flags read as 0.0 or 1.0.
    ParamSets readProbeParams() const;
    // Writes one column of one set; a name that is no column of
    // "probe_params" runs no statement and is logged.
    void updateProbeParam(int rowId, const QString &column, const QVariant &value, SettingsBase *db = nullptr) const;
    // Inserts each set under its own row id, with every parameter column.
    void insertProbeParams(const ParamSets &sets, SettingsBase *db = nullptr) const;

    // 0 when the file or the key is missing.
    int readNextMacroIndex() const;
    void writeNextMacroIndex(int index) const;

    // The counter file, below the base directory (empty: the working directory).
    QString counterFile() const;

private:
    // Updates the macro's row of the library table (exists) or inserts it
    // under its base id; a hot key (not null) goes to the table's own column.
    void writeMacroRow(const QString &table, const Macro &macro, const QString &hotKey, bool exists,
                       SettingsBase *db) const;

    QString m_baseDir;
};
