#pragma once

#include "core/Postable.h"

#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

class ComboBoxDelegate;

namespace Ui {
class BackgroundTasksSettingsWidget;
}

// Edits the frequency of a background task: whole numbers from 1 to 100.
class FrequencyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The settings page of the controller's background tasks: macros run again
// and again, a number of times per second. The table starts from the
// controller's running list; every edit stays in the page until save(),
// which the settings dialog calls when it is accepted (never on Cancel).
//
// Columns: 0 the database id (hidden; -1 for a row not stored yet), 1 the
// macro (its name shown, its braced uuid in Qt::UserRole), 2 the frequency
// as text, 3 Enable (Qt::CheckStateRole holding a bool), 4 the description.
class BackgroundTasksSettingsWidget : public QWidget, public Postable
{
    Q_OBJECT
public:
    explicit BackgroundTasksSettingsWidget(QWidget *parent = nullptr);
    ~BackgroundTasksSettingsWidget() override;

    // Stores the table in the configuration database as one transaction,
    // then hands the list, with the new rows' ids, to the controller. When
    // the database refuses, the operator is told and the controller keeps
    // the list it runs, so what runs stays what is stored. False then.
    bool save();
    // The controller's running list again, as a new page shows it; edits
    // not saved are dropped.
    void reload();

    Ui::BackgroundTasksSettingsWidget *form() const { return ui; }

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_cmdAdd_clicked();
    void on_cmdRemove_clicked();
    void on_cmdRemoveAll_clicked();

private:
    void load();
    // Rebuilds the macro choices from the macro manager; cells keep their texts.
    void updateMacros();
    void removeRow(int row);

    Ui::BackgroundTasksSettingsWidget *ui;
    ComboBoxDelegate *m_macroDelegate;
    // Ids of stored tasks whose rows were removed since the page was built.
    QList<int> m_removedIds;
};
