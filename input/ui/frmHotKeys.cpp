/*
 * Builds one table per action group from a private registry and writes each edit into that
 * registry at once. Rows lead back to their holder by two routes: the check item keeps it under
 * Qt::UserRole, and the key editor keeps it in a property. The check box handler and the restoring
 * of defaults rely on these links. The live registry is touched only in apply().
 */
#include "input/ui/frmHotKeys.h"

#include "ui_frmHotKeys.h"

#include "input/Actions.h"
#include "input/ui/KeySequenceEdit.h"
#include "settings/ui/WindowGeometryManager.h"
#include "widgets/CheckBoxDelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace hotkey {

namespace {

const char *holderProperty = "action";

// Null when the variant is empty or holds another kind of object; callers skip the row then.
SerializableHolder *holderOf(const QVariant &value)
{
    return qobject_cast<SerializableHolder *>(value.value<QObject *>());
}

} // namespace

frmHotKeys::frmHotKeys(Actions *live, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmHotKeys)
    , m_live(live)
    , m_copy(new Actions(nullptr))
{
    // No window creator is registered for the copy, unlike in installOnWindow, and groups() is
    // read only after this call.
    m_copy->install();
    ui->setupUi(this);

    QList<QTableWidget *> tables;
    for (const ActionsGroup *group : m_copy->groups()) {
        auto *title = new QLabel(group->title(), ui->scrollAreaWidgetContents);
        QFont font = title->font();
        font.setWeight(75);
        title->setFont(font);
        ui->verticalLayout->addWidget(title);
        QTableWidget *table = createGroupTable(group->id());
        ui->verticalLayout->addWidget(table);
        tables << table;
    }
    // Each table has sized its name column to its own contents; the widest is given to all so that
    // the key columns line up. With widths 120 and 180, both tables get 180.
    int widest = 0;
    for (const QTableWidget *table : qAsConst(tables))
        widest = std::max(widest, table->columnWidth(1));
    for (QTableWidget *table : qAsConst(tables))
        table->setColumnWidth(1, widest);

    // This button has Qt's reset role, so a click neither accepts nor rejects the dialog and the
    // user can still cancel.
    connect(ui->buttonBox->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &frmHotKeys::restoreDefaults);
    connect(ui->buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &frmHotKeys::apply);

    if (WindowGeometryManager *geometry = WindowGeometryManager::instance())
        geometry->add(this);
}

frmHotKeys::~frmHotKeys()
{
    delete ui;
    delete m_copy;
}

QTableWidget *frmHotKeys::createGroupTable(int groupId)
{
    // value() gives null for an unknown id and the result is used unchecked, so a group's id must
    // lead back to that group in groups().
    ActionsGroup *group = m_copy->groups().value(groupId);
    auto *table = new QTableWidget(ui->scrollAreaWidgetContents);
    table->setColumnCount(3);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setStyleSheet(QStringLiteral("QTableWidget::item { padding:  2px }"));
    table->setItemDelegateForColumn(0, new CheckBoxDelegate(table));

    for (Action *action : group->actions()) {
        auto *editor = new KeySequenceEdit(table);
        editor->setActions(m_copy);
        const QKeySequence opened = action->keySequence();
        editor->setProperty(holderProperty, QVariant::fromValue<QObject *>(action));
        connect(editor, &KeySequenceEdit::complite, this, [editor, action, opened]() {
            if (!editor->isValid())
                editor->setKeySequence(opened);
            else
                action->setKeySequence(editor->keySequence());
        });
        editor->setKeySequence(opened);
        addRow(table, action, editor);
    }
    // Only modifiers parented directly to the group get a row. Their cell has a label and no key
    // editor, so restoreDefaults() reaches them through the check box alone.
    for (ModifierHotkeys *modifier : group->findChildren<ModifierHotkeys *>(QString(), Qt::FindDirectChildrenOnly)) {
        auto *cell = new QWidget(table);
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(modifier->modifier() + QStringLiteral(" + Key "), cell);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(label);
        addRow(table, modifier, cell);
    }
    // Connected after the rows are filled, so building them changes no holder. Later changes
    // arrive here whether the user or restoreDefaults() made them; a check box change concerns a
    // single cell, so topLeft is enough.
    connect(table->model(), &QAbstractItemModel::dataChanged, this,
            [](const QModelIndex &topLeft, const QModelIndex &, const QVector<int> &roles) {
                if (!roles.contains(Qt::CheckStateRole) || topLeft.column() != 0)
                    return;
                if (SerializableHolder *holder = holderOf(topLeft.data(Qt::UserRole)))
                    holder->setActive(topLeft.data(Qt::CheckStateRole).toBool());
            });

    // The vertical scroll bar is off, so the height is fixed to fit every row: three rows of 24
    // add 72 to the header's height plus 1.
    table->resizeColumnsToContents();
    int height = table->horizontalHeader()->height() + 1;
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    table->setMinimumHeight(height);
    table->setMaximumHeight(height);
    return table;
}

void frmHotKeys::addRow(QTableWidget *table, SerializableHolder *holder, QWidget *cell)
{
    const int row = table->rowCount();
    table->insertRow(row);
    auto *check = new QTableWidgetItem;
    check->setData(Qt::UserRole, QVariant::fromValue<QObject *>(holder));
    check->setData(Qt::CheckStateRole, holder->isActive());
    // A holder that is editable but not switchable keeps a usable key cell beside a fixed check
    // box; one that is not editable has both locked.
    if (!holder->isEditable() || !holder->isActiveSwitchable()) {
        check->setFlags(check->flags() & ~Qt::ItemIsUserCheckable);
        if (!holder->isEditable())
            cell->setEnabled(false);
    }
    table->setItem(row, 0, check);
    table->setItem(row, 1, new QTableWidgetItem(holder->name()));
    table->setCellWidget(row, 2, cell);
}

void frmHotKeys::restoreDefaults()
{
    for (QKeySequenceEdit *editor : findChildren<QKeySequenceEdit *>()) {
        SerializableHolder *holder = holderOf(editor->property(holderProperty));
        if (!holder)
            continue;
        const QKeySequence keys(holder->defaultKeys(), QKeySequence::NativeText);
        // The qualified call runs Qt's own version, not one of KeySequenceEdit, and the holder is
        // set directly below. Defaults go back one at a time, so a key may still belong to a later
        // row: if two actions had swapped F5 and F6, the first gets F5 while the second still has
        // it.
        editor->QKeySequenceEdit::setKeySequence(keys);
        holder->setKeySequence(keys);
    }
    for (QTableWidget *table : findChildren<QTableWidget *>()) {
        // Setting data through the model ignores the item flags, so rows with a fixed check box
        // are switched on too.
        for (int row = 0; row < table->rowCount(); ++row)
            table->model()->setData(table->model()->index(row, 0), true, Qt::CheckStateRole);
    }
}

void frmHotKeys::apply()
{
    m_live->applyFrom(*m_copy);
}

} // namespace hotkey
