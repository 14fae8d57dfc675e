#include "ui/settings/BackgroundTasksSettingsWidget.h"

#include "controller/BackgroundTasksStorage.h"
#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "ui/FileDialog.h"
#include "ui_BackgroundTasksSettingsWidget.h"
#include "widgets/CheckBoxDelegate.h"
#include "widgets/ComboBoxDelegate.h"
#include "widgets/ThemeManager.h"

#include <QDebug>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>

using controller::BackgroundTaskAttributes;
using controller::BackgroundTaskList;

namespace {

enum Column { IdColumn, MacroColumn, FrequencyColumn, EnableColumn, DescriptionColumn };

controller::Controller *controllerOrNull()
{
    MainProvider *provider = MainProvider::instance();
    return provider ? provider->controller() : nullptr;
}

QTableWidgetItem *cell(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

QVariant cellData(const QTableWidget *table, int row, int column, int role)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->data(role) : QVariant();
}

} // namespace

QWidget *FrequencyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setValidator(new QIntValidator(1, 100, line));
    return editor;
}

BackgroundTasksSettingsWidget::BackgroundTasksSettingsWidget(QWidget *parent)
    : QWidget(parent), Postable(this), ui(new Ui::BackgroundTasksSettingsWidget)
{
    ui->setupUi(this);
    markInlineLineEdits({ui->table});
    m_macroDelegate = new ComboBoxDelegate(ui->table);
    ui->table->setColumnHidden(IdColumn, true);
    ui->table->setItemDelegateForColumn(EnableColumn, new CheckBoxDelegate(ui->table));
    ui->table->setItemDelegateForColumn(FrequencyColumn, new FrequencyDelegate(ui->table));
    ui->table->setItemDelegateForColumn(MacroColumn, m_macroDelegate);
    ui->table->horizontalHeader()->setDefaultSectionSize(220);
    load();
}

BackgroundTasksSettingsWidget::~BackgroundTasksSettingsWidget()
{
    delete ui;
}

void BackgroundTasksSettingsWidget::updateMacros()
{
    QList<ComboBoxDelegate::Item> items;
    if (MacroManager *macros = MacroManager::instance()) {
        for (const Macro *macro : macros->userMacros())
            items << ComboBoxDelegate::Item{macro->name(), macro->id().toString()};
    }
    m_macroDelegate->setItems(items);
}

void BackgroundTasksSettingsWidget::reload()
{
    ui->table->setRowCount(0);
    m_removedIds.clear();
    load();
}

void BackgroundTasksSettingsWidget::load()
{
    updateMacros();
    controller::Controller *controller = controllerOrNull();
    if (!controller)
        return;
    MacroManager *macros = MacroManager::instance();
    for (const BackgroundTaskAttributes &task : controller->backgroundTasks()) {
        const int row = ui->table->rowCount();
        ui->table->insertRow(row);
        const QString uuid = task.uuid.value();
        QString macroText = uuid;
        // A task whose macro is gone shows its uuid and keeps it.
        if (macros && macros->contains(uuid)) {
            if (const Macro *macro = macros->macro(uuid))
                macroText = macro->name();
        }
        QTableWidgetItem *macroCell = cell(ui->table, row, MacroColumn);
        macroCell->setData(Qt::DisplayRole, macroText);
        macroCell->setData(Qt::UserRole, uuid);
        cell(ui->table, row, IdColumn)->setData(Qt::DisplayRole, task.id.value());
        cell(ui->table, row, FrequencyColumn)->setData(Qt::DisplayRole, QString::number(task.frequency.value()));
        cell(ui->table, row, DescriptionColumn)->setData(Qt::DisplayRole, task.description.value());
        cell(ui->table, row, EnableColumn)->setData(Qt::CheckStateRole, task.enabled.value());
    }
}

void BackgroundTasksSettingsWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // On the next turn: the macros may change while the page is hidden.
    post([this]() { updateMacros(); });
}

void BackgroundTasksSettingsWidget::on_cmdAdd_clicked()
{
    const int row = ui->table->rowCount();
    const QList<ComboBoxDelegate::Item> &items = m_macroDelegate->items();
    ui->table->insertRow(row);
    if (!items.isEmpty()) {
        QTableWidgetItem *macroCell = cell(ui->table, row, MacroColumn);
        macroCell->setData(Qt::DisplayRole, items.first().text);
        macroCell->setData(Qt::UserRole, items.first().data);
    }
    cell(ui->table, row, IdColumn)->setData(Qt::DisplayRole, BackgroundTaskAttributes::unsavedId);
    cell(ui->table, row, FrequencyColumn)->setData(Qt::DisplayRole, QStringLiteral("10"));
    cell(ui->table, row, DescriptionColumn)->setData(Qt::DisplayRole, QString());
    cell(ui->table, row, EnableColumn)->setData(Qt::CheckStateRole, true);
}

void BackgroundTasksSettingsWidget::removeRow(int row)
{
    bool isNumber = false;
    const int id = cellData(ui->table, row, IdColumn, Qt::DisplayRole).toInt(&isNumber);
    if (isNumber && id != BackgroundTaskAttributes::unsavedId)
        m_removedIds << id;
    ui->table->removeRow(row);
}

void BackgroundTasksSettingsWidget::on_cmdRemove_clicked()
{
    const QList<QTableWidgetSelectionRange> ranges = ui->table->selectedRanges();
    for (int i = ranges.size() - 1; i >= 0; --i) {
        for (int row = ranges.at(i).bottomRow(); row >= ranges.at(i).topRow(); --row)
            removeRow(row);
    }
}

void BackgroundTasksSettingsWidget::on_cmdRemoveAll_clicked()
{
    for (int row = ui->table->rowCount() - 1; row >= 0; --row)
        removeRow(row);
}

bool BackgroundTasksSettingsWidget::save()
{
    BackgroundTaskList tasks;
    for (int row = 0; row < ui->table->rowCount(); ++row) {
        BackgroundTaskAttributes task;
        task.id.setValue(cellData(ui->table, row, IdColumn, Qt::DisplayRole).toInt());
        task.uuid.setValue(cellData(ui->table, row, MacroColumn, Qt::UserRole).toString());
        task.enabled.setValue(cellData(ui->table, row, EnableColumn, Qt::CheckStateRole).toBool());
        // Text that is no number gives 0: stored, never started.
        task.frequency.setValue(cellData(ui->table, row, FrequencyColumn, Qt::DisplayRole).toString().toInt());
        task.description.setValue(cellData(ui->table, row, DescriptionColumn, Qt::DisplayRole).toString());
        tasks << task;
    }
    if (!BackgroundTasksStorage().save(tasks, m_removedIds)) {
        qWarning() << "[settings]" << "Background tasks not stored; the running list is kept";
        FileDialog::ask(this, QMessageBox::Critical, tr("Background tasks"),
                        tr("The background tasks could not be stored."), QMessageBox::Ok);
        return false;
    }
    if (controller::Controller *controller = controllerOrNull())
        controller->setBackgroundTasks(tasks);
    m_removedIds.clear();
    return true;
}
