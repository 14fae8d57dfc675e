/*
 * Presents the lines of a TableProgramData as a table of number, command, state and response.
 * Loading, inserting, removing and command edits reach the views through the data's signals, which
 * setTableData() wires to the matching model notifications. State and response have no such
 * connection here, so the methods that write them emit dataChanged themselves. One empty row
 * follows the last line; typing a command there appends a line.
 */
#include "program/GCodeTableModel.h"

#include "program/TableProgramData.h"

#include <algorithm>

GCodeTableModel::GCodeTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers{tr("#"), tr("Command"), tr("State"), tr("Response")}
{
}

QString GCodeTableModel::stateText(int state)
{
    switch (state) {
    case TableProgramData::InQueue:
        return tr("In queue");
    case TableProgramData::Sent:
        return tr("Sent");
    case TableProgramData::Processed:
        return tr("Processed");
    case TableProgramData::Running:
        return tr("Running");
    case TableProgramData::Completed:
        return tr("Completed");
    case TableProgramData::Skipped:
        return tr("Skipped");
    case TableProgramData::Replaced:
        return tr("Replaced");
    default:
        return tr("Unknown");
    }
}

void GCodeTableModel::setTableData(TableProgramData *data)
{
    if (data == m_data)
        return;
    // The lambdas below are connected with this as context, so this call drops them together with
    // the plain slots; a leftover connection would reset the model for data it no longer shows.
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
    beginResetModel();
    m_data = data;
    endResetModel();
    if (!data)
        return;

    // The table empties itself when the data dies first, so m_data is not left dangling and
    // rowCount() falls to 0.
    connect(data, &QObject::destroyed, this, [this]() {
        beginResetModel();
        m_data = nullptr;
        endResetModel();
    });
    connect(data, &AProgramData::loadStart, this, &GCodeTableModel::beginResetModel);
    connect(data, &AProgramData::unloadStart, this, &GCodeTableModel::beginResetModel);
    connect(data, &AProgramData::loadEnd, this, &GCodeTableModel::endResetModel);
    connect(data, &AProgramData::unloadEnd, this, &GCodeTableModel::endResetModel);
    // Qt takes an inclusive last row, while the signal carries a count: two lines at 3 become rows
    // 3 to 4.
    connect(data, &AProgramDataLines::insertStart, this,
            [this](int i, int n) { beginInsertRows(QModelIndex(), i, i + n - 1); });
    connect(data, &AProgramDataLines::insertEnd, this, &GCodeTableModel::endInsertRows);
    connect(data, &AProgramDataLines::removeStart, this,
            [this](int i, int n) { beginRemoveRows(QModelIndex(), i, i + n - 1); });
    connect(data, &AProgramDataLines::removeEnd, this, &GCodeTableModel::endRemoveRows);
    connect(data, &AProgramDataLines::lineChanged, this, [this](int i) {
        const QModelIndex cell = index(i, CommandColumn);
        emit dataChanged(cell, cell);
    });
}

int GCodeTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_data)
        return 0;
    return m_data->lineCount() + 1;
}

int GCodeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant GCodeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_data || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The extra row has no line behind it, so the data must not be asked for its text, state
        // or response.
        if (row == m_data->lineCount())
            return QString();
        switch (index.column()) {
        case NumberColumn:
            return QString::number(row + 1);
        case CommandColumn:
            return m_data->line(row)->toString();
        case StateColumn:
            return stateText(m_data->state(row));
        case ResponseColumn:
            return m_data->response(row).toString();
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        return index.column() == NumberColumn ? int(Qt::AlignCenter) : int(Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant GCodeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QString::number(section + 1);
}

bool GCodeTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_data)
        return false;
    const int row = index.row();
    // Blank input is refused, so leaving the empty row's editor without typing adds nothing.
    // Otherwise insertRows() has to make a real line at this index before the text can go into it.
    if (row == m_data->lineCount()) {
        if (index.column() != CommandColumn)
            return false;
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return false;
        insertRows(row, 1);
        m_data->setLineText(row, text);
        return true;
    }
    switch (index.column()) {
    case CommandColumn:
        // The new text comes back through the data's lineChanged.
        m_data->setLineText(row, value.toString());
        return true;
    case StateColumn:
        m_data->setState(row, quint8(value.toInt()));
        emit dataChanged(index, index);
        return true;
    case ResponseColumn:
        m_data->setResponse(row, value.toString());
        emit dataChanged(index, index);
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags GCodeTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only commands are offered for editing; state and response still change through setData()
    // when setLineState() and setLineResponse() call it.
    return index.column() == CommandColumn ? flags | Qt::ItemIsEditable : flags;
}

bool GCodeTableModel::insertRows(int row, int count, const QModelIndex &)
{
    if (!m_data)
        return false;
    // beginInsertRows() is left to the insertStart handler; calling it here as well would announce
    // the same rows twice.
    m_data->insertLines(row, count);
    return true;
}

bool GCodeTableModel::removeRows(int row, int count, const QModelIndex &)
{
    if (!m_data)
        return false;
    m_data->removeLines(row, count);
    return true;
}

void GCodeTableModel::setLineState(quint8 state, int row)
{
    setData(index(row, StateColumn), state, Qt::EditRole);
}

void GCodeTableModel::setLineResponse(const QString &text, int row)
{
    // A response also moves the row to Processed, whatever state it had. A row outside the table
    // gives an invalid index, which setData() refuses.
    setData(index(row, StateColumn), TableProgramData::Processed, Qt::EditRole);
    setData(index(row, ResponseColumn), text, Qt::EditRole);
}

void GCodeTableModel::linesChanged(int first, int last)
{
    if (!m_data || first < 0 || last < first)
        return;
    // Leaves out the extra row: with 10 lines, 8 to 15 is cut to 8 to 9, while 10 to 12 ends below
    // its start and emits nothing.
    last = std::min(last, m_data->lineCount() - 1);
    if (last < first)
        return;
    emit dataChanged(index(first, StateColumn), index(last, ResponseColumn));
}

void GCodeTableModel::resetStates(int n, bool resumed)
{
    // A single row is just the empty extra one, so there are no states to reset.
    if (rowCount() <= 1 || !m_data)
        return;
    m_data->reset(n, resumed);
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
