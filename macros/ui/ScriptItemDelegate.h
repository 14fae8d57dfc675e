#pragma once

#include <QStyledItemDelegate>

// The delegate of table cells that hold a macro's text. The cell shows the
// first lines that fit ("..." in place of the last one when more follow); the
// editor is a ScriptEditorForm in its cell-editor mode, which covers the
// table's whole visible height (and the description column to the left of
// the script) instead of one cell. Enter (the form's OK) commits, Escape (its
// Cancel) drops the edit, and the focus leaving the form commits.
//
// editorCreated and editorDestroyed pair up, one each per edit, so a page can
// lock its row buttons while a script is being edited.
class ScriptItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ScriptItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void editorCreated();
    void editorDestroyed();
};
