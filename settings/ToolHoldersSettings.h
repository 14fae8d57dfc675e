#pragma once

#include <QList>
#include <QString>

class SettingsBase;

// One pocket of a controller's tool magazine ("tool_holders"), with the
// columns of its bound tool joined from "tool_database". The first nine
// fields are the holder's own and are what the store writes; the last five
// are copies of the tool's and are never written to "tool_holders". A holder
// without a tool (tool_db_id 0), or bound to a row that no longer exists,
// has the tool fields at 0.
class ToolHolderRecord
{
public:
    ToolHolderRecord() = default;
    ToolHolderRecord(int id, int controllerId, int holderNo, int toolDbId, double positionX, double positionY,
                     double positionZ, double positionRotary, double measuredLength, double length, double radius,
                     double dbMeasuredLength, const QString &comment, int toolDbNo)
        : m_id(id), m_controllerId(controllerId), m_holderNo(holderNo), m_toolDbId(toolDbId), m_positionX(positionX),
          m_positionY(positionY), m_positionZ(positionZ), m_positionRotary(positionRotary),
          m_measuredLength(measuredLength), m_length(length), m_radius(radius), m_dbMeasuredLength(dbMeasuredLength),
          m_comment(comment), m_toolDbNo(toolDbNo)
    {
    }

    int id() const { return m_id; }
    void setId(int v) { m_id = v; }
    int controllerId() const { return m_controllerId; }
    void setControllerId(int v) { m_controllerId = v; }
    // 1 to n in magazine order: the slot of the controller's tool table.
    int holderNo() const { return m_holderNo; }
    void setHolderNo(int v) { m_holderNo = v; }
    // The row id of the bound tool; 0 for none.
    int toolDbId() const { return m_toolDbId; }
    void setToolDbId(int v) { m_toolDbId = v; }
    double positionX() const { return m_positionX; }
    void setPositionX(double v) { m_positionX = v; }
    double positionY() const { return m_positionY; }
    void setPositionY(double v) { m_positionY = v; }
    double positionZ() const { return m_positionZ; }
    void setPositionZ(double v) { m_positionZ = v; }
    double positionRotary() const { return m_positionRotary; }
    void setPositionRotary(double v) { m_positionRotary = v; }
    // The holder's own copy of the bound tool's measured length.
    double measuredLength() const { return m_measuredLength; }
    void setMeasuredLength(double v) { m_measuredLength = v; }
    double length() const { return m_length; }
    void setLength(double v) { m_length = v; }
    double radius() const { return m_radius; }
    void setRadius(double v) { m_radius = v; }
    double dbMeasuredLength() const { return m_dbMeasuredLength; }
    void setDbMeasuredLength(double v) { m_dbMeasuredLength = v; }
    QString comment() const { return m_comment; }
    void setComment(const QString &v) { m_comment = v; }
    int toolDbNo() const { return m_toolDbNo; }
    void setToolDbNo(int v) { m_toolDbNo = v; }

    bool operator==(const ToolHolderRecord &o) const
    {
        return m_id == o.m_id && m_controllerId == o.m_controllerId && m_holderNo == o.m_holderNo
               && m_toolDbId == o.m_toolDbId && m_positionX == o.m_positionX && m_positionY == o.m_positionY
               && m_positionZ == o.m_positionZ && m_positionRotary == o.m_positionRotary
               && m_measuredLength == o.m_measuredLength && m_length == o.m_length && m_radius == o.m_radius
               && m_dbMeasuredLength == o.m_dbMeasuredLength && m_comment == o.m_comment
               && m_toolDbNo == o.m_toolDbNo;
    }

private:
    int m_id = 0;
    int m_controllerId = 0;
    int m_holderNo = 0;
    int m_toolDbId = 0;
    double m_positionX = 0;
    double m_positionY = 0;
    double m_positionZ = 0;
    double m_positionRotary = 0;
    double m_measuredLength = 0;
    double m_length = 0;
    double m_radius = 0;
    double m_dbMeasuredLength = 0;
    QString m_comment;
    int m_toolDbNo = 0;
};

// The store of the tool holders. Stateless; each operation runs on the given
// database, or the application's.
//
// The holder's measured length mirrors its tool's: saving a holder with a
// tool copies its value into the tool row, in one transaction with the
// holder's statement (joining one the caller has open). New holders are
// numbered after every stored holder of their controller, whatever number the
// record carries. Failures are logged by the database: loads give empty
// lists, inserts id 0; the operations answering bool say whether their
// statements went through (the holder statements that accompany a tool
// statement use it to roll the pair back).
class ToolHoldersSettings
{
public:
    // Every controller's holders, ascending holder number.
    QList<ToolHolderRecord> loadAllHolders(SettingsBase *db = nullptr) const;
    // One controller's holders, ascending holder number.
    QList<ToolHolderRecord> loadHolders(int controllerId, SettingsBase *db = nullptr) const;

    // The new row id, 0 after a failure; the record is not changed.
    int insertHolder(const ToolHolderRecord &record, SettingsBase *db = nullptr) const;
    // True also when the row does not exist; false when a statement failed
    // (the holder and its tool's length are left as they were).
    bool updateHolder(const ToolHolderRecord &record, SettingsBase *db = nullptr) const;
    // insertHolder for id 0 (the new id), else updateHolder (1, or 0 after a
    // failure).
    int saveHolder(const ToolHolderRecord &record, SettingsBase *db = nullptr) const;

    void deleteHolder(const ToolHolderRecord &record, SettingsBase *db = nullptr) const
    {
        deleteHolder(record.id(), db);
    }
    void deleteHolder(int id, SettingsBase *db = nullptr) const;
    void deleteControllerHolders(int controllerId, SettingsBase *db = nullptr) const;
    void deleteAllHolders(SettingsBase *db = nullptr) const;

    // Positions, numbers and measured lengths stay.
    bool unbindTool(int toolDbId, SettingsBase *db = nullptr) const;
    bool unbindAllTools(SettingsBase *db = nullptr) const;
    bool isToolUsed(int toolDbId, SettingsBase *db = nullptr) const;
    // Every holder bound to the tool, of every controller.
    bool updateMeasuredLength(int toolDbId, double measuredLength, SettingsBase *db = nullptr) const;
};
