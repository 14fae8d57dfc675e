#pragma once

#include <QDialog>
#include <QString>

class QTableWidget;

namespace Ui {
class EditMacros;
}

// Edits one macro text outside the macro tables (a node's activation or
// deactivation macro, for one): the text stands in the single cell of a
// table and is edited there in the script editor. The caller takes script()
// after Save (Accepted) and keeps its own text after Cancel or closing.
class EditMacros : public QDialog
{
    Q_OBJECT
public:
    explicit EditMacros(const QString &script, QWidget *parent = nullptr);
    ~EditMacros() override;

    // The text of the cell, edits included.
    QString script() const;
    QTableWidget *table() const;

private:
    void initTable();

    Ui::EditMacros *ui;
};
