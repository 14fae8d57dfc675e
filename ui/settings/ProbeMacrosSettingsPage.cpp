/*
 * Supplies the probe macros to the shared base page: the form's table and restore button, the
 * shipped scripts cut out of a resource text, and the functions that read and store the macros.
 */
#include "ui/settings/ProbeMacrosSettingsPage.h"

#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "macros/MacroSettings.h"

#include "ui_ProbeMacrosSettingsPage.h"

#include <QRegularExpression>

ProbeMacrosSettingsPage::ProbeMacrosSettingsPage(QWidget *parent)
    : LibraryMacrosPage(parent)
    , ui(new Ui::ProbeMacrosSettingsPage)
{
    ui->setupUi(this);
    setUpTable(ui->tableMacros, ui->cmdRestoreMacros);
    setDefaultScripts(parseDefaultScripts(resourceParts(QStringLiteral(":/scripts/probe_macros.txt"))));
}

ProbeMacrosSettingsPage::~ProbeMacrosSettingsPage()
{
    delete ui;
}

QMap<QString, QString> ProbeMacrosSettingsPage::parseDefaultScripts(const QStringList &parts)
{
    // The fourth group is greedy and its dot also matches quotes and line breaks, so a script may
    // span lines; VALUES ('u', 'n', 'd', 'G0', 3) gives u and G0. Each part must hold one
    // statement, or the match runs on into the next.
    static const QRegularExpression values(
        QStringLiteral("VALUES\\s*\\('([^']+)',\\s*'([^']+)',\\s*'([^']+)',\\s*'(.*)',\\s*\\d+\\s*\\)"),
        QRegularExpression::DotMatchesEverythingOption);
    QMap<QString, QString> scripts;
    for (const QString &part : parts) {
        if (!part.contains(QStringLiteral("\"probe_macros\"")))
            continue;
        const QRegularExpressionMatch match = values.match(part);
        if (match.hasMatch())
            scripts.insert(match.captured(1), match.captured(4));
    }
    return scripts;
}

QList<MacroAction *> ProbeMacrosSettingsPage::readMacros() const
{
    return MacroSettings().readProbeMacros();
}

void ProbeMacrosSettingsPage::storeMacros(const QList<MacroAction *> &macros)
{
    if (MacroManager *manager = MacroManager::instance())
        manager->saveProbeMacros(macros);
}
