#pragma once

#include <QFlags>
#include <QStyledItemDelegate>

class QComboBox;

// Edits a cell with a combo box over the cell. A subclass fills the list
// (fillEditor); the list opens on the entry with the cell's text unless
// selectEntry says otherwise, and the choice's position is the cell's value
// unless writeChoice says otherwise. With OpensList the list opens at once,
// so one touch shows the choices; with CommitsOnChoice choosing an entry
// commits it and closes the editor; with PaintsCombo the cells look like
// closed combo boxes (those looksLikeCombo names).
class ComboCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Option { OpensList = 1, CommitsOnChoice = 2, PaintsCombo = 4 };
    Q_DECLARE_FLAGS(Options, Option)

    explicit ComboCellDelegate(Options options, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // The entries of the cell's list.
    virtual void fillEditor(QComboBox *combo, const QModelIndex &index) const = 0;
    virtual void selectEntry(QComboBox *combo, const QModelIndex &index) const;
    virtual void writeChoice(const QComboBox *combo, QAbstractItemModel *model, const QModelIndex &index) const;
    // With PaintsCombo: every cell unless overridden.
    virtual bool looksLikeCombo(const QModelIndex &index) const;

private:
    Options m_options;
    // The style source of the painted combo boxes; never shown.
    QComboBox *m_hiddenCombo = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ComboCellDelegate::Options)
