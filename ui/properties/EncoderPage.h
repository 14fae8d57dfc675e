#pragma once

#include <QWidget>

namespace Ui {
class EncoderPage;
}
namespace controller::config {
class Config;
}

// The encoders page: one tab "Encoder %1" per encoder the board reports,
// each an EncoderSettings that follows the controller's configuration by
// itself. The properties dialog rebuilds the tabs when the board
// information changes (unsaved edits are then lost), saves them in its
// batch and brings an encoder's tab to the front for the spindle page.
class EncoderPage : public QWidget
{
    Q_OBJECT
public:
    explicit EncoderPage(QWidget *parent = nullptr);
    ~EncoderPage() override;

    // Replaces all tabs by n new ones; none for n of 0 or less.
    void setEncodersCount(int n);
    // Makes the tab of encoder n (from 1) current when it exists.
    void selectEncoder(int n);
    // Every tab writes its keys, the last encoder first; always true.
    bool save(controller::config::Config *target);

    Ui::EncoderPage *form() const { return ui; }

private:
    void clearTabs();

    Ui::EncoderPage *ui;
};
