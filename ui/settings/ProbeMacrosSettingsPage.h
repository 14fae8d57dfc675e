#pragma once

#include "ui/settings/LibraryMacrosPage.h"

namespace Ui {
class ProbeMacrosSettingsPage;
}

// The "Probe" tab of the macro settings: the probing macro library of
// "probe_macros", with the shipped scripts of ":/scripts/probe_macros.txt"
// to restore from.
class ProbeMacrosSettingsPage : public LibraryMacrosPage
{
    Q_OBJECT
public:
    explicit ProbeMacrosSettingsPage(QWidget *parent = nullptr);
    ~ProbeMacrosSettingsPage() override;

    Ui::ProbeMacrosSettingsPage *form() const { return ui; }

    // Uuid text -> script of every statement of the text that inserts into
    // "probe_macros" (the parameter sets' statements are skipped); a later
    // statement of the same uuid wins.
    static QMap<QString, QString> parseDefaultScripts(const QStringList &parts);

protected:
    QList<MacroAction *> readMacros() const override;
    void storeMacros(const QList<MacroAction *> &macros) override;

private:
    Ui::ProbeMacrosSettingsPage *ui;
};
