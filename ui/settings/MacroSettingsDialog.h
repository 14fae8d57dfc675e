#pragma once

#include <QDialog>
#include <QUuid>

class MacroCallsSettingsPage;
class MacrosTabsPage;
class QListWidget;
class QStackedWidget;

// The macro settings as a dialog of their own: the categories "Macros" (the
// user, probe and tool-change macro tabs) and "Macro calls", with OK and
// Cancel. It stands in for the application settings dialog, which will hold
// both pages among its own; it drives them in the same order (the tabs
// page's loadPages / acceptPages / rejectPages, then the macro calls page).
// Built anew for each opening; deletes itself when closed.
class MacroSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MacroSettingsDialog(QWidget *parent = nullptr);
    ~MacroSettingsDialog() override;

    // Makes the macros category current and selects the macro's row.
    void showMacro(const QUuid &id);

    MacrosTabsPage *macrosTabsPage() const { return m_tabs; }
    MacroCallsSettingsPage *macroCallsPage() const { return m_calls; }
    QListWidget *categories() const { return m_categories; }

    void accept() override;
    void reject() override;

private:
    QListWidget *m_categories;
    QStackedWidget *m_pages;
    MacrosTabsPage *m_tabs;
    MacroCallsSettingsPage *m_calls;
};
