#pragma once

#include <QUuid>
#include <QWidget>

class MacroCallsSettingsPage;
class MacrosSettingsPage;
class ProbeMacrosSettingsPage;
class ToolChangeMacrosSettingsPage;

namespace Ui {
class MacrosTabsPage;
}

// The macros page of the settings: "Common" (user macros), "Probe" and
// "Tool Change". The Probe tab is shown when "panelProbeVisible" was on
// when the pages were loaded; its page is loaded and saved either way.
//
// The pages depend on the order they are driven in, which lives here:
// loadPages, acceptPages and rejectPages are what the dialog calls.
class MacrosTabsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MacrosTabsPage(QWidget *parent = nullptr);
    ~MacrosTabsPage() override;

    MacrosSettingsPage *macrosPage() const { return m_macrosPage; }
    ProbeMacrosSettingsPage *probeMacrosPage() const { return m_probeMacrosPage; }
    ToolChangeMacrosSettingsPage *toolChangeMacrosPage() const { return m_toolChangeMacrosPage; }
    Ui::MacrosTabsPage *form() const { return ui; }

    // When the dialog opens: user macros, then the macro calls page with
    // their model (when there is one), then probe, then tool change; each
    // page starts from what is stored.
    void loadPages(MacroCallsSettingsPage *macroCalls);
    // Accepted: user macros, probe, tool change; the dialog's other pages
    // (macro calls among them) save after this returns.
    void acceptPages();
    // Rejected: user macros, then probe; the tool-change edits end with the dialog.
    void rejectPages();
    // "Edit macro": the row of that macro on the Common page; the current
    // tab does not change.
    void selectMacro(const QUuid &id);

private:
    Ui::MacrosTabsPage *ui;
    MacrosSettingsPage *m_macrosPage;
    ProbeMacrosSettingsPage *m_probeMacrosPage;
    ToolChangeMacrosSettingsPage *m_toolChangeMacrosPage;
};
