#pragma once

#include <QStyledItemDelegate>

// A text column with a length limit: the editor is a line edit that takes
// at most that many characters (a longer cell text is cut to it).
class StringItemDelegate : public QStyledItemDelegate
{
public:
    StringItemDelegate(QObject *parent, int maximumLength);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    int maximumLength() const { return m_maximumLength; }

private:
    int m_maximumLength;
};
