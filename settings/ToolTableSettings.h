#pragma once

#include <QList>
#include <QString>

class SettingsBase;

// One row of "tool_table": a numbered tool of one controller (controller 0:
// shared by every controller) with its length, radius, tool change position
// and a description. id 0 is a row not stored yet.
class ToolTableRecord
{
public:
    ToolTableRecord() = default;
    ToolTableRecord(int id, int controllerId, int toolNo, double length, double radius, double positionX,
                    double positionY, double positionZ, double positionA, const QString &description)
        : m_id(id), m_controllerId(controllerId), m_toolNo(toolNo), m_length(length), m_radius(radius),
          m_positionX(positionX), m_positionY(positionY), m_positionZ(positionZ), m_positionA(positionA),
          m_description(description)
    {
    }

    int id() const { return m_id; }
    void setId(int v) { m_id = v; }
    int controllerId() const { return m_controllerId; }
    void setControllerId(int v) { m_controllerId = v; }
    int toolNo() const { return m_toolNo; }
    void setToolNo(int v) { m_toolNo = v; }
    double length() const { return m_length; }
    void setLength(double v) { m_length = v; }
    double radius() const { return m_radius; }
    void setRadius(double v) { m_radius = v; }
    double positionX() const { return m_positionX; }
    void setPositionX(double v) { m_positionX = v; }
    double positionY() const { return m_positionY; }
    void setPositionY(double v) { m_positionY = v; }
    double positionZ() const { return m_positionZ; }
    void setPositionZ(double v) { m_positionZ = v; }
    double positionA() const { return m_positionA; }
    void setPositionA(double v) { m_positionA = v; }
    QString description() const { return m_description; }
    void setDescription(const QString &v) { m_description = v; }

private:
    int m_id = 0;
    int m_controllerId = 0;
    int m_toolNo = 0;
    double m_length = 0;
    double m_radius = 0;
    double m_positionX = 0;
    double m_positionY = 0;
    double m_positionZ = 0;
    double m_positionA = 0;
    QString m_description;
};

// The store of "tool_table". Stateless; each operation runs on the given
// database or the application's, and creates the table first when the
// database lacks it (the schema set-up does not create it). Failures are
// logged by the database: a load then gives an empty list, the writes still
// answer true.
class ToolTableSettings
{
public:
    // The controller's tools together with the shared ones (controller 0),
    // ascending tool number.
    QList<ToolTableRecord> loadTools(int controllerId, SettingsBase *db = nullptr) const;
    bool insertTool(const ToolTableRecord &record, SettingsBase *db = nullptr) const;
    bool updateTool(const ToolTableRecord &record, SettingsBase *db = nullptr) const;
    // insertTool for id 0, else updateTool.
    bool saveTool(const ToolTableRecord &record, SettingsBase *db = nullptr) const;
    void deleteTool(const ToolTableRecord &record, SettingsBase *db = nullptr) const;
    void deleteControllerTools(int controllerId, SettingsBase *db = nullptr) const;
    void deleteAllTools(SettingsBase *db = nullptr) const;
};
