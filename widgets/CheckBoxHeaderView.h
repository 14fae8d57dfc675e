#pragma once

#include <QHeaderView>
#include <QPointer>

class QCheckBox;

// A header whose chosen sections carry a check box: the model answers true
// for header data role Qt::UserRole + 1 on those sections and keeps their
// state under Qt::CheckStateRole (a bool). A click anywhere in such a section
// toggles it, after the header's own handling (sorting, resizing).
class CheckBoxHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int HasCheckBoxRole = Qt::UserRole + 1;

    CheckBoxHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool hasCheckBox(int section) const;

    QPointer<QCheckBox> m_look;
};
