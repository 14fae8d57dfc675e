#pragma once

#include <QGroupBox>

// A group box that never gets narrower than its title (and its check box),
// which QGroupBox alone allows in tight panels, cutting the title.
class GroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupBox(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
};
