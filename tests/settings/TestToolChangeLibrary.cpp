/*
 * Checks the tool-change macros that a newly created configuration database receives.
 * importedRows() creates such a database in a temporary directory and reads its macro table, and
 * the tests compare those rows with a fixed list, with the bundled resource file and with the
 * rules for script text. restoreParse() and units() re-create, for the tests, how the restore
 * button reads that file and how the macro executor cuts a script into pieces. A change to either
 * of those has to be repeated here, or the tests will check the wrong behaviour.
 */
#include "settings/SettingsBase.h"
#include "tests/settings/DatabaseFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QScriptSyntaxCheckResult>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

struct Row
{
    QString uuid;
    QString name;
    QString description;
    QString script;
};

// The rows a new "config.db" imports, in id order.
QList<Row> importedRows(testsupport::TempDir &dir)
{
    // The database file lives in the caller's directory, which must outlast this call. If opening
    // fails, the result is an empty list.
    std::unique_ptr<SettingsBase> db(SettingsBase::open(dir.filePath("config.db"), dbtest::uniqueConnectionName(), true));
    QList<Row> rows;
    if (!db)
        return rows;
    // Declared after db, so the query is released before the database it reads from. The indexes
    // used below follow the order of the selected columns.
    const auto q = db->executeQuery("SELECT uuid, name, description, script FROM tc_macros ORDER BY id");
    while (q->next())
        rows << Row{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString()};
    return rows;
}

// What the "Restore" button of the macro settings reads: per part, the
// single-quoted literals after "VALUES (", the first (uuid) mapped to the
// fourth (script).
QMap<QString, QString> restoreParse(const QString &text)
{
    QMap<QString, QString> scripts;
    for (const QString &part : text.split("__macro_splitter__", Qt::SkipEmptyParts)) {
        const int values = part.indexOf("VALUES (");
        // Skips parts that do not insert into the macro table. indexOf() gives -1 when "VALUES ("
        // is absent.
        if (!part.contains("\"tc_macros\"") || values < 0)
            continue;
        QStringList literals;
        // 8 is the length of "VALUES (", so the scan starts just after the bracket.
        int i = values + 8;
        while (i < part.size()) {
            const QChar c = part.at(i);
            if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t') {
                ++i;
                continue;
            }
            // Anything that is neither a separator nor a quote ends the scan, for example the
            // closing bracket or an unquoted number. Only the leading run of string literals is
            // collected.
            if (c != '\'')
                break;
            QString literal;
            ++i;
            while (i < part.size()) {
                if (part.at(i) == '\'') {
                    // Two quotes in a row stand for one quote inside the literal: 'it''s' becomes
                    // it's. A single quote ends the literal.
                    if (i + 1 < part.size() && part.at(i + 1) == '\'') {
                        literal += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += part.at(i++);
            }
            literals << literal;
        }
        // Both the first and the fourth literal are needed, so shorter parts are dropped. If a
        // uuid occurs twice, the later script replaces the earlier one.
        if (literals.size() >= 4)
            scripts.insert(literals.at(0), literals.at(3));
    }
    return scripts;
}

// The units the macro executor makes of a script: lines gathered while more
// "{" than "}" were seen.
QStringList units(const QString &script)
{
    QStringList result;
    QString current;
    int depth = 0;
    for (const QString &line : script.split('\n')) {
        current += line + '\n';
        // Braces are counted wherever they stand, in comments and strings too. For "{", "x", "}",
        // "G0" the depth runs 1, 1, 0, 0, which gives a three-line unit and then "G0" as a unit of
        // its own.
        depth += line.count('{') - line.count('}');
        // A surplus "}" also ends the unit, and the reset to 0 keeps it from upsetting the count
        // for the lines after it.
        if (depth <= 0) {
            result << current;
            current.clear();
            depth = 0;
        }
    }
    // A block that is never closed is kept as a last unit, so the syntax test gets to see it
    // instead of losing it.
    if (!current.trimmed().isEmpty())
        result << current;
    return result;
}

} // namespace

// The tool-change macro library as a new configuration database gets it.
class TestToolChangeLibrary : public QObject
{
    Q_OBJECT
private slots:
    void importedInFileOrder();
    void restoreFindsTheImportedScripts();
    void scriptsKeepTheEngineRules();
    void everyUnitIsValidScript();
};

void TestToolChangeLibrary::importedInFileOrder()
{
    testsupport::TempDir dir;
    const QList<Row> rows = importedRows(dir);
    // Each entry holds uuid, name and description, in the order of the ids. The text is compared
    // exactly, including the space that ends the "atc_tool_probe" description.
    const QList<QStringList> expected{
        {"{c794d2b4-71bd-4c3e-ad8f-1379dc69a387}", "tc_vlib", "Библиотека переменных"},
        {"{1129efd7-62df-46ef-b349-f65b1792547d}", "tc_flib", "Библиотека переменных"},
        {"{94432a05-ad03-4b1e-ad99-9e8bb9bdd5d8}", "manual_tool_change", "Макрос ручной смены инструмента"},
        {"{9d7f1c94-d2a5-431f-94e5-ccd11f053484}", "manual_tool_probe", "Макрос ручного измерения инструментов"},
        {"{e5a78b32-8903-4e93-80f9-bcdc8c3bc921}", "manual_remember_workz",
         "Макрос для фиксации рабочей координаты Z перед запуском УП"},
        {"{657be5d2-08fe-4691-badf-458df71c5c6f}", "atc_tool_change", "Макрос автоматической смены инструмента"},
        {"{a3678e00-c7e5-43a6-ace4-e57ec3a53f52}", "atc_tool_drop", "Макрос сброса инструмента"},
        {"{f79adbef-2c81-49f4-8045-41aa8dc43d27}", "atc_tool_catch", "Макрос захвата инструмента"},
        {"{afdbeb99-4ffa-452e-aa34-6d009446da85}", "atc_tool_probe",
         "Макрос построения таблицы инструментов (измерения инструментов) "},
        {"{30fa0d5a-ee24-46c8-9d30-5d508bac8420}", "set_tool_manual",
         "Макрос ручной установки номера инструмента в системе"},
    };
    // Comes before the loop because a mismatch leaves the function here, which keeps
    // expected.at(i) within range.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).uuid, expected.at(i).at(0));
        QCOMPARE(rows.at(i).name, expected.at(i).at(1));
        QCOMPARE(rows.at(i).description, expected.at(i).at(2));
        QVERIFY2(!rows.at(i).script.trimmed().isEmpty(), qPrintable(rows.at(i).name));
    }
}

void TestToolChangeLibrary::restoreFindsTheImportedScripts()
{
    QFile file(":/scripts/tool_chnage_macros.txt");
    // Text mode turns CRLF into LF, so line ends in the resource do not depend on how the file was
    // saved.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QMap<QString, QString> restored = restoreParse(QString::fromUtf8(file.readAll()));
    testsupport::TempDir dir;
    const QList<Row> rows = importedRows(dir);
    QCOMPARE(restored.size(), 10);
    for (const Row &row : rows)
        QCOMPARE(restored.value(row.uuid), row.script);
}

void TestToolChangeLibrary::scriptsKeepTheEngineRules()
{
    testsupport::TempDir dir;
    // Whichever alternative starts first takes the text, so in "a//b" the slashes count as part of
    // the string and not as a comment.
    static const QRegularExpression commentOrString(R"(//[^\n]*|"[^"\n]*")");
    // The macros whose script must hold the placeholder exactly once; in the others it must not
    // occur.
    const QStringList asking{"manual_tool_probe", "atc_tool_catch", "atc_tool_probe", "set_tool_manual"};
    for (const Row &row : importedRows(dir)) {
        // Scripts are stored in the resource as single-quoted literals, so one without such quotes
        // needs no doubling there.
        QVERIFY2(!row.script.contains('\''), qPrintable(row.name));
        QCOMPARE(row.script.count("%USER_SELECTED_TOOL"), asking.contains(row.name) ? 1 : 0);
        const QString first = row.script.section('\n', 0, 0);
        // The first line must be exactly "{"; a trailing space would already fail.
        QVERIFY2(first == "{", qPrintable(row.name));
        // The single-unit check also rules out a newline after the closing brace: "{\n}\n" splits
        // into "{", "}" and an empty line, and that empty line would form a second unit.
        if (row.name.startsWith("tc_")) {
            // A library is one block; braces in its comments or strings
            // would cut it where the executor counts them.
            QCOMPARE(units(row.script).size(), 1);
            auto it = commentOrString.globalMatch(row.script);
            while (it.hasNext()) {
                const QString piece = it.next().captured(0);
                QVERIFY2(!piece.contains('{') && !piece.contains('}'), qPrintable(row.name + ": " + piece));
            }
        } else {
            // Every entry macro loads both libraries in its first block.
            const QString head = units(row.script).first();
            QVERIFY2(head.indexOf("// include \"tc_vlib\"") >= 0, qPrintable(row.name));
            // Also fails if "tc_flib" is missing, since its index is then -1 and the index of
            // "tc_vlib" is known to be at least 0.
            QVERIFY2(head.indexOf("// include \"tc_vlib\"") < head.indexOf("// include \"tc_flib\""),
                     qPrintable(row.name));
        }
    }
}

void TestToolChangeLibrary::everyUnitIsValidScript()
{
    testsupport::TempDir dir;
    for (const Row &row : importedRows(dir)) {
        QString script = row.script;
        // The placeholder is not valid script by itself, so a number takes its place before the
        // syntax check.
        script.replace("%USER_SELECTED_TOOL", "-1");
        for (const QString &unit : units(script)) {
            // units() ends each line with a newline, so a count below 2 means a single line. A
            // block of two or more lines is always checked.
            if (unit.count('\n') < 2)
                continue; // a G-code line
            const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(unit);
            // Only Valid passes, so a unit that is merely incomplete fails too. The reported line
            // number counts from the start of the unit, not of the whole script.
            QVERIFY2(check.state() == QScriptSyntaxCheckResult::Valid,
                     qPrintable(QString("%1 line %2: %3").arg(row.name).arg(check.errorLineNumber()).arg(check.errorMessage())));
        }
    }
}

QCNC_TEST(TestToolChangeLibrary)
#include "TestToolChangeLibrary.moc"
