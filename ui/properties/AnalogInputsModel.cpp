/*
 * Presents the analog inputs as a two-column table, port name and maximum voltage, backed by one 0
 * or 1 per row. setMask unpacks a configuration bit mask into the rows, setData changes one row,
 * and save packs the rows back into the configuration value. Edits stay in the model until save is
 * called. The delegate supplies the 5 and 10 volt choices and opens a cell's list on a single
 * press.
 */
#include "ui/properties/AnalogInputsModel.h"

#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/Postable.h"
#include "ui/properties/PropertyValues.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QEvent>

using controller::config::ConfigKeys;

// --- AnalogInputsModel ------------------------------------------------------

AnalogInputsModel::AnalogInputsModel(int count, QObject *parent)
    : QAbstractTableModel(parent)
    , m_count(count)
    , m_voltages(count > 0 ? count : 0, 0)
{
}

int AnalogInputsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent, being a cell, has no rows below it.
    return parent.isValid() ? 0 : m_voltages.size();
}

int AnalogInputsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant AnalogInputsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_voltages.size() || index.column() > 1
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.column() == 0)
        return QStringLiteral("AIN%1").arg(index.row() + 1);
    // Reading gives volts even for the edit role, while setData takes the stored flag: 1 reads
    // back as 10.
    return m_voltages.at(index.row()) ? 10 : 5;
}

bool AnalogInputsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != 1 || index.row() >= m_voltages.size())
        return false;
    bool ok = false;
    const int voltage = value.toInt(&ok);
    // Only the flag is accepted, so a voltage such as 10 is refused and the row keeps its value.
    if (!ok || (voltage != 0 && voltage != 1))
        return false;
    m_voltages[index.row()] = voltage;
    emit dataChanged(index, index, {Qt::EditRole});
    return true;
}

QVariant AnalogInputsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    if (section == 0)
        return tr("Port");
    if (section == 1)
        return tr("Max voltage, V");
    return QVariant();
}

Qt::ItemFlags AnalogInputsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void AnalogInputsModel::setMask(unsigned int mask)
{
    beginResetModel();
    // Bit i belongs to row i: with three rows, mask 5 gives 1, 0, 1, shown as 10, 5, 10 volts.
    for (int i = 0; i < m_voltages.size(); ++i)
        m_voltages[i] = (mask >> i) & 1u;
    endResetModel();
}

void AnalogInputsModel::save(controller::config::Config *target) const
{
    int mask = 0;
    // The present value is the starting point, so bits beyond the last row survive. With three
    // rows holding 1, 0, 1, an old value of 10 becomes 13: bit 3 is kept.
    if (!propvalue::readInt(target, ConfigKeys::MAX_ANALOG_VOLTAGE, &mask)) {
        qWarning() << "[config]"
                   << "Analog voltages not written, the configuration lacks" << int(ConfigKeys::MAX_ANALOG_VOLTAGE);
        return;
    }
    for (int i = 0; i < m_voltages.size(); ++i) {
        if (m_voltages.at(i) == 1)
            mask |= 1 << i;
        else
            mask &= ~(1 << i);
    }
    propvalue::writeInt(target, ConfigKeys::MAX_ANALOG_VOLTAGE, mask);
}

// --- VoltageComboDelegate ---------------------------------------------------

VoltageComboDelegate::VoltageComboDelegate(QObject *parent)
    : ComboCellDelegate(OpensList | CommitsOnChoice | PaintsCombo, parent)
    , m_view(qobject_cast<QAbstractItemView *>(parent))
{
}

void VoltageComboDelegate::fillEditor(QComboBox *combo, const QModelIndex &) const
{
    // The item data are the flags setData accepts, not the volts shown.
    combo->addItem(QStringLiteral("5"), 0);
    combo->addItem(QStringLiteral("10"), 1);
}

bool VoltageComboDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress && m_view) {
        QPointer<QAbstractItemView> view = m_view;
        // The call runs later, when the view may be gone or a model reset may have invalidated the
        // cell; the guarded pointer and persistent index reveal both.
        const QPersistentModelIndex cell(index);
        // After the press has been handled: one press opens the list.
        postToObject(view, [view, cell]() {
            if (view && cell.isValid())
                view->edit(cell);
        });
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
