/*
 * Presents the board's input and output pins as tables in which a pin's function and contact can
 * be chosen. The base model reads and edits the signals of an IOSignalList, and the derived models
 * supply that list and their columns. The list turns configuration words into pin states and back;
 * the model remembers each word as loaded, so that a save passes on only the bits edited since.
 * The delegate offers the choices the model returns for the edit role, and a choice is set by its
 * position in that list.
 */
#include "ui/properties/IOSignalsModel.h"

#include "controller/CncInfo.h"
#include "controller/IOSignal.h"
#include "controller/IOSignalList.h"
#include "controller/config/Config.h"
#include "ui/properties/PropertyValues.h"

#include <QApplication>
#include <QListView>

namespace {

// The label position of the pin's present function: the probe input with
// its probe bit set has no label there and shows empty.
QString functionText(const IOSignal *signal)
{
    // The probe state wins over the port override, and a pin with neither takes position 0. A
    // position past the end of the labels gives an empty text.
    const int function =
        signal->isProbe() ? IOSignal::ProbeFunction : (signal->isPortOverride() ? IOSignal::PortFunction : 0);
    return signal->labels().value(function);
}

int deviceTypeOf(const controller::CncInfo *info)
{
    return info ? info->deviceType() : 0;
}

} // namespace

// --- BaseIOSignalsModel -----------------------------------------------------

BaseIOSignalsModel::BaseIOSignalsModel(const QStringList &headers, const QList<int> &choiceColumns,
                                       const QStringList &contactTexts, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(headers)
    , m_choiceColumns(choiceColumns)
    , m_contactTexts(contactTexts)
{
}

int BaseIOSignalsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows. A missing list counts as empty, which also
    // makes data and setData turn away every index before they reach the list.
    if (parent.isValid() || !m_signalList)
        return 0;
    return m_signalList->count();
}

int BaseIOSignalsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant BaseIOSignalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

QVariant BaseIOSignalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    return signalData(index, role);
}

QVariant BaseIOSignalsModel::signalData(const QModelIndex &index, int role) const
{
    const IOSignal *signal = m_signalList->signalAt(index.row());
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        if (column == 0) {
            // A pin P1 titled Probe shows as "Probe (P1)"; without a pin name the brackets are
            // left out.
            const QString pin = signal->pinName().isEmpty() ? QString() : QStringLiteral("(%1)").arg(signal->pinName());
            return QStringLiteral("%1 %2").arg(signal->title(), pin);
        }
        if (column == functionColumn())
            return functionText(signal);
        // An inverted signal takes the second text. The two models order the texts differently: an
        // inverted input reads NO, an inverted output NC.
        if (column == contactColumn())
            return m_contactTexts.at(signal->isInverted() ? 1 : 0);
        return QVariant();
    }
    // The edit role returns the whole list of choices, not the current one: flags counts its
    // entries and the delegate fills its combo from it.
    if (role == Qt::EditRole) {
        if (column == functionColumn())
            return signal->labels();
        if (column == contactColumn())
            return m_contactTexts;
    }
    return QVariant();
}

bool BaseIOSignalsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    IOSignal *signal = m_signalList->signalAt(index.row());
    bool changed = false;
    // The value is a position in the label list for a function, and 0 or 1 for a contact. Views
    // are told only when the signal reports a real change.
    if (index.column() == functionColumn())
        changed = signal->setFunction(value.toInt());
    else if (index.column() == contactColumn())
        changed = signal->setInverted(value.toBool());
    else
        return false;
    if (!changed)
        return false;
    emit dataChanged(index, index, {});
    // Pins may share a contact bit (the two Y limits): their rows change too.
    if (index.column() == contactColumn() && rowCount() > 1)
        emit dataChanged(this->index(0, contactColumn()), this->index(rowCount() - 1, contactColumn()), {});
    return true;
}

Qt::ItemFlags BaseIOSignalsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!m_choiceColumns.contains(index.column()))
        return flags;
    // A cell is editable only with at least two labels to choose from: "Limit", "" and "Port"
    // count as two, while "Limit" and two empty labels count as one and stay fixed.
    int usable = 0;
    for (const QString &label : data(index, Qt::EditRole).toStringList())
        usable += label.isEmpty() ? 0 : 1;
    return usable > 1 ? flags | Qt::ItemIsEditable : flags;
}

QMap<int, int> BaseIOSignalsModel::currentMasks() const
{
    QMap<int, int> masks;
    if (!m_signalList)
        return masks;
    // The signals write their bits into a temporary Config, which yields the words by key without
    // touching the real configuration.
    controller::config::Config scratch(false, nullptr);
    m_signalList->saveMasks(scratch);
    for (auto it = scratch.values().constBegin(); it != scratch.values().constEnd(); ++it)
        masks.insert(it.key(), it.value().toInt());
    return masks;
}

void BaseIOSignalsModel::load(const controller::config::Config *config)
{
    if (!config || !m_signalList)
        return;
    m_signalList->loadMasks(*config);
    // What was loaded now is unedited; the other words keep their edits.
    const QMap<int, int> masks = currentMasks();
    for (auto it = masks.constBegin(); it != masks.constEnd(); ++it) {
        if (config->contains(it.key()))
            m_loaded.insert(it.key(), it.value());
    }
    const int rows = rowCount();
    if (rows == 0)
        return;
    emit dataChanged(index(0, functionColumn()), index(rows - 1, functionColumn()), {});
    emit dataChanged(index(0, contactColumn()), index(rows - 1, contactColumn()), {});
}

void BaseIOSignalsModel::save(controller::config::Config *config)
{
    if (!config || !m_signalList)
        return;
    const QMap<int, int> masks = currentMasks();
    for (auto it = masks.constBegin(); it != masks.constEnd(); ++it) {
        int target = 0;
        // With no word in the target to merge into, or no loaded word to compare with, the whole
        // word is written.
        if (!propvalue::readInt(config, it.key(), &target) || !m_loaded.contains(it.key())) {
            propvalue::writeInt(config, it.key(), it.value());
            continue;
        }
        // The XOR marks the bits edited since loading, and only those replace bits of the target.
        // Loaded 5, now 7 and a target of 13 give changed = 2 and write (13 & ~2) | (7 & 2) = 15,
        // so bit 3, set in the target meanwhile, survives.
        const int changed = m_loaded.value(it.key()) ^ it.value();
        propvalue::writeInt(config, it.key(), (target & ~changed) | (it.value() & changed));
    }
}

void BaseIOSignalsModel::ensureSignalList(const controller::CncInfo *info)
{
    // The list is kept while the device type stays the same; missing board information counts as
    // type 0. With a new list the remembered words are dropped, because they were taken from the
    // old one's signals.
    const int type = deviceTypeOf(info);
    if (m_signalList && m_signalList->deviceType() == type)
        return;
    if (m_signalList)
        m_signalList->deleteLater();
    m_signalList = createList(type);
    m_loaded.clear();
}

// --- InputSignalsModel ------------------------------------------------------

InputSignalsModel::InputSignalsModel(const controller::CncInfo *info, QObject *parent)
    : BaseIOSignalsModel({tr("Port"), tr("Function"), tr("Type"), tr("Contact")}, {IC_FUNC, IC_CONTACT},
                         {QStringLiteral("NC"), QStringLiteral("NO")}, parent)
{
    // Made here and not in the base constructor, where a virtual call would not reach this class's
    // createList.
    m_signalList = createList(deviceTypeOf(info));
}

IOSignalList *InputSignalsModel::createList(int deviceType)
{
    return createInputSignalList(deviceType, this);
}

void InputSignalsModel::updateSignals(const controller::CncInfo *info)
{
    ensureSignalList(info);
    beginResetModel();
    // Runs inside the model reset, since the number of rows may change and views have to drop
    // their old indexes.
    m_signalList->availableSignals(info);
    endResetModel();
}

QVariant InputSignalsModel::signalData(const QModelIndex &index, int role) const
{
    // The type is a fixed text, the same for every pin; it is not among the choice columns, so it
    // cannot be edited.
    if (role == Qt::DisplayRole && index.column() == IC_TYPE)
        return QStringLiteral("NPN");
    return BaseIOSignalsModel::signalData(index, role);
}

// --- OutputSignalsModel -----------------------------------------------------

OutputSignalsModel::OutputSignalsModel(const controller::CncInfo *info, QObject *parent)
    : BaseIOSignalsModel({tr("Port"), tr("Function"), tr("Contact")}, {OC_FUNC, OC_CONTACT},
                         {QStringLiteral("NO"), QStringLiteral("NC")}, parent)
{
    m_signalList = createList(deviceTypeOf(info));
}

IOSignalList *OutputSignalsModel::createList(int deviceType)
{
    return createOutputSignalList(deviceType, this);
}

void OutputSignalsModel::updateSignals(const controller::CncInfo *info)
{
    beginResetModel();
    // Both steps share one reset, so views read the rows again only when the extra signals are in
    // place.
    m_signalList->availableSignals(info);
    m_signalList->addExtraSignals(info);
    endResetModel();
}

// --- IOPropBitDelegate ------------------------------------------------------

IOPropBitDelegate::IOPropBitDelegate(QObject *parent)
    : ComboCellDelegate(OpensList | CommitsOnChoice | PaintsCombo, parent)
{
}

bool IOPropBitDelegate::looksLikeCombo(const QModelIndex &index) const
{
    // Follows the model's flags, so a pin with a single usable label is not taken for a combo.
    return index.model() && (index.flags() & Qt::ItemIsEditable);
}

void IOPropBitDelegate::fillEditor(QComboBox *combo, const QModelIndex &index) const
{
    const QStringList labels = index.data(Qt::EditRole).toStringList();
    for (int i = 0; i < labels.size(); ++i) {
        // Each entry carries its label position as data, the kind of number setData takes for a
        // function or a contact.
        combo->addItem(labels.at(i), i);
        // The entry stays, so that positions keep matching the functions.
        if (labels.at(i).isEmpty())
            qobject_cast<QListView *>(combo->view())->setRowHidden(i, true);
    }
}
