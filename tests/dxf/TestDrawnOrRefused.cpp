#include "DxfFixtures.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace dxftest;

namespace {

struct Conversion
{
    QString program;
    QString error;
    QString leftOut;
};

Conversion convertFile(const QString &path, const GcodeToolSettings &settings)
{
    Conversion result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    dxf::FileConverter converter(&file, [&result](const QString &text) { result.leftOut += text; });
    try {
        result.program = converter.convert(&settings, QStringLiteral("Converted from x.dxf"));
    } catch (const QString &cause) {
        result.error = cause;
    }
    return result;
}

// The line is the expected one, or begins with it followed by more words.
bool startsWithWords(const QString &line, const QString &words)
{
    return line == words || line.startsWith(words + QLatin1Char(' '));
}

} // namespace

// Drawings written by a real DXF library (python3-ezdxf, run at test time),
// each showing one way a drawing is cut as drawn or refused: the lines of
// the program written for it, or the refusal naming the entity and what is
// wrong with it, and what the operator is told was left out.
class TestDrawnOrRefused : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void drawing_data();
    void drawing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QMap<QString, QString> m_handles; // case -> the handle of its entity
};

void TestDrawnOrRefused::initTestCase()
{
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QProcess script;
    script.start(python, {QStringLiteral(DXF_TEST_SOURCE "/ezdxf_cases.py"), m_dir->path()});
    // Only a broken interpreter takes this long.
    QVERIFY(script.waitForFinished(300000));
    if (script.exitStatus() == QProcess::NormalExit && script.exitCode() == 3)
        QSKIP("python3-ezdxf is not installed");
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
             script.readAllStandardError().constData());
    for (const QString &line : QString::fromUtf8(script.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ');
        QCOMPARE(words.size(), 2);
        m_handles.insert(words[0], words[1]);
    }
}

void TestDrawnOrRefused::drawing_data()
{
    QTest::addColumn<QString>("name");
    // Lines that follow one another in the program (blanks simplified; a
    // line may carry more words after the ones given).
    QTest::addColumn<QStringList>("lines");
    // Lines that must not stand in it, given as above.
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<int>("cuts"); // cutting moves in X and Y; -1: not counted
    // The cause of the refusal; "%h" stands for the handle of the case's
    // entity. Empty: the drawing converts.
    QTest::addColumn<QString>("refusal");
    // What the operator is told was left out; empty: nothing.
    QTest::addColumn<QString>("leftOut");

    const QStringList none;
    const QString converts;
    const QString nothingLeftOut;

    // Only bit 1 closes a polyline: 128 alone says how its linetype runs.
    QTest::newRow("open polyline of flag 128 alone")
        << "polyline_flag_128" << QStringList{"G0 X20 Y20", "G1 X60 Y20 F1000", "G1 X60 Y50 F1000", "G0 Z20"}
        << QStringList{"G1 X20 Y20"} << 2 << converts << nothingLeftOut;
    QTest::newRow("flags 129 close it")
        << "polyline_flags_129" << QStringList{"G0 X20 Y20", "G1 X60 Y50 F1000", "G1 X20 Y20 F1000"} << none << 3
        << converts << nothingLeftOut;

    // A block's entities are its definition: the bolt at 0,0 is not cut and
    // does not shift the line; the insert is named to the operator.
    QTest::newRow("a block inserted beside a line")
        << "block_insert" << QStringList{"G0 X20 Y20", "G1 X80 Y20 F1000"} << none << 1 << converts
        << "The drawing block_insert.dxf is converted without its 1 block insert (INSERT):";
    QTest::newRow("a dimension beside a line")
        << "dimension" << QStringList{"G0 X20 Y20", "G1 X80 Y20 F1000"} << none << 1 << converts
        << "The drawing dimension.dxf is converted without its 1 dimension (DIMENSION):";
    QTest::newRow("block inserts alone")
        << "only_inserts" << none << none << -1
        << "the drawing holds nothing to cut (no LINE, ARC, CIRCLE, ELLIPSE, LWPOLYLINE, POLYLINE or SPLINE with a "
           "length) beside its 2 block inserts (INSERT), which are not cut"
        << nothingLeftOut;

    // Only the model is cut. The entities of a sheet (paper space), the
    // circle whose radius is no number among them, are not read; the
    // viewport onto the model draws nothing of its own and is not named.
    const QString onlyModel = QStringLiteral(
        ": only the LINE, ARC, CIRCLE, ELLIPSE, LWPOLYLINE, POLYLINE and SPLINE entities of the model are cut. To "
        "cut what is left out, redraw it as lines, arcs, circles, ellipses, polylines or splines in the model space "
        "of the CAD program (explode blocks, dimensions and text).");
    QTest::newRow("sheets beside a line")
        << "paper_space" << QStringList{"G0 X20 Y20", "G1 X80 Y20 F1000"}
        << QStringList{"G1 X100 Y0", "G0 X35 Y30"} << 1 << converts
        << "The drawing paper_space.dxf is converted without its 3 paper-space entities" + onlyModel;
    const QString nothing = QStringLiteral(
        "the drawing holds nothing to cut (no LINE, ARC, CIRCLE, ELLIPSE, LWPOLYLINE, POLYLINE or SPLINE with a "
        "length) beside its ");
    const QString redraw = QStringLiteral(
        "to cut what is left out, redraw it as lines, arcs, circles, ellipses, polylines or splines in the model "
        "space of the CAD program (explode blocks, dimensions and text)");
    QTest::newRow("sheets alone") << "paper_space_only" << none << none << -1
                                  << nothing + "3 paper-space entities, which are not cut; " + redraw
                                  << nothingLeftOut;

    // Kinds that are not cut are named with their counts, in the order the
    // drawing holds them; a point has no length and a 2D solid no outline
    // of its own: they are named too. An insert's attribute is its own, and
    // the text of a block's definition is not in the drawing.
    QTest::newRow("kinds that are not cut beside a line")
        << "kinds_not_cut" << QStringList{"G0 X20 Y20", "G1 X80 Y20 F1000"} << none << 1 << converts
        << "The drawing kinds_not_cut.dxf is converted without its 1 block insert (INSERT), 1 polygon mesh "
           "(POLYLINE), 1 polyface mesh (POLYLINE), 1 TEXT entity, 2 POINT entities, 1 SOLID entity, 1 TRACE "
           "entity, 1 3DFACE entity, 1 HATCH entity, 1 MTEXT entity, 1 LEADER entity, 1 RAY entity, 1 XLINE "
           "entity, 1 REGION entity, 1 WIPEOUT entity, 1 TOLERANCE entity, 1 MLINE entity and 1 ATTDEF entity"
               + onlyModel;
    QTest::newRow("a point and a 2D solid alone")
        << "point_and_solid_alone" << none << none << -1
        << nothing + "1 POINT entity and 1 SOLID entity, which are not cut; " + redraw << nothingLeftOut;
    QTest::newRow("a point alone") << "point_alone" << none << none << -1
                                   << nothing + "1 POINT entity, which is not cut; " + redraw << nothingLeftOut;

    // A group present is a value, whatever its number: the arc starts at -1
    // degree, (49.998, 39.825), and ends at 90.
    QTest::newRow("arc from -1 degree") << "arc_from_minus_1" << QStringList{"G0 X49.998 Y39.825", "G1 X40 Y50"}
                                        << QStringList{"G0 X50 Y40"} << 12 << converts << nothingLeftOut;

    // An arc sweeps once around at most, whatever turns its angles add:
    // 45 chords of radius 10 make the circle.
    QTest::newRow("arc from 0 to 720 degrees") << "arc_0_to_720" << QStringList{"G0 X50 Y40", "G1 X50 Y40"} << none
                                               << 45 << converts << nothingLeftOut;
    QTest::newRow("arc from 0 to -360 degrees") << "arc_0_to_minus_360" << QStringList{"G0 X50 Y40", "G1 X50 Y40"}
                                                << none << 45 << converts << nothingLeftOut;
    QTest::newRow("arc from 90 to 1170 degrees") << "arc_90_to_1170" << QStringList{"G0 X40 Y50", "G1 X40 Y50"}
                                                 << none << 45 << converts << nothingLeftOut;
    QTest::newRow("arc from 350 to 10 degrees")
        << "arc_350_to_10" << QStringList{"G0 X49.848 Y38.264", "G1 X49.848 Y41.736"} << none << 3 << converts
        << nothingLeftOut;
    // So does an ellipse's parameter; a full turn is closed, an elliptic
    // arc is not, whatever its end.
    QTest::newRow("full ellipse") << "ellipse_full" << QStringList{"G0 X80 Y60", "G1 X80 Y60"} << none << 63
                                  << converts << nothingLeftOut;
    QTest::newRow("ellipse from 0 to 4 pi") << "ellipse_0_to_4pi" << QStringList{"G0 X80 Y60", "G1 X80 Y60"} << none
                                            << 63 << converts << nothingLeftOut;
    QTest::newRow("ellipse from 0 to -2 pi") << "ellipse_0_to_minus_2pi" << QStringList{"G0 X80 Y60", "G1 X80 Y60"}
                                             << none << 63 << converts << nothingLeftOut;
    QTest::newRow("elliptic arc from pi / 2 to 2 pi")
        << "ellipse_half_pi_to_2pi" << QStringList{"G0 X60 Y70", "G1 X80 Y60"} << QStringList{"G1 X60 Y70"} << 48
        << converts << nothingLeftOut;

    // Units given are scaled to millimetres; none and millimetres stay.
    QTest::newRow("inches") << "units_inch" << QStringList{"G0 X25.4 Y25.4", "G1 X76.2 Y25.4 F1000"} << none << 1
                            << converts << nothingLeftOut;
    QTest::newRow("feet") << "units_feet" << QStringList{"G0 X304.8 Y304.8", "G1 X609.6 Y304.8 F1000"} << none << 1
                          << converts << nothingLeftOut;
    QTest::newRow("centimetres") << "units_cm" << QStringList{"G0 X20 Y30", "G1 X40 Y30 F1000"} << none << 1
                                 << converts << nothingLeftOut;
    QTest::newRow("metres") << "units_m" << QStringList{"G0 X20 Y30", "G1 X50 Y30 F1000"} << none << 1 << converts
                            << nothingLeftOut;
    QTest::newRow("unitless") << "units_none" << QStringList{"G0 X20 Y30", "G1 X50 Y30 F1000"} << none << 1
                              << converts << nothingLeftOut;
    QTest::newRow("millimetres") << "units_mm" << QStringList{"G0 X20 Y30", "G1 X50 Y30 F1000"} << none << 1
                                 << converts << nothingLeftOut;
    QTest::newRow("mils are refused")
        << "units_mils" << none << none << -1
        << "the drawing's unit (header variable $INSUNITS, code 9) is not one that is converted" << nothingLeftOut;
    // A circle of 1 inch is one of 25.4 mm, its chords within the
    // tolerance in millimetres: 71 of them, not the 15 of 0.025 inches.
    QTest::newRow("a circle in inches") << "units_inch_circle" << QStringList{"G0 X76.2 Y50.8"} << none << 71
                                        << converts << nothingLeftOut;

    // Seen from below (extrusion 0, 0, -1): placed as drawn, the X of the
    // entity's own coordinates negated.
    QTest::newRow("mirrored circle") << "mirrored_circle" << QStringList{"G0 X50 Y40"} << QStringList{"G0 X20 Y40"}
                                     << 45 << converts << nothingLeftOut;
    QTest::newRow("mirrored arc") << "mirrored_arc" << QStringList{"G0 X50 Y40", "G1 X60 Y50"} << none << 12
                                  << converts << nothingLeftOut;
    QTest::newRow("mirrored lightweight polyline")
        << "mirrored_lwpolyline" << QStringList{"G0 X20 Y20", "G1 X60 Y20 F1000", "G1 X60 Y50 F1000"} << none << 2
        << converts << nothingLeftOut;
    QTest::newRow("mirrored 2D polyline")
        << "mirrored_polyline2d" << QStringList{"G0 X20 Y20", "G1 X60 Y20 F1000", "G1 X60 Y50 F1000"} << none << 2
        << converts << nothingLeftOut;
    // Its parameter turns clockwise: from the major axis' end down to (60, 50).
    QTest::newRow("mirrored elliptic arc") << "mirrored_ellipse" << QStringList{"G0 X80 Y60", "G1 X60 Y50"}
                                           << QStringList{"G1 X60 Y70"} << -1 << converts << nothingLeftOut;
    QTest::newRow("a line's points stand whatever its extrusion")
        << "line_with_downward_extrusion" << QStringList{"G0 X20 Y20", "G1 X80 Y30 F1000"} << none << 1 << converts
        << nothingLeftOut;
    QTest::newRow("an arc in a tilted plane")
        << "tilted_arc" << none << none << -1
        << "the ARC with handle %h cannot be cut as drawn: it is drawn in a plane other than the drawing's XY plane "
           "(extrusion direction 0.6, 0, 0.8); only entities in the XY plane are cut"
        << nothingLeftOut;

    // A number that is none refuses the drawing, the line beside it too.
    const QString nanAxis = QStringLiteral(
        "the ELLIPSE with handle %h cannot be cut as drawn: the X of its major axis (group 11) is no finite number "
        "(\"nan\")");
    QTest::newRow("ellipse axis nan beside a line") << "ellipse_axis_nan" << none << none << -1 << nanAxis
                                                    << nothingLeftOut;
    QTest::newRow("ellipse axis nan alone") << "ellipse_axis_nan_alone" << none << none << -1 << nanAxis
                                            << nothingLeftOut;
    const QString infRadius = QStringLiteral(
        "the CIRCLE with handle %h cannot be cut as drawn: its radius (group 40) is no finite number (\"inf\")");
    QTest::newRow("circle radius inf beside a line") << "circle_radius_inf" << none << none << -1 << infRadius
                                                     << nothingLeftOut;
    QTest::newRow("circle radius inf alone") << "circle_radius_inf_alone" << none << none << -1 << infRadius
                                             << nothingLeftOut;
    QTest::newRow("spline of degree 30")
        << "spline_degree_30" << none << none << -1
        << "the SPLINE with handle %h cannot be cut as drawn: its degree (group 71) is 30, above 25, the highest "
           "that is cut"
        << nothingLeftOut;
    QTest::newRow("fit point nan")
        << "spline_fit_point_nan" << none << none << -1
        << "the SPLINE with handle %h cannot be cut as drawn: the X of its fit point 2 (group 11) is no finite "
           "number (\"nan\")"
        << nothingLeftOut;
    QTest::newRow("bulge nan")
        << "bulge_nan" << none << none << -1
        << "the LWPOLYLINE with handle %h cannot be cut as drawn: the bulge of its vertex 1 (group 42) is no finite "
           "number (\"nan\")"
        << nothingLeftOut;
    QTest::newRow("bulge inf")
        << "bulge_inf" << none << none << -1
        << "the LWPOLYLINE with handle %h cannot be cut as drawn: the bulge of its vertex 2 (group 42) is no finite "
           "number (\"inf\")"
        << nothingLeftOut;

    // Knots and weights that do not define the curve: the file does not
    // say which curve to cut.
    const QString spline = QStringLiteral("the SPLINE with handle %h cannot be cut as drawn: ");
    QTest::newRow("weights 1, 0, 1, 0, 1") << "weights_with_zeros" << none << none << -1
                                           << spline + "its weight 2 (group 41) is 0; a weight must be above 0"
                                           << nothingLeftOut;
    QTest::newRow("a negative weight") << "weight_negative" << none << none << -1
                                       << spline + "its weight 3 (group 41) is -1; a weight must be above 0"
                                       << nothingLeftOut;
    QTest::newRow("no knots")
        << "knots_none" << none << none << -1
        << spline + "it has 0 knots (group 40) where its 5 control points of degree 3 need 9" << nothingLeftOut;
    QTest::newRow("knots not ascending") << "knots_descending" << none << none << -1
                                         << spline + "its knot 6 (0.5) is below the one before it (1)"
                                         << nothingLeftOut;
    QTest::newRow("a knot nan") << "knot_nan" << none << none << -1
                                << spline + "its knot 5 (group 40) is no finite number (\"nan\")" << nothingLeftOut;
    QTest::newRow("too few knots")
        << "knots_too_few" << none << none << -1
        << spline + "it has 8 knots (group 40) where its 5 control points of degree 3 need 9" << nothingLeftOut;

    // Every number at full precision: the plunge at the cut's start, the
    // blade along the cut (followBlade checks both on every program).
    QTest::newRow("a line at X150000.5")
        << "far_line" << QStringList{"G0 X150000.5 Y10", "G1 A45", "G1 Z-2 F100", "G1 X150001.5 Y11 F1000"}
        << QStringList{"G0 X150000 Y10"} << 1 << converts << nothingLeftOut;
    QTest::newRow("a line at X12345.678") << "line_at_12345_678" << QStringList{"G0 X12345.678 Y20", "G1 X12400 Y20"}
                                          << none << 1 << converts << nothingLeftOut;
    QTest::newRow("a circle at X1234567.891") << "circle_at_1234567_891" << QStringList{"G0 X1234572.891 Y20"}
                                              << none << -1 << converts << nothingLeftOut;
}

void TestDrawnOrRefused::drawing()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);
    QFETCH(int, cuts);
    QFETCH(QString, refusal);
    QFETCH(QString, leftOut);
    QVERIFY2(m_handles.contains(name), qPrintable(name));

    const GcodeToolSettings settings = bladeSettings();
    const Conversion conversion = convertFile(m_dir->filePath(name + QStringLiteral(".dxf")), settings);
    if (!refusal.isEmpty()) {
        refusal.replace(QLatin1String("%h"), m_handles.value(name));
        QCOMPARE(conversion.program, QString());
        const QString prefix = QStringLiteral("Can't convert the drawing %1.dxf: ").arg(name);
        QVERIFY2(conversion.error.startsWith(prefix + refusal), qPrintable(conversion.error));
        QCOMPARE(conversion.leftOut, QString());
        return;
    }
    QVERIFY2(conversion.error.isEmpty(), qPrintable(conversion.error));
    const BladeRun run = followBlade(conversion.program, settings);
    QVERIFY2(run.problems.isEmpty(), qPrintable(run.problems.join('\n') + "\nin:\n" + conversion.program.left(3000)));

    QStringList program;
    for (const QString &line : conversion.program.split('\n'))
        program << line.simplified();
    int from = 0;
    for (const QString &expected : lines) {
        const auto it = std::find_if(program.begin() + from, program.end(),
                                     [&expected](const QString &line) { return startsWithWords(line, expected); });
        QVERIFY2(it != program.end(), qPrintable(QStringLiteral("\"%1\" is missing after line %2 in:\n%3")
                                                     .arg(expected)
                                                     .arg(from)
                                                     .arg(program.join('\n').left(3000))));
        from = int(it - program.begin()) + 1;
    }
    for (const QString &unwanted : absent) {
        for (const QString &line : program)
            QVERIFY2(!startsWithWords(line, unwanted), qPrintable(line));
    }
    if (cuts >= 0)
        QCOMPARE(run.cuts.size(), cuts);
    if (leftOut.isEmpty())
        QCOMPARE(conversion.leftOut, QString());
    else
        QVERIFY2(conversion.leftOut.startsWith(leftOut), qPrintable(conversion.leftOut));
}

QCNC_TEST(TestDrawnOrRefused)
#include "TestDrawnOrRefused.moc"
