#pragma once

#include <QWidget>

class QTabWidget;

namespace controller::config {
class Config;
}

// The encoders page: one tab "Encoder %1" per board encoder. The least the
// properties dialog needs until the encoder settings are built: the tabs
// are empty and save nothing.
class EncoderPage : public QWidget
{
    Q_OBJECT
public:
    explicit EncoderPage(QWidget *parent = nullptr);

    // Replaces all tabs by n new ones; none for n of 0 or less.
    void setEncodersCount(int n);
    // Makes the tab of encoder n (from 1) current when it exists.
    void selectEncoder(int n);
    bool save(controller::config::Config *target);

    QTabWidget *tabs() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};
