#pragma once

#include "program/TableProgramData.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

// The program table: one row per program line with its number, its text, its
// run state and the controller's response, and one empty row at the end into
// which the user types a new line. Only the text column is editable.
//
// The model follows its data object: loads and unloads reset it, line
// insertions and removals insert and remove rows, an edited line updates its
// text cell. Run progress is written through setLineState, setLineResponse
// and resetStates.
class GCodeTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, CommandColumn = 1, StateColumn = 2, ResponseColumn = 3 };

    explicit GCodeTableModel(QObject *parent = nullptr);

    void setTableData(TableProgramData *data);
    TableProgramData *tableData() const { return m_data; }

    // The translated name of a line state; "Unknown" for a value without one.
    static QString stateText(int state);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void setLineState(quint8 state, int row);
    // The line was answered: Processed (unless already further), then the text.
    void setLineResponse(const QString &text, int row);
    // Prepares the marks for a run from line n (see TableProgramData::reset).
    void resetStates(int n, bool resumed);
    // Announces the states and responses of lines first to last, written
    // straight into the table data: a run's marks reach the view in one
    // change per batch instead of one per line.
    void linesChanged(int first, int last);

private:
    QStringList m_headers;
    QPointer<TableProgramData> m_data;
};
