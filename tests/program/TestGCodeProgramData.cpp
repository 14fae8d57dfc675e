/*
 * Loads G-code programs from text, files and drawings and checks the resulting lines, the error
 * texts and the saved state. A plain file goes straight from open() into lines, while a drawing
 * first passes through a converter made by the factory, with settings from the options provider.
 * Feed rewriting is checked both on text set directly and from a hook that runs inside the load.
 * Each slot has its own data object, and those that need files their own temporary directory.
 */
#include "program/GCodeProgramData.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QIODevice>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// Gathers all lines into one list, so that a comparison also catches a missing or an extra line.
QStringList linesOf(const ProgramData &data)
{
    QStringList lines;
    for (int i = 0; i < data.lineCount(); ++i)
        lines << data.line(i)->toString();
    return lines;
}

// Converts by echoing what it was given, so the test sees the header, the
// options and that the drawing's bytes were read through it.
class EchoConverter : public dxf::IFileConverter
{
public:
    QString convert(QIODevice *device, const GcodeToolSettings *options, const QString &header) override
    {
        // Reading the device to its end makes the byte count below equal to the size of the
        // drawing file.
        const QByteArray drawing = device->readAll();
        // The newlines split the result into three program lines; a feed of -2 shows that no
        // options were passed.
        return QStringLiteral("(%1)\n(%2 bytes)\nG1 F%3").arg(header).arg(drawing.size()).arg(options ? options->cutFeedRate() : -2);
    }
};

} // namespace

// A G-code program's data: drawings converted while they are read, and the
// feed words rewritten for a run.
class TestGCodeProgramData : public QObject
{
    Q_OBJECT
private slots:
    void overrideFeeds_data();
    void overrideFeeds();
    void overrideFeedsKeepsTheProgramSaved();
    void drawingsAreNeverReadAsText_data();
    void drawingsAreNeverReadAsText();
    void drawingsGoThroughTheConverter();
};

// A feed of -1 leaves that kind of move alone. The linear value goes to lines with X or Y, even if
// they also turn an axis, and to lines holding just a feed; the rotary value goes to rotary moves
// without X or Y.
void TestGCodeProgramData::overrideFeeds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("linear");
    QTest::addColumn<double>("rotary");
    QTest::addColumn<QString>("result");
    QTest::newRow("X move") << "G1 X10 F100" << 500.0 << -1.0 << "G1 X10 F500";
    QTest::newRow("numbered feed only") << "N20 F300" << 500.0 << -1.0 << "N20 F500";
    // In a G4 line the F word is not the feed of a move, so it must survive.
    QTest::newRow("dwell keeps its feed") << "G4 P1 F300" << 500.0 << -1.0 << "G4 P1 F300";
    QTest::newRow("rotary move") << "G1 A90 F100" << -1.0 << 2000.0 << "G1 A90 F2000";
    QTest::newRow("rotary with X keeps it") << "G1 X5 A90 F100" << -1.0 << 2000.0 << "G1 X5 A90 F100";
    QTest::newRow("rotary and linear on XY") << "G1 X5 A90 F100" << 700.0 << 2000.0 << "G1 X5 A90 F700";
    QTest::newRow("word after the feed kept") << "G1 X10 F100 Y20" << 500.0 << -1.0 << "G1 X10 F500 Y20";
    // The number ends at the next letter, so the replacement must not swallow X10 when no blank
    // separates the words.
    QTest::newRow("no blanks: next word kept") << "G1F1000X10Y20" << 500.0 << -1.0 << "G1F500X10Y20";
    // Feeds are written with at most three decimals, rounded: 1234.5678 becomes 1234.568.
    QTest::newRow("decimal feed") << "G1 Y2 F250.75" << 1234.5678 << -1.0 << "G1 Y2 F1234.568";
    // Qt's default number format has six significant digits and would write 1.23457e+06 here.
    QTest::newRow("feed beyond six digits, no exponent") << "G1 X10 F100" << 1234567.0 << -1.0 << "G1 X10 F1234567";
    // The minus sign belongs to the replaced number; leaving it would give F-0.25.
    QTest::newRow("signed feed") << "G1 X1 F-100 Y2" << 0.25 << -1.0 << "G1 X1 F0.25 Y2";
    // A linear rewrite also collapses runs of blanks and trims the line, whereas the rotary one in
    // the next row keeps the spacing.
    QTest::newRow("blanks simplified") << "G1  X10   F100 " << 1500.0 << -1.0 << "G1 X10 F1500";
    QTest::newRow("rotary not simplified") << "G1  A9  F1" << -1.0 << 3.0 << "G1  A9  F3";
    QTest::newRow("lower case untouched") << "g1 x10 f100" << 500.0 << 600.0 << "g1 x10 f100";
    QTest::newRow("no feed") << "G1 X10" << 500.0 << -1.0 << "G1 X10";
    QTest::newRow("both unchanged") << "G1 X10 F100" << -1.0 << -1.0 << "G1 X10 F100";
    QTest::newRow("not a number: unchanged")
        << "G1 X10 F100" << std::numeric_limits<double>::quiet_NaN() << -1.0 << "G1 X10 F100";
    // Infinity is greater than zero, so a check of the sign alone would let it into the program
    // text.
    QTest::newRow("infinite rotary: unchanged")
        << "G1 A10 F100" << -1.0 << std::numeric_limits<double>::infinity() << "G1 A10 F100";
}

void TestGCodeProgramData::overrideFeeds()
{
    QFETCH(QString, line);
    QFETCH(double, linear);
    QFETCH(double, rotary);
    QFETCH(QString, result);
    GCodeProgramData data;
    // A null string means success. The lines around the tested one carry no feed and must come out
    // unchanged.
    QVERIFY(data.setText(QStringLiteral("G21\n") + line + QStringLiteral("\nM30")).isNull());
    data.overrideFeeds(linear, rotary);
    QCOMPARE(linesOf(data), QStringList({"G21", result, "M30"}));
}

void TestGCodeProgramData::overrideFeedsKeepsTheProgramSaved()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("job.nc", "G1 X1 F100\r\nG1 Y1\r\n"));
    GCodeProgramData data;
    // As a task rewrites the feeds: during the load, without line signals,
    // and with the program still counted as saved.
    data.setAfterLoadHook([&data]() {
        // Kept in a named local so that it lives until the hook returns; a discarded temporary
        // would be gone before the feeds are rewritten.
        auto blocker = data.contentSavedChangeBlocker();
        data.overrideFeeds(900, -1);
    });
    // Has to be connected before open(), because the hook runs inside that call and its signals
    // would otherwise go uncounted.
    QSignalSpy changed(&data, &ProgramData::lineChanged);
    QVERIFY(data.open(dir.filePath("job.nc")).isNull());
    QCOMPARE(linesOf(data), QStringList({"G1 X1 F900", "G1 Y1"}));
    QVERIFY(data.contentSaved());
    QCOMPARE(changed.count(), 0);
    // Rewriting touches only the lines in memory: the file keeps F100 and its CR LF line ends.
    QCOMPARE(dir.read("job.nc"), QByteArray("G1 X1 F100\r\nG1 Y1\r\n"));
}

void TestGCodeProgramData::drawingsAreNeverReadAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("drawing");
    QTest::newRow("dxf") << "part.dxf" << true;
    // The extension is matched without regard to case.
    QTest::newRow("upper DXF") << "PART.DXF" << true;
    QTest::newRow("cnc") << "part.cnc" << false;
}

void TestGCodeProgramData::drawingsAreNeverReadAsText()
{
    QFETCH(QString, name);
    QFETCH(bool, drawing);
    testsupport::TempDir dir;
    // A drawing's text would pass for G-code lines if it were read as text.
    QVERIFY(dir.write(name, "0\nSECTION\n2\nENTITIES\nG1 X10\n0\nEOF\n"));
    // No converter factory is set here, so opening a drawing has to fail with a message instead of
    // falling back to text.
    GCodeProgramData data;
    const QString error = data.open(dir.filePath(name));
    if (drawing) {
        QVERIFY(error.contains("converting DXF drawings to G-code is not available"));
        QVERIFY(error.contains(name));
        // A refused drawing leaves the data unloaded, with no lines.
        QVERIFY(data.isUnloaded());
        QCOMPARE(data.lineCount(), 0);
    } else {
        // Not converted either: read as text, where it shows as no program.
        QVERIFY2(error.startsWith(QStringLiteral("The file %1 is not a G-code program").arg(name)), qPrintable(error));
        QVERIFY(!error.contains("DXF"));
        QCOMPARE(data.lineCount(), 0);
    }
}

void TestGCodeProgramData::drawingsGoThroughTheConverter()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("Bracket.DXF", "0\nEOF\n"));
    GCodeProgramData data;
    // Returns a unique_ptr, so the converter belongs to whoever calls the factory.
    data.setDxfConverterFactory([]() { return std::make_unique<EchoConverter>(); });
    int asked = 0;
    // Counts its calls, so that the test can require exactly one request for options during the
    // load.
    data.setDxfOptionsProvider([&asked]() {
        ++asked;
        auto *options = new GcodeToolSettings(0, true);
        options->setCutFeedRate(750);
        return options;
    });
    QVERIFY(data.open(dir.filePath("Bracket.DXF")).isNull());
    // The header keeps the file name's own spelling, and the 6 bytes are "0", "EOF" and their two
    // newlines.
    QCOMPARE(linesOf(data), QStringList({"(Converted from Bracket.DXF)", "(6 bytes)", "G1 F750"}));
    QCOMPARE(asked, 1);

    // Without options the converter is still asked, and decides.
    data.setDxfOptionsProvider({});
    // load() takes no name and reads the file given to open() again; unloading first makes the
    // conversion run a second time, with the factory still set.
    data.unload();
    QVERIFY(data.load().isNull());
    QCOMPARE(data.line(2)->toString(), QString("G1 F-2"));
}

QCNC_TEST(TestGCodeProgramData)
#include "TestGCodeProgramData.moc"
