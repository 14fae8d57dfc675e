#pragma once

#include <QList>
#include <QStyledItemDelegate>

// The tool number picker of the holders table: a combo box of "-" (no tool,
// 0) and the tool database's numbers. Choosing an item commits it at once;
// a cell whose number is not offered opens on "-".
class ToolDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ToolDelegate(QObject *parent = nullptr);

    // The offered numbers become 0 followed by these.
    void setToolNumbers(const QList<int> &numbers);
    QList<int> toolNumbers() const { return m_numbers; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    QList<int> m_numbers{0};
};
