#pragma once

#include <QList>
#include <QString>

class SettingsBase;

// One row of the tool database ("tool_database" of "config.db"), shared by
// every controller of the database. Lengths and the radius in millimetres;
// id 0 is a tool not stored yet.
class ToolDatabaseRecord
{
public:
    ToolDatabaseRecord() = default;
    ToolDatabaseRecord(int id, int toolDbNo, double length, double radius, double measuredLength,
                       const QString &comment)
        : m_id(id), m_toolDbNo(toolDbNo), m_length(length), m_radius(radius), m_measuredLength(measuredLength),
          m_comment(comment)
    {
    }

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    int toolDbNo() const { return m_toolDbNo; }
    void setToolDbNo(int number) { m_toolDbNo = number; }
    double length() const { return m_length; }
    void setLength(double length) { m_length = length; }
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    // The machine Z at which the tool touched the tool setter; every holder
    // bound to the tool carries the same value.
    double measuredLength() const { return m_measuredLength; }
    void setMeasuredLength(double length) { m_measuredLength = length; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }

    bool operator==(const ToolDatabaseRecord &o) const
    {
        return m_id == o.m_id && m_toolDbNo == o.m_toolDbNo && m_length == o.m_length && m_radius == o.m_radius
               && m_measuredLength == o.m_measuredLength && m_comment == o.m_comment;
    }
    bool operator!=(const ToolDatabaseRecord &o) const { return !(*this == o); }

private:
    int m_id = 0;
    int m_toolDbNo = 0;
    double m_length = 0.0;
    double m_radius = 0.0;
    double m_measuredLength = 0.0;
    QString m_comment;
};

// The store of the tool database. Stateless: every call reads or writes the
// database it is given, or the application's when it is given none.
//
// The table does not keep tool numbers unique; its writers do, and every
// lookup by number takes the row with the lowest id. Holders refer to tools
// by row id: updating a tool copies its measured length into its holders, and
// deleting tools first takes them out of their holders. Such pairs of
// statements run in one transaction (joining one the caller has open), so a
// failure leaves both tables as they were.
//
// Failures are logged by the database; reads then give empty lists (or
// false), inserts id 0.
class ToolDatabaseSettings
{
public:
    QList<ToolDatabaseRecord> loadTools(SettingsBase *db = nullptr) const;
    // False, and the record untouched, when there is no such row.
    bool loadTool(int id, ToolDatabaseRecord &record, SettingsBase *db = nullptr) const;
    // The rows with the number, lowest id first.
    QList<ToolDatabaseRecord> loadToolsByNumber(int toolNumber, SettingsBase *db = nullptr) const;
    // The distinct tool numbers, ascending.
    QList<int> toolNumbers(SettingsBase *db = nullptr) const;

    // The new row id (0 after a failure); the record keeps its own id.
    int insertTool(const ToolDatabaseRecord &record, SettingsBase *db = nullptr) const;
    // Writes the row with the record's id and its measured length into the
    // holders bound to it, both or neither. True also when no row has the
    // id; false when a statement failed (nothing changed then).
    bool updateTool(const ToolDatabaseRecord &record, SettingsBase *db = nullptr) const;
    // Inserts a record with id 0 (the new id), else updates it (1); 0 after
    // a failure.
    int saveTool(const ToolDatabaseRecord &record, SettingsBase *db = nullptr) const;
    // Unbinds the tool from its holders, then deletes it.
    void deleteTool(int id, SettingsBase *db = nullptr) const;
    void deleteTool(const ToolDatabaseRecord &record, SettingsBase *db = nullptr) const
    {
        deleteTool(record.id(), db);
    }
    // Unbinds every holder, then deletes every tool; ids are not reused.
    void deleteAllTools(SettingsBase *db = nullptr) const;
};
