/*
 * Lays colours over the program table without touching its data: only the background and
 * foreground roles are answered here, from the line's state, and other roles go straight to the
 * source model.
 */
#include "ui/GCodeTableColorModel.h"

#include "program/GCodeTableModel.h"
#include "program/TableProgramData.h"

GCodeTableColorModel::GCodeTableColorModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

void GCodeTableColorModel::setTableModel(GCodeTableModel *model)
{
    setSourceModel(model);
}

GCodeTableModel *GCodeTableColorModel::tableModel() const
{
    // Null when no source is set or it is of another type; data() then passes the source's own
    // answer through.
    return qobject_cast<GCodeTableModel *>(sourceModel());
}

QColor GCodeTableColorModel::stateBackground(int state)
{
    switch (state) {
    case TableProgramData::Sent:
        return QColor(0xff, 0xf4, 0xc8);
    case TableProgramData::Processed:
        return QColor(0xe3, 0xee, 0xff);
    case TableProgramData::Running:
        return QColor(0xb9, 0xec, 0xb9);
    case TableProgramData::Completed:
        return QColor(0xec, 0xf6, 0xec);
    case TableProgramData::Replaced:
        return QColor(0xf0, 0xe6, 0xff);
    default:
        // An invalid colour means no colour of its own, which data() turns into the source's
        // answer.
        return QColor();
    }
}

QColor GCodeTableColorModel::stateForeground(int state)
{
    return state == TableProgramData::Skipped ? QColor(0x8c, 0x8c, 0x8c) : QColor();
}

QVariant GCodeTableColorModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return QIdentityProxyModel::data(index, role);
    const GCodeTableModel *model = tableModel();
    const TableProgramData *table = model ? model->tableData() : nullptr;
    // The last row is the empty one for a new line.
    if (!index.isValid() || !table || index.row() >= table->lineCount())
        return QIdentityProxyModel::data(index, role);
    // With 10 lines, rows 0 to 9 get here and row 10 does not. The proxy keeps the source's row
    // numbers, so the row serves directly as the line index.
    const int state = table->state(index.row());
    const QColor color = role == Qt::BackgroundRole ? stateBackground(state) : stateForeground(state);
    // A skipped line, for example, has a text colour but no background, so its background comes
    // from the source.
    return color.isValid() ? QVariant(color) : QIdentityProxyModel::data(index, role);
}
