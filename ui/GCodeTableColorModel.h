#pragma once

#include <QColor>
#include <QIdentityProxyModel>

class GCodeTableModel;

// The program table as the view shows it: each line's row is coloured by how
// far its execution has come, so the operator sees at a glance what was
// sent, what runs now and what is done. Everything else comes unchanged from
// the table model.
class GCodeTableColorModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    explicit GCodeTableColorModel(QObject *parent = nullptr);

    void setTableModel(GCodeTableModel *model);

    // The row background of a line state; invalid for lines not yet sent.
    static QColor stateBackground(int state);
    // The text colour of a line state; invalid where the view's own applies.
    static QColor stateForeground(int state);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    GCodeTableModel *tableModel() const;
};
