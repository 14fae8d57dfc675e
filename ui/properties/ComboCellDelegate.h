#pragma once

#include <QStyledItemDelegate>

class QComboBox;

// Edits a cell with a drop-down list of choices: the cells it paints look
// like closed combo boxes, the editor opens its list at once on the cell's
// text, and choosing an entry commits its position as the cell's value and
// closes the editor. A subclass gives the entries and says which cells look
// like combo boxes.
class ComboCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ComboCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // The entries of the cell's list, in the order of the values they stand for.
    virtual void fillEditor(QComboBox *combo, const QModelIndex &index) const = 0;
    // Painted as a closed combo box (every cell unless overridden).
    virtual bool looksLikeCombo(const QModelIndex &index) const;

private:
    // The style source of the painted combo boxes; never shown.
    QComboBox *m_hiddenCombo;
};
