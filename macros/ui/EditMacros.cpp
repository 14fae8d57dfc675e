/*
 * Puts the given script into the only row of a table and reads it back from there, so edits made
 * in the cell are what script() returns.
 */
#include "macros/ui/EditMacros.h"

#include "macros/ui/ScriptItemDelegate.h"

#include "ui_EditMacros.h"

EditMacros::EditMacros(const QString &script, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::EditMacros)
{
    ui->setupUi(this);
    ui->text_macrosCode->setPlainText(script);
    ui->text_macrosCode->hide();
    initTable();
    // Has to follow initTable(), which inserts row 0; setItem() stores nothing at a position
    // outside the table.
    ui->tw_macrosCode->setItem(0, 0, new QTableWidgetItem(script));
}

EditMacros::~EditMacros()
{
    delete ui;
}

void EditMacros::initTable()
{
    ui->tw_macrosCode->horizontalHeader()->hide();
    ui->tw_macrosCode->setItemDelegateForColumn(0, new ScriptItemDelegate(this));
    ui->tw_macrosCode->insertRow(0);
}

QString EditMacros::script() const
{
    const QTableWidgetItem *item = ui->tw_macrosCode->item(0, 0);
    return item ? item->text() : QString();
}

QTableWidget *EditMacros::table() const
{
    return ui->tw_macrosCode;
}
