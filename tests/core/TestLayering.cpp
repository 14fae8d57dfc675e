#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace {

// The header a line includes; empty for any other line.
QString includedHeader(const QString &line)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
    const QRegularExpressionMatch m = include.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The folders in the order they are built (QCNC_FOLDERS of the top CMakeLists.txt).
QStringList buildOrder()
{
    return QString::fromLatin1(QCNC_FOLDERS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Every include of the tree below root that reaches up the build order: a
// folder's sources (subfolders included) may include headers of that folder
// and of folders built before it; tests/<folder> may include what <folder>
// may, tests/support and tests of folders built no later. One entry per
// include: "file:line: header".
QStringList includesReachingUp(const QString &root, const QStringList &order)
{
    QStringList found;
    const QDir top(root);
    for (const QString &folder : order) {
        for (const QString &base : QStringList{folder, QStringLiteral("tests/") + folder}) {
            const bool isTests = base.startsWith(QLatin1String("tests/"));
            QDirIterator files(top.filePath(base), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                    found << top.relativeFilePath(file.fileName()) + QStringLiteral(": cannot be read");
                    continue;
                }
                int lineNumber = 0;
                while (!file.atEnd()) {
                    const QString line = QString::fromUtf8(file.readLine());
                    ++lineNumber;
                    const QString header = includedHeader(line);
                    if (header.isEmpty())
                        continue;
                    QString first = header.section(QLatin1Char('/'), 0, 0);
                    if (isTests && first == QLatin1String("tests")) {
                        first = header.section(QLatin1Char('/'), 1, 1);
                        if (first == QLatin1String("support"))
                            continue;
                    }
                    const int reached = order.indexOf(first);
                    if (reached > order.indexOf(folder))
                        found << QStringLiteral("%1:%2: %3")
                                     .arg(top.relativeFilePath(file.fileName()))
                                     .arg(lineNumber)
                                     .arg(header);
                }
            }
        }
    }
    return found;
}

// Whether the path (a file of the tree or an included header) belongs to
// widgets: below a ui/ folder ("machine/ui/JogWidget.h", "ui/frmMain.h"),
// or in a folder that is widgets throughout.
bool isWidgetPath(const QString &path, const QStringList &widgetFolders)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return false;
    if (widgetFolders.contains(parts.first()))
        return true;
    return parts.mid(0, parts.size() - 1).contains(QStringLiteral("ui"));
}

// Every include of a widget header from a logic file: a folder's files
// outside its ui/ (its logic library, linked by code without widgets) may
// include no ui/ header, of their own folder or another, and nothing of a
// folder that is widgets throughout. Tests link the widget libraries and
// are left out. One entry per include: "file:line: header".
QStringList logicIncludingWidgets(const QString &root, const QStringList &order, const QStringList &widgetFolders)
{
    QStringList found;
    const QDir top(root);
    for (const QString &folder : order) {
        QDirIterator files(top.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            const QString relative = top.relativeFilePath(file.fileName());
            if (isWidgetPath(relative, widgetFolders))
                continue;
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                found << relative + QStringLiteral(": cannot be read");
                continue;
            }
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                const QString header = includedHeader(line);
                if (!header.isEmpty() && isWidgetPath(header, widgetFolders))
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(lineNumber).arg(header);
            }
        }
    }
    return found;
}

} // namespace

// The floors of the build: no folder includes a header of a folder built
// after it. The link check in the build catches a library linked against
// the order; this catches the header-only reach up that links nothing.
class TestLayering : public QObject
{
    Q_OBJECT
private slots:
    void fixtureTrees_data();
    void fixtureTrees();
    void sourceTreeKeepsTheOrder();
    void logicFixtureTrees_data();
    void logicFixtureTrees();
    void logicIncludesNoWidgets();
};

void TestLayering::fixtureTrees_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("expected");

    const QString upward = QStringLiteral("#include \"controller/Controller.h\"\n");
    QTest::newRow("same folder") << "controller/A.cpp" << "#include \"controller/A.h\"\n" << QStringList();
    QTest::newRow("earlier folder") << "controller/A.cpp" << "#include \"core/Postable.h\"\n" << QStringList();
    QTest::newRow("later folder") << "core/A.h" << "#pragma once\n" + upward
                                  << QStringList{"core/A.h:2: controller/Controller.h"};
    QTest::newRow("from a subfolder") << "core/machine/A.h" << upward
                                      << QStringList{"core/machine/A.h:1: controller/Controller.h"};
    QTest::newRow("indented, angle brackets")
        << "core/A.cpp" << "  #  include <controller/Controller.h>\n"
        << QStringList{"core/A.cpp:1: controller/Controller.h"};
    QTest::newRow("Qt and system headers") << "core/A.cpp" << "#include <QObject>\n#include <memory>\n"
                                           << QStringList();
    QTest::newRow("tests of an earlier folder") << "tests/core/TestA.cpp" << upward
                                                << QStringList{"tests/core/TestA.cpp:1: controller/Controller.h"};
    QTest::newRow("tests of the folder") << "tests/controller/TestA.cpp" << upward << QStringList();
    QTest::newRow("shared test support") << "tests/core/TestA.cpp" << "#include \"tests/support/ControllerBoard.h\"\n"
                                         << QStringList();
    QTest::newRow("tests of a later folder")
        << "tests/core/TestA.cpp" << "#include \"tests/controller/Helpers.h\"\n"
        << QStringList{"tests/core/TestA.cpp:1: tests/controller/Helpers.h"};
}

void TestLayering::fixtureTrees()
{
    QFETCH(QString, file);
    QFETCH(QString, content);
    QFETCH(QStringList, expected);
    testsupport::TempDir tree;
    QVERIFY(tree.write(file, content.toUtf8()));
    QCOMPARE(includesReachingUp(tree.path(), {QStringLiteral("core"), QStringLiteral("controller")}), expected);
}

void TestLayering::sourceTreeKeepsTheOrder()
{
    const QStringList order = buildOrder();
    QVERIFY(order.contains(QStringLiteral("core")));
    const QStringList found = includesReachingUp(QStringLiteral(QCNC_SOURCE_DIR), order);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// The split of each folder into its logic and its widgets (ui/): a logic
// file that includes a widget header would compile only where the widgets
// are linked (the build stops it in the logic libraries); this names it.
void TestLayering::logicFixtureTrees_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("logic includes logic") << "machine/A.cpp" << "#include \"machine/B.h\"\n" << QStringList();
    QTest::newRow("logic includes its own ui")
        << "machine/A.cpp" << "#include \"machine/ui/JogWidget.h\"\n"
        << QStringList{"machine/A.cpp:1: machine/ui/JogWidget.h"};
    QTest::newRow("logic includes an earlier folder's ui")
        << "tasks/sub/A.h" << "#pragma once\n#include <machine/ui/JogWidget.h>\n"
        << QStringList{"tasks/sub/A.h:2: machine/ui/JogWidget.h"};
    QTest::newRow("logic includes the widget toolkit")
        << "machine/A.cpp" << "#include \"widgets/ComboBox.h\"\n"
        << QStringList{"machine/A.cpp:1: widgets/ComboBox.h"};
    QTest::newRow("logic includes the main window") << "machine/A.cpp" << "#include \"ui/frmMain.h\"\n"
                                                    << QStringList{"machine/A.cpp:1: ui/frmMain.h"};
    QTest::newRow("a file named ui") << "machine/A.cpp" << "#include \"machine/ui.h\"\n" << QStringList();
    QTest::newRow("ui includes logic and widgets")
        << "machine/ui/A.cpp" << "#include \"machine/B.h\"\n#include \"widgets/ComboBox.h\"\n#include <QWidget>\n"
        << QStringList();
    QTest::newRow("a widget folder") << "widgets/A.cpp" << "#include \"machine/ui/JogWidget.h\"\n" << QStringList();
    QTest::newRow("tests") << "tests/machine/TestA.cpp" << "#include \"machine/ui/JogWidget.h\"\n" << QStringList();
}

void TestLayering::logicFixtureTrees()
{
    QFETCH(QString, file);
    QFETCH(QString, content);
    QFETCH(QStringList, expected);
    testsupport::TempDir tree;
    QVERIFY(tree.write(file, content.toUtf8()));
    const QStringList order{QStringLiteral("widgets"), QStringLiteral("machine"), QStringLiteral("tasks"),
                            QStringLiteral("ui")};
    QCOMPARE(logicIncludingWidgets(tree.path(), order, {QStringLiteral("widgets"), QStringLiteral("ui")}), expected);
}

void TestLayering::logicIncludesNoWidgets()
{
    const QStringList widgetFolders =
        QString::fromLatin1(QCNC_WIDGET_FOLDERS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(widgetFolders.contains(QStringLiteral("widgets")));
    const QStringList found = logicIncludingWidgets(QStringLiteral(QCNC_SOURCE_DIR), buildOrder(), widgetFolders);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QCNC_TEST(TestLayering)
#include "TestLayering.moc"
