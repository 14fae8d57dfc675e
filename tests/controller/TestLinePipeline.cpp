/*
 * Drives LinePipeline through its public calls, with a fresh pipeline in each test function. A
 * line source is pulled one line at a time until it returns nullopt; taking a line also trims it
 * and passes over blank lines and those matching a skip pattern. Rewriting is separate: the caller
 * passes a taken line to transform(), then to finish(), so what drain() collects is neither
 * transformed nor upper-cased.
 */
#include "controller/run/CmdTransformer.h"
#include "tests/support/FunctionTransformer.h"
#include "controller/run/LinePipeline.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QTest>

#include <functional>

namespace {

using testsupport::FunctionTransformer;

// Each pattern ends in a lookahead that refuses a further digit, so M6 and M06 match while M60
// does not: its 6 is followed by 0.
const QStringList toolChangeSkips = {QStringLiteral("^.*(M0*6)(?!\\d)"), QStringLiteral("^.*T(\\d+)(?!\\d)")};

QStringList drain(LinePipeline &pipeline)
{
    QStringList lines;
    // The condition tests the optional, not the text, so only nullopt ends the loop; a source
    // without an end would keep it running forever.
    while (std::optional<QString> line = pipeline.takeNextLine())
        lines << *line;
    return lines;
}

} // namespace

class TestLinePipeline : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a _data slot before the slot of the same name, then runs that slot once for
    // each row.
    void takesTrimmedNonBlankLines_data();
    void takesTrimmedNonBlankLines();
    void toolChangeSkipPatterns_data();
    void toolChangeSkipPatterns();
    void patternsSeeUpperCasedLine();
    void textSplitsAtLineFeed();
    void sourceIsCopiedAndPulledLazily();
    void transformersApplyInOrder();
    void removeTransformersKeepsOthers();
    void noSourceYieldsNothing();
};

void TestLinePipeline::takesTrimmedNonBlankLines_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("taken");
    QTest::newRow("blanks around") << QStringList({"  g0 x1 \t"}) << QStringList({"g0 x1"});
    QTest::newRow("empty and blank lines skipped")
        << QStringList({"", "   ", "g1", "\t", "g2"}) << QStringList({"g1", "g2"});
    QTest::newRow("comment line kept") << QStringList({"(comment)"}) << QStringList({"(comment)"});
    QTest::newRow("nothing") << QStringList() << QStringList();
    // A lone carriage return counts as blank too, which matters for text with CRLF line ends.
    QTest::newRow("only blanks") << QStringList({" ", "", "\r"}) << QStringList();
}

void TestLinePipeline::takesTrimmedNonBlankLines()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, taken);
    LinePipeline pipeline;
    pipeline.setLineSource(LinePipeline::listSource(input));
    QCOMPARE(drain(pipeline), taken);
    QVERIFY(!pipeline.takeNextLine()); // stays exhausted
}

void TestLinePipeline::toolChangeSkipPatterns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("M6") << "M6" << true;
    QTest::newRow("m06 T2") << "m06 T2" << true;
    QTest::newRow("T12") << "T12" << true;
    QTest::newRow("G0 X1 t3") << "G0 X1 t3" << true;
    QTest::newRow("M60") << "M60" << false;
    QTest::newRow("M600") << "M600" << false;
    QTest::newRow("G0 X1") << "G0 X1" << false;
}

void TestLinePipeline::toolChangeSkipPatterns()
{
    QFETCH(QString, line);
    QFETCH(bool, skipped);
    LinePipeline pipeline;
    for (const QString &pattern : toolChangeSkips)
        pipeline.addSkipPattern(pattern);
    QCOMPARE(pipeline.isSkipped(line), skipped);
    // The second line shows that a skip moves on to the next line instead of ending the source.
    pipeline.setLineSource(LinePipeline::listSource({line, QStringLiteral("G4 P0")}));
    QCOMPARE(drain(pipeline), skipped ? QStringList({"G4 P0"}) : QStringList({line, "G4 P0"}));
}

void TestLinePipeline::patternsSeeUpperCasedLine()
{
    LinePipeline pipeline;
    pipeline.addSkipPattern(QStringLiteral("m5")); // lower-case letters never match
    pipeline.addSkipPattern(QStringLiteral("^G4\\b"));
    QVERIFY(!pipeline.isSkipped(QStringLiteral("m5")));
    QVERIFY(pipeline.isSkipped(QStringLiteral("g4 p1")));
    // In G40 the 4 is followed by another word character, so \b finds no boundary there.
    QVERIFY(!pipeline.isSkipped(QStringLiteral("G40")));
}

void TestLinePipeline::textSplitsAtLineFeed()
{
    LinePipeline pipeline;
    // Splitting at the line feed leaves "G0\r"; the carriage return goes when the line is taken.
    pipeline.setLineSource(LinePipeline::listSource(LinePipeline::splitText(QStringLiteral("G0\r\nG1\r\n"))));
    QStringList sent;
    for (const QString &line : drain(pipeline))
        sent << LinePipeline::finish(pipeline.transform(line));
    QCOMPARE(sent, QStringList({"G0", "G1"}));
    // splitText() keeps the blank line in the middle; dropping it is left to takeNextLine().
    QCOMPARE(LinePipeline::splitText(QStringLiteral("a\n\nb")), QStringList({"a", "", "b"}));
}

void TestLinePipeline::sourceIsCopiedAndPulledLazily()
{
    QStringList lines = {"a", "b"};
    LinePipeline pipeline;
    pipeline.setLineSource(LinePipeline::listSource(lines));
    lines.clear();
    QCOMPARE(drain(pipeline), QStringList({"a", "b"}));

    int produced = 0;
    pipeline.setLineSource([&produced]() -> std::optional<QString> {
        if (produced == 3)
            return std::nullopt;
        return QString::number(++produced);
    });
    QCOMPARE(*pipeline.takeNextLine(), QStringLiteral("1"));
    // Reading ahead would have raised the counter beyond 1, up to the 3 this source can give.
    QCOMPARE(produced, 1);
}

void TestLinePipeline::transformersApplyInOrder()
{
    LinePipeline pipeline;
    pipeline.addTransformer(new FunctionTransformer([](const QString &l) -> QString { return l + QStringLiteral(" x1"); }));
    pipeline.addTransformer(new FunctionTransformer([](const QString &l) -> QString { return QStringLiteral("(") + l + ")"; }));
    // "g0" becomes "g0 x1" and then "(g0 x1)"; the reverse order would give "(g0) x1".
    QCOMPARE(pipeline.transform(QStringLiteral("g0")), QStringLiteral("(g0 x1)"));
    QCOMPARE(LinePipeline::finish(QStringLiteral("  (g0 x1) ")), QStringLiteral("(G0 X1)"));

    pipeline.addTransformer(new FunctionTransformer([](const QString &) -> QString { return QString(); }));
    QVERIFY(LinePipeline::finish(pipeline.transform(QStringLiteral("g0"))).isEmpty());
}

void TestLinePipeline::removeTransformersKeepsOthers()
{
    // A QPointer turns null when its object is deleted, so the checks below can observe ownership
    // without touching a dead object.
    QPointer<CmdTransformer> a = new FunctionTransformer([](const QString &l) -> QString { return l + "a"; });
    QPointer<CmdTransformer> b = new FunctionTransformer([](const QString &l) -> QString { return l + "b"; });
    QPointer<CmdTransformer> c = new FunctionTransformer([](const QString &l) -> QString { return l + "c"; });
    {
        LinePipeline pipeline;
        pipeline.addTransformer(a);
        pipeline.addTransformer(b);
        pipeline.addTransformer(c);
        pipeline.removeTransformers([&b](CmdTransformer *t) { return t == b; });
        // No event loop runs in between, so the removed transformer must be deleted before
        // removeTransformers() returns.
        QVERIFY(b.isNull());
        // Starting from a null string, the remaining two append "a" and "c"; with b still present
        // the result would be "abc".
        QCOMPARE(pipeline.transform(QString()), QStringLiteral("ac"));
    }
    QVERIFY(a.isNull()); // owned by the pipeline
    QVERIFY(c.isNull());
}

void TestLinePipeline::noSourceYieldsNothing()
{
    LinePipeline pipeline;
    QVERIFY(!pipeline.hasLineSource());
    // A pipeline without a source behaves like an exhausted one, so callers may ask for a line
    // before setting any.
    QVERIFY(!pipeline.takeNextLine());
}

// Q_OBJECT is used in a .cpp file here, so the generated .moc has to be included after the class
// definition.
QCNC_TEST(TestLinePipeline)
#include "TestLinePipeline.moc"
