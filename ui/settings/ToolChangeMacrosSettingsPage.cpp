/*
 * Supplies the tool-change macros to the shared base page: the form's table and restore button,
 * the shipped scripts scanned out of the SQL statements of a resource text, and the functions that
 * read and store the macros.
 */
#include "ui/settings/ToolChangeMacrosSettingsPage.h"

#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "macros/MacroSettings.h"

#include "ui_ToolChangeMacrosSettingsPage.h"

ToolChangeMacrosSettingsPage::ToolChangeMacrosSettingsPage(QWidget *parent)
    : LibraryMacrosPage(parent)
    , ui(new Ui::ToolChangeMacrosSettingsPage)
{
    ui->setupUi(this);
    setUpTable(ui->tableMacros, ui->cmdRestoreMacros);
    setDefaultScripts(parseDefaultScripts(resourceParts(QStringLiteral(":/scripts/tool_chnage_macros.txt"))));
}

ToolChangeMacrosSettingsPage::~ToolChangeMacrosSettingsPage()
{
    delete ui;
}

// Collects the leading quoted values after the first marker and stops at the first thing that is
// not quoted: VALUES ('a', 'b', 5) gives a and b. Without the marker the list is empty.
QStringList ToolChangeMacrosSettingsPage::scanValues(const QString &part)
{
    QStringList values;
    const QString marker = QStringLiteral("VALUES (");
    const int found = part.indexOf(marker);
    if (found < 0)
        return values;
    const QChar quote = QLatin1Char('\'');
    int position = found + marker.size();
    while (position < part.size() && part.at(position).isSpace())
        ++position;
    while (position < part.size() && part.at(position) == quote) {
        const int start = position + 1;
        int end = start;
        bool closed = false;
        while (end < part.size()) {
            if (part.at(end) == quote) {
                // Two quotes in a row are a quote inside the value, so both are stepped over and
                // the value goes on.
                if (end + 1 < part.size() && part.at(end + 1) == quote) {
                    end += 2;
                    continue;
                }
                closed = true;
                break;
            }
            ++end;
        }
        // Text that ends inside a value drops that value but keeps those before it.
        if (!closed)
            break;
        values << part.mid(start, end - start);
        position = end + 1;
        while (position < part.size() && (part.at(position).isSpace() || part.at(position) == QLatin1Char(',')))
            ++position;
    }
    return values;
}

QMap<QString, QString> ToolChangeMacrosSettingsPage::parseDefaultScripts(const QStringList &parts)
{
    QMap<QString, QString> scripts;
    for (const QString &part : parts) {
        if (!part.contains(QStringLiteral("\"tc_macros\"")))
            continue;
        const QStringList values = scanValues(part);
        // The first value is the key and the fourth the script, so shorter statements are skipped.
        // For a repeated key, insert keeps the later script.
        if (values.size() > 3)
            scripts.insert(values.at(0), values.at(3));
    }
    return scripts;
}

QList<MacroAction *> ToolChangeMacrosSettingsPage::readMacros() const
{
    return MacroSettings().readToolChangeMacros();
}

void ToolChangeMacrosSettingsPage::storeMacros(const QList<MacroAction *> &macros)
{
    MacroManager *manager = MacroManager::instance();
    if (!manager)
        return;
    // A list of MacroAction pointers does not convert to a list of Macro pointers, though each
    // pointer does. Only pointers are copied, in the same order.
    QList<Macro *> plain;
    for (MacroAction *macro : macros)
        plain << macro;
    manager->saveToolChangeMacros(plain);
}
