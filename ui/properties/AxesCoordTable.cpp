/*
 * Fills a form layout with six lines, one per axis, of number fields or combo boxes, and moves
 * their values to and from six consecutive configuration keys. The constructors create all the
 * widgets and register each line as a group, so line n, group n and key base + n stand for the
 * same axis. Later calls to showAxes change visibility and captions, load fills hidden lines too,
 * and save skips lines whose group is hidden. A table built on a partner shares its grid and
 * container and keeps a plain pointer to it, so the partner has to outlive it.
 */
#include "ui/properties/AxesCoordTable.h"

#include "controller/Axes.h"
#include "controller/AxisId.h"
#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "ui/properties/PropertyValues.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QSignalBlocker>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The number is cast straight to an axis id, so callers pass 0 to 5. The suffix tells two motors
// of one axis apart: axis 0 gives "X:", "X1:" or "X2:".
QString axisLabel(int axis, const QString &suffix = QStringLiteral(":"))
{
    return controller::axisIdName(controller::AxisId(axis)) + suffix;
}

} // namespace

// --- BaseAxesCoordTable -----------------------------------------------------

BaseAxesCoordTable::BaseAxesCoordTable(QBoxLayout *layout, int indent, bool containerFromLayout, int key)
    : AxesWidget(containerFromLayout ? layout->parentWidget() : nullptr)
    , m_key(key)
    , m_indent(indent)
    , m_cellParent(layout->parentWidget())
{
    // The fixed spacer indents the grid and the expanding one after it takes up the spare width,
    // so the lines stay at the left.
    layout->addSpacerItem(new QSpacerItem(indent, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);
    buildLines();
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// The unit format is copied here, so a later setUnitFormat on the partner does not reach this
// table. The indent is halved in whole numbers: 25 becomes 12.
BaseAxesCoordTable::BaseAxesCoordTable(BaseAxesCoordTable *partner, int key)
    : AxesWidget(partner->container())
    , m_partner(partner)
    , m_key(key)
    , m_indent(partner->m_indent / 2)
    , m_unitFormat(partner->m_unitFormat)
    , m_grid(partner->m_grid)
    , m_cellParent(partner->m_cellParent)
{
    buildLines();
    // buildLines has labelled the lines "X:" and so on; here they become "X2:".
    for (int axis = 0; axis < m_nameLabels.size(); ++axis)
        m_nameLabels.at(axis)->setText(axisLabel(axis, QStringLiteral("2:")));
}

void BaseAxesCoordTable::buildLines()
{
    // A first table takes columns 0 to 2. A table with a partner starts at the grid's current
    // column count, so beside one finished table it takes columns 3 to 5. The partner's lines
    // therefore have to be built before.
    const int column = m_partner ? m_grid->columnCount() : 0;
    for (int axis = 0; axis < 6; ++axis) {
        // The name sits in a cell of its own so that the indent of a second table is hidden along
        // with the label.
        auto *nameCell = new QWidget(m_cellParent);
        auto *nameLayout = new QHBoxLayout(nameCell);
        nameLayout->setContentsMargins(0, 0, 0, 0);
        if (m_partner)
            nameLayout->addSpacerItem(new QSpacerItem(m_indent, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
        auto *name = new QLabel(axisLabel(axis), nameCell);
        nameLayout->addWidget(name);

        auto *field = new QDoubleSpinBox(m_cellParent);
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        field->setDecimals(3);
        // With this range a stored 0.5 turns into 1, so a table for smaller values needs its own
        // range before it is loaded.
        field->setRange(1, 99999);

        auto *unit = new QLabel(m_cellParent);

        m_grid->addWidget(nameCell, axis, column);
        m_grid->addWidget(field, axis, column + 1);
        m_grid->addWidget(unit, axis, column + 2);
        // The name cell comes first and so decides what isGroupHidden reports for the line.
        addGroup({nameCell, field, unit});
        m_nameLabels << name;
        m_fields << field;
        m_unitLabels << unit;
    }
}

void BaseAxesCoordTable::setDecimals(int decimals)
{
    for (QDoubleSpinBox *field : qAsConst(m_fields))
        field->setDecimals(decimals);
}

// Call this before load as well, because a value outside the range is clamped when it is set and
// the stored one is then lost to the field.
void BaseAxesCoordTable::setRange(double minimum, double maximum)
{
    for (QDoubleSpinBox *field : qAsConst(m_fields))
        field->setRange(minimum, maximum);
}

void BaseAxesCoordTable::showAxes(controller::CncDataProvider *provider)
{
    AxesWidget::showAxes(provider);
    // Without axes the unit labels keep the text they had, which is empty after construction.
    controller::Axes *axes = provider ? provider->axes() : nullptr;
    if (!axes)
        return;
    for (int n = 0; n < m_unitLabels.size(); ++n) {
        controller::Axis *axis = axes->axis(n);
        if (!axis)
            continue;
        QLabel *label = m_unitLabels.at(n);
        const QString format = m_unitFormat;
        // The format is captured by value, which is why a new one needs another showAxes. The
        // replacement works on a copy because replace changes the string in place: "%1/min" gives
        // "mm/min" now and "deg/min" after a change of type.
        const auto update = [label, axis, format]() { label->setText(QString(format).replace(QStringLiteral("%1"), axis->units())); };
        // One connection per label, however often the dialog is shown.
        QObject::disconnect(axis, nullptr, label, nullptr);
        // The label is the context object, so the connection ends with the label and the lambda
        // cannot run on a deleted one.
        QObject::connect(axis, &controller::Axis::typeChanged, label, update);
        // The signal reports later changes, so the first text is set directly.
        update();
    }
}

// Hidden lines are filled as well, so a line that showAxes reveals later already holds its stored
// value.
void BaseAxesCoordTable::load(const controller::config::Config *source)
{
    for (int n = 0; n < m_fields.size(); ++n) {
        double value = 0.0;
        if (propvalue::readDouble(source, m_key + n, &value))
            m_fields.at(n)->setValue(value);
    }
}

// Tests the single lines but not the container; saveIfVisible and CompositeAxesWidget::save make
// that test before they call this.
void BaseAxesCoordTable::save(controller::config::Config *target)
{
    for (int n = 0; n < m_fields.size(); ++n) {
        if (!isGroupHidden(n))
            propvalue::writeDouble(target, m_key + n, m_fields.at(n)->value());
    }
}

// --- HomePullOff2Tbl --------------------------------------------------------

HomePullOff2Tbl::HomePullOff2Tbl(BaseAxesCoordTable *partner) : AxesCoordTable<200>(partner) {}

void HomePullOff2Tbl::showAxes(controller::CncDataProvider *provider)
{
    // The base call has to come first: it shows the lines of all the board's axes again, and the
    // loop below can then only hide some. Without it a line hidden at an earlier show would stay
    // hidden after its axis became autosquared.
    AxesCoordTable<200>::showAxes(provider);
    controller::CncInfo *info = provider ? provider->cncInfo() : nullptr;
    if (!isHidden()) {
        for (int n = 0; n < groupCount(); ++n) {
            if (!isGroupHidden(n))
                setGroupVisible(n, info && info->isAxisAutosquared(n));
        }
    }
    const QList<QLabel *> &first = m_partner->nameLabels();
    // With three axes and only Y autosquared, the partner's lines read "X:", "Y1:" and "Z:". A
    // line number this table does not have counts as hidden and gets the plain name.
    for (int n = 0; n < first.size(); ++n)
        first.at(n)->setText(axisLabel(n, isGroupHidden(n) ? QStringLiteral(":") : QStringLiteral("1:")));
}

// --- BaseAxesComboLine ------------------------------------------------------

BaseAxesComboLine::BaseAxesComboLine(QBoxLayout *layout, int indent, const Items &items, bool containerFromLayout,
                                     int key)
    : AxesWidget(containerFromLayout ? layout->parentWidget() : nullptr)
    , m_key(key)
    , m_items(items)
    , m_cellParent(layout->parentWidget())
    , m_column(new QVBoxLayout)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->addSpacerItem(new QSpacerItem(indent, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addLayout(m_column);
    for (int axis = 0; axis < 6; ++axis) {
        auto *cell = new QWidget(m_cellParent);
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = new QLabel(axisLabel(axis), cell);
        auto *combo = new QComboBox(cell);
        combo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The value travels as item data, so load and save depend neither on the text nor on the
        // position of an item.
        for (const auto &item : m_items)
            combo->addItem(item.first, item.second);
        line->addWidget(name);
        line->addWidget(combo);
        line->addStretch();
        m_column->addWidget(cell);
        addGroup({cell});
        m_cells << cell;
        m_nameLabels << name;
        m_combos << combo;
    }
    m_column->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void BaseAxesComboLine::showAxes(controller::CncDataProvider *provider)
{
    AxesWidget::showAxes(provider);
    if (isHidden())
        return;
    const int count = axesCount(provider);
    for (int n = 0; n < m_cells.size(); ++n) {
        const bool shown = n < count;
        m_cells.at(n)->setVisible(shown);
        m_nameLabels.at(n)->setVisible(shown);
        m_combos.at(n)->setVisible(shown);
    }
}

void BaseAxesComboLine::setValue(int axis, int value)
{
    if (axis < 0 || axis >= m_combos.size())
        return;
    QComboBox *combo = m_combos.at(axis);
    // findData gives -1 for an unknown value. With items 0, 1 and 2, a stored 5 selects item 0,
    // and a later save writes 0.
    const int index = combo->findData(value);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

void BaseAxesComboLine::setItems(const Items &items)
{
    if (items == m_items)
        return;
    m_items = items;
    for (QComboBox *combo : qAsConst(m_combos)) {
        // Read the value before clear, which drops it together with the items.
        const QVariant value = combo->currentData();
        // Clearing and refilling move the current index several times; the blocker keeps these
        // steps from listeners. They are not told of the final selection either, even when it
        // falls back to the first item.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const auto &item : m_items)
            combo->addItem(item.first, item.second);
        const int index = combo->findData(value);
        combo->setCurrentIndex(index < 0 ? 0 : index);
    }
}

void BaseAxesComboLine::load(const controller::config::Config *source)
{
    for (int n = 0; n < m_combos.size(); ++n) {
        int value = 0;
        if (propvalue::readInt(source, m_key + n, &value))
            setValue(n, value);
    }
}

void BaseAxesComboLine::save(controller::config::Config *target)
{
    for (int n = 0; n < m_combos.size(); ++n) {
        // Skipping the line leaves the key of an axis that is not shown as it is in the target.
        if (isGroupHidden(n))
            continue;
        // A combo box without items has no current data, and toInt then yields 0.
        propvalue::writeInt(target, m_key + n, m_combos.at(n)->currentData().toInt());
    }
}
