#pragma once

#include <QList>
#include <QString>

class SettingsBase;

// One row of the tool database ("tool_database" of "config.db"); lengths
// and the radius in millimetres.
struct ToolDatabaseRecord
{
    int id = 0;
    int number = 0;
    double length = 0.0;
    double radius = 0.0;
    double measuredLength = 0.0;
    QString comment;
};

// Reads of the tool database. Only what program execution needs so far (the
// rows of a tool number, for the tool radius); the tool tables themselves are
// maintained by the tools library.
class ToolDatabaseSettings
{
public:
    // The application's configuration database, or the given one.
    explicit ToolDatabaseSettings(SettingsBase *base = nullptr);

    // The rows with the tool number, lowest id first; empty when there is
    // none, or no database (a failed statement is logged by the database).
    QList<ToolDatabaseRecord> loadToolsByNumber(int toolNumber) const;
    // A record without id (0) is inserted, one with an id updated; the row
    // id, 0 when the statement failed.
    int saveTool(const ToolDatabaseRecord &record) const;
    // Updates the row and the measured length of the tool holders that use it.
    bool updateTool(const ToolDatabaseRecord &record) const;
    // Deletes the row and unbinds the tool holders that used it.
    bool deleteTool(int id) const;

private:
    SettingsBase *m_base;
};
