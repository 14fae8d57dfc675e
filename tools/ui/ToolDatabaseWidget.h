#pragma once

#include "settings/ToolDatabaseSettings.h"

#include <QList>
#include <QModelIndex>
#include <QWidget>

class ICncToolTable;
class ToolDatabaseModel;

namespace Ui {
class ToolDatabaseWidget;
}

// The "Tool database" page of the tools dialog: all tools of the database in
// a table edited in memory and written back on Apply. Removals are only
// noted until Apply, and a reload drops them with the other unsaved edits.
// Apply writes every row and the removals in one transaction (a failure
// leaves the database as it was and keeps the edits), then brings the
// controller's tool table in line with the holders of the connected
// controller and emits updateToolChangeSettings(). Questions go through the
// application's user interface.
class ToolDatabaseWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ToolDatabaseWidget(ICncToolTable *toolTable, QWidget *parent = nullptr);
    ~ToolDatabaseWidget() override;

    // Reads the table anew, dropping unsaved edits.
    void reloadTools();
    bool isModified() const { return m_modified; }
    void clearModified() { m_modified = false; }
    // Writes the edits when there are any; false when the database refused.
    bool applyChanges();

    ToolDatabaseModel *model() const { return m_model; }
    QList<int> pendingDeletions() const { return m_pendingDeletions; }

    // Sends the holders whose entry in the controller's tool table differs
    // (length, radius or tool number), in holder order.
    static void syncControllerToolTable(ICncToolTable *toolTable);

signals:
    void updateToolChangeSettings();

private slots:
    void onAddButtonClicked();
    void onDeleteButtonClicked();
    void onDeleteAllButtonClicked();
    void onApplyButtonClicked();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

private:
    Ui::ToolDatabaseWidget *m_ui;
    ToolDatabaseModel *m_model;
    ToolDatabaseSettings m_store;
    bool m_modified = false;
    QList<int> m_pendingDeletions;
    ICncToolTable *m_toolTable;
};
