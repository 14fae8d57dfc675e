#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QGridLayout;

namespace Ui {
class MacroListWidget;
}

// An editable list of user macros, given and returned as macro ids: one row
// per chosen macro, each a combo box over the current controller's user
// macros ("macro_cb") and a button that removes the row, with "Add" below.
// The settings and the task options keep the macros run before and after a
// program with it; they store the ids, never the macros.
//
// Rows go below every earlier row: the grid's "rows_count" property only
// grows (clear() resets it), removed rows leave empty grid rows behind. An
// id that is not one of the current controller's user macros gets no row, so
// the list never stands for a macro other than the one it was given; an
// owner that stores the list therefore stores it only when the operator
// edited it (added or removed a row, chose another macro), so that the ids
// it could not show are kept.
class MacroListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MacroListWidget(QWidget *parent = nullptr);
    ~MacroListWidget() override;

    // Removes every row; the list counts as not edited.
    void clear();
    // Adds a row for each id of a user macro, in order; does not clear first.
    void setMacros(const QStringList &ids);
    // The ids joined by "," (empty parts kept).
    void setMacros(const QString &ids);
    QStringList macroList() const;
    // macroList() joined by ",".
    QString macros() const;
    // The operator added or removed a row or chose another macro since the
    // list was made or last cleared; filling it (setMacros) is no edit.
    bool isEdited() const { return m_edited; }

    QGridLayout *grid() const;

signals:
    // The operator edited the list.
    void edited();

private slots:
    void on_addMacro_clicked();

private:
    // Adds the row and follows the operator's edits of it; false when no row was added.
    bool addRow(const QString &id);
    void markEdited();

    Ui::MacroListWidget *ui;
    bool m_edited = false;
};

// Adds one row to the grid for the macro id (empty: the first user macro);
// nothing when the current controller has no user macro, or when the id is
// not one of its user macros.
void addMacroRow(QWidget *parent, QGridLayout *grid, const QString &id);
