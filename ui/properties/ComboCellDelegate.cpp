/*
 * Draws cells as closed combo boxes and runs the editor from opening to commit. Creating the
 * editor fills its list, setting its data selects the cell's text and opens the list, and choosing
 * an entry commits and closes. The cell is matched by its text but written by position, so the
 * model must show the same texts that fillEditor supplies.
 */
#include "ui/properties/ComboCellDelegate.h"

#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

ComboCellDelegate::ComboCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_hiddenCombo(new QComboBox(qobject_cast<QWidget *>(parent)))
{
    m_hiddenCombo->hide();
}

bool ComboCellDelegate::looksLikeCombo(const QModelIndex &) const
{
    return true;
}

void ComboCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!looksLikeCombo(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionComboBox box;
    box.rect = option.rect;
    box.state = option.state;
    box.currentText = index.data(Qt::DisplayRole).toString();
    QStyle *style = m_hiddenCombo->style();
    // The frame is drawn first and the label over it; the other way round the frame could cover
    // the text.
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, m_hiddenCombo);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, m_hiddenCombo);
}

QWidget *ComboCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    fillEditor(combo, index);
    // activated also fires when the current entry is chosen again, so that choice closes the
    // editor too. The commit must come before the close, while the editor still exists. The casts
    // are needed because the signals are not const and this method is.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo]() {
        emit const_cast<ComboCellDelegate *>(this)->commitData(combo);
        emit const_cast<ComboCellDelegate *>(this)->closeEditor(combo);
    });
    return combo;
}

void ComboCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // A text missing from the list gives index -1.
    combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString()));
    combo->showPopup();
}

void ComboCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentIndex(), Qt::EditRole);
}

void ComboCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
