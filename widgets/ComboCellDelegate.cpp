/*
 * Runs the life of a combo box editor for its subclasses: createEditor() fills it, setEditorData()
 * selects the cell's entry, and setModelData() hands the choice to writeChoice(). The option flags
 * add steps to this path or change how the closed cell is painted. Subclasses replace the filling,
 * selecting and writing steps and leave the order to this class.
 */
#include "widgets/ComboCellDelegate.h"

#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

ComboCellDelegate::ComboCellDelegate(Options options, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_options(options)
{
    if (m_options.testFlag(PaintsCombo)) {
        m_hiddenCombo = new QComboBox(qobject_cast<QWidget *>(parent));
        // A child that isn't hidden explicitly would appear together with its parent.
        m_hiddenCombo->hide();
    }
}

bool ComboCellDelegate::looksLikeCombo(const QModelIndex &) const
{
    return true;
}

void ComboCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_hiddenCombo || !looksLikeCombo(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionComboBox box;
    box.rect = option.rect;
    box.state = option.state;
    box.currentText = index.data(Qt::DisplayRole).toString();
    QStyle *style = m_hiddenCombo->style();
    // The frame and arrow come first, since the label is drawn on top of them.
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, m_hiddenCombo);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, m_hiddenCombo);
}

QWidget *ComboCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    fillEditor(combo, index);
    if (m_options.testFlag(CommitsOnChoice)) {
        auto *self = const_cast<ComboCellDelegate *>(this);
        // activated() follows the user's choice, not setCurrentIndex(), so selecting the cell's
        // entry doesn't commit. It also fires when the same entry is chosen again, which still
        // closes the editor. The commit goes first because it reads the combo that closing gives
        // up.
        connect(combo, QOverload<int>::of(&QComboBox::activated), self, [self, combo]() {
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
    }
    return combo;
}

void ComboCellDelegate::selectEntry(QComboBox *combo, const QModelIndex &index) const
{
    // In a list A, B, C, the text "B" selects 1; a text not in the list gives -1 and selects
    // nothing.
    combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString()));
}

void ComboCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // Selecting before the popup opens lets the list show the cell's entry as current.
    selectEntry(combo, index);
    if (m_options.testFlag(OpensList))
        combo->showPopup();
}

void ComboCellDelegate::writeChoice(const QComboBox *combo, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The model receives a number here, so it must turn that position into the text it returns for
    // Qt::DisplayRole, or the next opening finds no match.
    model->setData(index, combo->currentIndex(), Qt::EditRole);
}

void ComboCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && model)
        writeChoice(combo, model, index);
}

void ComboCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    // Covers the whole cell, where the base class would use only the item's text area.
    editor->setGeometry(option.rect);
}
