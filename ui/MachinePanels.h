#pragma once

#include "machine/MainProviderInheritable.h"

#include <QDockWidget>

class JogWidget;
class MainSettings;
class OverridingPanel;
class ThcPanel;

// The jog, override and torch height control panels of the main window, in
// a dock at the window's side until the central view holds them. It hands
// the window's services to each panel, loads them from the settings and
// saves them back (saveSettings), refreshes them as the main view does: the
// enabled states and the keyboard look whenever what the machine allows
// changes, the arrangement and visibility whenever a setting changes.
class MachinePanels : public QDockWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit MachinePanels(QWidget *parent = nullptr);

    JogWidget *jogWidget() const { return m_jog; }
    OverridingPanel *overridingPanel() const { return m_overriding; }
    ThcPanel *thcPanel() const { return m_thc; }

    void saveSettings();
    void updateState();
    void applySettings();

protected:
    void onInitDone() override;

private:
    JogWidget *m_jog;
    OverridingPanel *m_overriding;
    ThcPanel *m_thc;
    MainSettings *m_settings = nullptr;
};
