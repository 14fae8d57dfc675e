#pragma once

#include "widgets/ComboCellDelegate.h"

#include <QList>

// The tool number picker of the holders table: a combo box of "-" (no tool,
// 0) and the tool database's numbers. Choosing an item commits it at once;
// a cell whose number is not offered opens on "-".
class ToolDelegate : public ComboCellDelegate
{
    Q_OBJECT
public:
    explicit ToolDelegate(QObject *parent = nullptr);

    // The offered numbers become 0 followed by these.
    void setToolNumbers(const QList<int> &numbers);
    QList<int> toolNumbers() const { return m_numbers; }

protected:
    void fillEditor(QComboBox *combo, const QModelIndex &index) const override;
    void selectEntry(QComboBox *combo, const QModelIndex &index) const override;
    void writeChoice(const QComboBox *combo, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QList<int> m_numbers{0};
};
