#pragma once

#include <QLineEdit>

// A line edit exactly as wide as its text; layouts re-ask on every change, so
// it grows and shrinks with the text. Its minimum size is its size hint.
class LineEditFitContent : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditFitContent(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};
