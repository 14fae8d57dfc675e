/*
 * Checks two layers: the rewriting of axis words in a single line, and the placing of a node
 * mapping in an executor's list of transformers. The first is tested on text alone. For the
 * second, node ids are looked up in a small table, the mapping is installed, and describe() turns
 * the resulting transformers into strings that a data row can list. The last test takes the table
 * from the application provider instead of an argument and also passes a line through the
 * pipeline.
 */
#include "controller/run/StringExecutor.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/CmdAxisTransformer.h"
#include "execution/ExecutiveNodeAxisTransformer.h"
#include "execution/IExecutiveNodeAxes.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QMap>
#include <QTest>

namespace {

// Some other transformer, which leaves lines alone.
class OtherTransformer : public CmdTransformer
{
public:
    QString transform(const QString &line) override { return line; }
};

// "X=XA;Y=Y" -> the letter map.
CmdAxisTransformer::AxisMap axisMap(const QString &text)
{
    CmdAxisTransformer::AxisMap map;
    // Empty text gives an empty map, which the row with nothing mapped relies on.
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char('='));
        map.insert(parts.at(0), parts.at(1));
    }
    return map;
}

class NodeAxes : public IExecutiveNodeAxes
{
public:
    QMap<int, Axes> nodes;
    std::optional<Axes> nodeAxes(int id) const override
    {
        const auto it = nodes.constFind(id);
        // An id missing from the table gives nullopt, which is how the row with id 7 gets its
        // unknown node.
        return it == nodes.constEnd() ? std::nullopt : std::optional<Axes>(*it);
    }
};

// What the executor's transformers are: "node:<map>" for a node mapping, "other".
QStringList describe(StringExecutor &executor)
{
    QStringList out;
    for (CmdTransformer *t : executor.pipeline().transformers()) {
        auto *node = qobject_cast<ExecutiveNodeAxisTransformer *>(t);
        if (!node) {
            out << QStringLiteral("other");
            continue;
        }
        QStringList entries;
        for (auto it = node->axisMap().constBegin(); it != node->axisMap().constEnd(); ++it)
            entries << it.key() + QLatin1Char('=') + it.value();
        // Sorted so that the text does not depend on the order in which the map is walked.
        entries.sort();
        out << QStringLiteral("node:") + entries.join(QLatin1Char(';'));
    }
    return out;
}

} // namespace

// Axis words mapped to other axes, and the mapping of the selected
// executive nodes installed on an executor.
class TestCommandTransformers : public QObject
{
    Q_OBJECT
private slots:
    void axisMapping_data();
    void axisMapping();
    void nodeMapping_data();
    void nodeMapping();
    void nodeMappingFromApplication();
};

void TestCommandTransformers::axisMapping_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // The number carries the blanks after it.
    QTest::newRow("one to two, middle") << "X=XA" << "G1 X10.5 Y2" << "G1 X10.5 A10.5 Y2";
    // No blank follows the number at the end of the line, so the two words touch.
    QTest::newRow("one to two, end") << "X=XA" << "G1 Y2 X10.5" << "G1 Y2 X10.5A10.5";
    // Both letters have to be replaced in one pass: X to Y first and then Y to X would turn the
    // line into G1 X1 X2.
    QTest::newRow("swap") << "X=Y;Y=X" << "G1 X1 Y2" << "G1 Y1 X2";
    QTest::newRow("letter without number") << "X=XA" << "G28 X" << "G28 XA";
    QTest::newRow("signed number") << "X=XA" << "G1 X-1.5" << "G1 X-1.5A-1.5";
    QTest::newRow("every occurrence") << "Z=U" << "G0 Z5 G1 Z-1" << "G0 U5 G1 U-1";
    QTest::newRow("lower case in") << "X=XA" << "g1 x1" << "G1 X1A1";
    QTest::newRow("comments go, nothing mapped") << "" << "g1 x1 (move) ; end" << "G1 X1";
    QTest::newRow("letter in a comment is not mapped") << "X=A" << "G1 Y1 (X)" << "G1 Y1";
}

void TestCommandTransformers::axisMapping()
{
    QFETCH(QString, map);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    CmdAxisTransformer transformer;
    transformer.setAxisMap(axisMap(map));
    QCOMPARE(transformer.transform(line), expected);
}

void TestCommandTransformers::nodeMapping_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("transformers");
    // An earlier node mapping sits between two other transformers.
    QTest::newRow("two nodes") << QList<int>{1, 2} << QStringList{"other", "other", "node:X=XA;Y=Y;Z=ZC"};
    QTest::newRow("node listed twice adds its axes once") << QList<int>{2, 2}
                                                          << QStringList{"other", "other", "node:X=A;Y=Y;Z=C"};
    // Node 1 maps X, Y and Z to themselves, so no mapping is installed, yet the earlier X to U
    // must still go.
    QTest::newRow("identity removes the earlier one") << QList<int>{1} << QStringList{"other", "other"};
    QTest::newRow("no nodes removes the earlier one") << QList<int>{} << QStringList{"other", "other"};
    QTest::newRow("unknown id skipped") << QList<int>{7, 2} << QStringList{"other", "other", "node:X=A;Y=Y;Z=C"};
    QTest::newRow("node without vertical axis") << QList<int>{3} << QStringList{"other", "other", "node:X=B;Y=Y"};
}

void TestCommandTransformers::nodeMapping()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, transformers);
    NodeAxes nodes;
    nodes.nodes.insert(1, {"X", "Y", "Z"});
    // The rows expect these names trimmed and in upper case. Together with node 1, X gives X and
    // A, so XA, Z gives ZC, and Y, named by both nodes, stays a single Y.
    nodes.nodes.insert(2, {"a", " Y ", "C"});
    // The empty third name leaves Z out of the map instead of mapping it to nothing.
    nodes.nodes.insert(3, {"B", "Y", ""});
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    auto *first = new OtherTransformer;
    executor->addTransformer(first);
    auto *earlier = new ExecutiveNodeAxisTransformer;
    earlier->addAxis(QStringLiteral("X"), QStringLiteral("U"));
    executor->addTransformer(earlier);
    executor->addTransformer(new OtherTransformer);

    installExecutiveNodeAxisTransformer(executor.data(), ids, &nodes);
    QCOMPARE(describe(*executor), transformers);
    // describe() shows both plain transformers as "other", so the pointer is compared to prove
    // that the first one kept its place.
    QCOMPARE(executor->pipeline().transformers().first(), first);
}

void TestCommandTransformers::nodeMappingFromApplication()
{
    NodeAxes nodes;
    nodes.nodes.insert(4, {"A", "Y", "Z"});
    testsupport::TestMainProvider provider;
    provider.executiveNodeAxesObject = &nodes;
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    installExecutiveNodeAxisTransformer(executor.data(), {4});
    // Unchanged axes such as Y and Z stay in the map as long as another one differs.
    QCOMPARE(describe(*executor), QStringList{"node:X=A;Y=Y;Z=Z"});
    QCOMPARE(executor->pipeline().transform(QStringLiteral("G1 X1 Y2")), QStringLiteral("G1 A1 Y2"));
    // The node mapping was the only transformer here, so removing it has to leave nothing.
    removeExecutiveNodeAxisTransformers(executor.data());
    QVERIFY(executor->pipeline().transformers().isEmpty());
}

QCNC_TEST(TestCommandTransformers)
#include "TestCommandTransformers.moc"
