#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace {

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
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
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
                    const QRegularExpressionMatch m = include.match(line);
                    if (!m.hasMatch())
                        continue;
                    QString header = m.captured(1);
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

QCNC_TEST(TestLayering)
#include "TestLayering.moc"
