#pragma once

#include <QTableView>

// A table view whose width hint is fixed once set, so a layout gives it a
// steady column while its height follows the contents.
class TableView : public QTableView
{
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);

    void setHintWidth(int width);
    QSize sizeHint() const override;

private:
    int m_hintWidth = 256;
    bool m_hintWidthSet = false;
};
