#pragma once

#include "ui/settings/LibraryMacrosPage.h"

namespace Ui {
class ToolChangeMacrosSettingsPage;
}

// The "Tool Change" tab of the macro settings: the tool-change macro
// library of "tc_macros", with the shipped scripts of
// ":/scripts/tool_chnage_macros.txt" to restore from. Its rows carry no
// hot key. Cancelling the dialog calls nothing here: the edits end with it.
class ToolChangeMacrosSettingsPage : public LibraryMacrosPage
{
    Q_OBJECT
public:
    explicit ToolChangeMacrosSettingsPage(QWidget *parent = nullptr);
    ~ToolChangeMacrosSettingsPage() override;

    Ui::ToolChangeMacrosSettingsPage *form() const { return ui; }

    // Uuid text -> script of every statement that inserts into "tc_macros"
    // with at least four quoted values after "VALUES (" (one blank exactly).
    // Two single quotes in a row stay in a value and do not end it; a value
    // whose closing quote is missing ends the scan of its statement.
    static QMap<QString, QString> parseDefaultScripts(const QStringList &parts);
    // The quoted values of one statement, as written.
    static QStringList scanValues(const QString &part);

protected:
    QList<MacroAction *> readMacros() const override;
    void storeMacros(const QList<MacroAction *> &macros) override;

private:
    Ui::ToolChangeMacrosSettingsPage *ui;
};
