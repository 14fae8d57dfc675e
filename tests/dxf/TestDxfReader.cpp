/*
 * Feeds DXF text and sample files to the parser and checks what comes out: the elements and their
 * chords, the conversion to millimetres, the counts of what was left out, and the message for a
 * drawing that is refused. The data slots pair a text with its expected result; describe() and
 * summary() turn the parser's answer into strings, so a row can state it literally. Parsers
 * created here are local to one function, and their flags, counts and problem are read only after
 * parse() has run, since they describe that run.
 */
#include "DxfFixtures.h"
#include "dxf/DxfEntities.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTest>

using namespace dxftest;

namespace {

// Each element as "KIND x,y>x,y ..." over its segments, so a table row reads
// like the drawing it expects.
QStringList describe(const DxfElementList &elements)
{
    // Indexed by kind(), so the order must follow the values of the element kinds, and a new kind
    // needs an entry here. POLYLINE and LWPOLYLINE entities both give the one polyline kind and
    // print as LWPOLYLINE.
    static const char *const kinds[] = {"LINE", "CIRCLE", "ARC", "LWPOLYLINE", "ELLIPSE", "SPLINE"};
    QStringList out;
    for (const auto &e : elements) {
        QString text = QLatin1String(kinds[e->kind()]);
        // arg() writes a double with six significant digits, so rounding in the last digits of a
        // product such as 3 * 25.4 does not show and the row can say 76.2. Tests that need tighter
        // bounds compare the numbers themselves.
        for (const QLineF &l : e->lines())
            text += QStringLiteral(" %1,%2>%3,%4").arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2());
        out << text;
    }
    return out;
}

// What the parser left out, as "INSERT 2, DIMENSION 1, TEXT 1, paper 3";
// empty for nothing.
QString summary(const DxfLeftOut &leftOut)
{
    QStringList parts;
    // A count of zero adds nothing, which is why a drawing with nothing left out gives an empty
    // string.
    const auto add = [&parts](const QString &name, int count) {
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(name).arg(count);
    };
    add(QStringLiteral("INSERT"), leftOut.inserts);
    add(QStringLiteral("DIMENSION"), leftOut.dimensions);
    add(QStringLiteral("polygon mesh"), leftOut.polygonMeshes);
    add(QStringLiteral("polyface mesh"), leftOut.polyfaceMeshes);
    // These come in the order the parser holds them, between the meshes and paper space; an
    // expected string must list them the same way.
    for (const auto &kind : leftOut.kinds)
        add(kind.first, kind.second);
    add(QStringLiteral("paper"), leftOut.paperSpace);
    return parts.join(QStringLiteral(", "));
}

// A file that does not open gives an empty list, the same as a drawing without elements, so a
// caller must check the size before it indexes. The parser ends with this function while the
// elements live on.
DxfElementList parseFile(const QString &name)
{
    QFile file(QStringLiteral(DXF_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    DxfParser parser;
    return parser.parse(&file, 0.025);
}

} // namespace

// The reader of group code / value pairs: which entities become elements and
// with which groups.
class TestDxfReader : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slot with the suffix _data first and then calls the slot of the plain name
    // once per row. The two names must stay in step, and so must the column names and the
    // variables in QFETCH.
    void pairs_data();
    void pairs();
    void fileWrittenByADxfLibrary();
    void wholeDrawing_data();
    void wholeDrawing();
    void extendedDataAfterVerticesKeepsThem();
    void sectionsAndUnits_data();
    void sectionsAndUnits();
    void problemNamesTheEntity_data();
    void problemNamesTheEntity();
};

void TestDxfReader::pairs_data()
{
    // A streamed value must have exactly the column's type. Qt Test stores a bare string literal
    // as a QString, so a row whose text is one literal wraps it in QByteArray.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("elements");

    // Left without a terminator on purpose: an entity is complete only when the next group 0 or 9
    // arrives. The rows append different endings, and the one that appends none expects no
    // element.
    const QByteArray oneLine = "0\nLINE\n8\n0\n10\n10.0\n20\n0.0\n11\n20.0\n21\n0.0\n";
    QTest::newRow("a line, ended by a group 0") << oneLine + "0\nENDSEC\n" << QStringList{"LINE 10,0>20,0"};
    QTest::newRow("a line cut off by the end of the file") << oneLine << QStringList();
    QTest::newRow("codes with leading blanks, CR LF ends")
        << QByteArray("  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n10.0\r\n 20\r\n0.0\r\n 11\r\n20.0\r\n 21\r\n0.0\r\n  0\r\nEOF\r\n")
        << QStringList{"LINE 10,0>20,0"};
    QTest::newRow("a header variable ends the line too")
        << oneLine + "9\n$INSUNITS\n70\n4\n0\nEOF\n" << QStringList{"LINE 10,0>20,0"};
    QTest::newRow("a header variable and its value change nothing")
        << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n" + oneLine + "0\nEOF\n"
        << QStringList{"LINE 10,0>20,0"};
    // The POLYLINE's own point (0, 0) is no vertex: the chord starts at the first VERTEX, (1, 1).
    QTest::newRow("a POLYLINE takes its VERTEX entities; INSERT and TEXT give nothing")
        << QByteArray("0\nPOLYLINE\n66\n1\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n5\n20\n5\n0\nSEQEND\n"
                      "0\nINSERT\n2\nMARK\n10\n3\n20\n3\n0\nTEXT\n1\nhello\n10\n4\n20\n4\n0\nEOF\n")
        << QStringList{"LWPOLYLINE 1,1>5,5"};
    const QByteArray vertices = "0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n5\n20\n0\n0\nVERTEX\n10\n5\n20\n5\n";
    QTest::newRow("a closed POLYLINE (flag 1)")
        << "0\nPOLYLINE\n70\n1\n" + vertices + "0\nSEQEND\n0\nEOF\n" << QStringList{"LWPOLYLINE 0,0>5,0 5,0>5,5 5,5>0,0"};
    QTest::newRow("a POLYLINE's flag 128 does not close it")
        << "0\nPOLYLINE\n70\n128\n" + vertices + "0\nSEQEND\n0\nEOF\n" << QStringList{"LWPOLYLINE 0,0>5,0 5,0>5,5"};
    // The LINE that ends the polyline must itself still be read, hence two elements.
    QTest::newRow("a POLYLINE without its SEQEND ends at the next entity")
        << "0\nPOLYLINE\n70\n0\n" + vertices + "0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\n0\nEOF\n"
        << QStringList{"LWPOLYLINE 0,0>5,0 5,0>5,5", "LINE 1,2>3,4"};
    // The vertices flagged 8 stay and the one flagged 16 drops out, so the chord runs straight
    // from (0, 0) to (5, 0) without a detour through (9, 9).
    QTest::newRow("a spline frame vertex (16) is not cut")
        << QByteArray("0\nPOLYLINE\n70\n4\n0\nVERTEX\n10\n0\n20\n0\n70\n8\n0\nVERTEX\n10\n9\n20\n9\n70\n16\n"
                      "0\nVERTEX\n10\n5\n20\n0\n70\n8\n0\nSEQEND\n0\nEOF\n")
        << QStringList{"LWPOLYLINE 0,0>5,0"};
    QTest::newRow("a polyface mesh is not cut")
        << "0\nPOLYLINE\n70\n64\n" + vertices + "0\nSEQEND\n0\nEOF\n" << QStringList();
    // A 70 after a VERTEX must not reach the polyline: the 1 on the first vertex would otherwise
    // close it and add a chord back to (1, 1).
    QTest::newRow("a vertex's flags and the polyline's own point are its own")
        << QByteArray("0\nPOLYLINE\n10\n7\n20\n7\n70\n0\n0\nVERTEX\n10\n1\n20\n1\n70\n1\n0\nVERTEX\n10\n2\n20\n1\n"
                      "70\n32\n0\nSEQEND\n0\nEOF\n")
        << QStringList{"LWPOLYLINE 1,1>2,1"};
    QTest::newRow("nothing after the end marker is read")
        << oneLine + "0\nEOF\n0\nLINE\n10\n5\n20\n5\n11\n6\n21\n6\n0\nEOF\n" << QStringList{"LINE 10,0>20,0"};
    QTest::newRow("names are case-sensitive") << QByteArray("0\nline\n10\n1\n20\n1\n11\n2\n21\n2\n0\nEOF\n") << QStringList();
    QTest::newRow("a code line that is no number counts as group 0")
        << QByteArray("xx\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\nyy\nEOF\n") << QStringList{"LINE 1,2>3,4"};
    // The comment's value is the line "0". It has to be consumed together with its code 999; taken
    // for a code, it would shift every following pair by one line.
    QTest::newRow("a comment inside an entity is skipped")
        << QByteArray("0\nLINE\n999\n0\n10\n1\n20\n2\n11\n3\n21\n4\n0\nEOF\n") << QStringList{"LINE 1,2>3,4"};
    QTest::newRow("zero bytes") << QByteArray() << QStringList();
    // By the rule of the row above on codes that are no number, this reads as a group 0 with the
    // value "G1 X20", which names no known entity.
    QTest::newRow("text that is no drawing") << QByteArray("G1 X10 Y10\nG1 X20\n") << QStringList();
    QTest::newRow("polyline vertices in order")
        << polyline({{0, 0}, {5, 0}, {5, 5}}, 0, {0.0, 0.0, 0.0}) + "0\nEOF\n"
        << QStringList{"LWPOLYLINE 0,0>5,0 5,0>5,5"};
    // The bulge of 1 stands after the third vertex. The polyline is open, so no span starts there
    // and both chords stay straight; given to the second vertex, it would turn the last span into
    // a half circle.
    QTest::newRow("a bulge belongs to the vertex it follows")
        << QByteArray("0\nLWPOLYLINE\n90\n3\n70\n0\n10\n0\n20\n0\n10\n5\n20\n0\n42\n0\n10\n5\n20\n5\n42\n1\n0\nEOF\n")
        << QStringList{"LWPOLYLINE 0,0>5,0 5,0>5,5"};
    // Group 90 announces nine vertices and two follow, which leaves one chord.
    QTest::newRow("a polyline count above its vertices uses the vertices there are")
        << QByteArray("0\nLWPOLYLINE\n90\n9\n70\n0\n10\n0\n20\n0\n10\n5\n20\n0\n0\nEOF\n")
        << QStringList{"LWPOLYLINE 0,0>5,0"};
    QTest::newRow("a true colour group does not replace a vertex")
        << QByteArray("0\nLWPOLYLINE\n90\n3\n70\n0\n420\n255\n10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n5\n0\nEOF\n")
        << QStringList{"LWPOLYLINE 0,0>5,0 5,0>5,5"};
}

void TestDxfReader::pairs()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, elements);
    QCOMPARE(describe(parse(text)), elements);
}

void TestDxfReader::wholeDrawing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("section");
    QTest::addColumn<bool>("end");
    const QByteArray entities = "0\nSECTION\n2\nENTITIES\n" + line(1, 1, 2, 2);
    QTest::newRow("whole") << entities + "0\nENDSEC\n0\nEOF\n" << true << true;
    QTest::newRow("cut off") << entities << true << false;
    // The last line is a code without its value, so no EOF pair was read and the end counts as not
    // seen.
    QTest::newRow("cut off inside the end marker") << entities + "0\nENDSEC\n0\n" << true << false;
    QTest::newRow("no drawing") << QByteArray("G1 X1\nG1 X2\n") << false << false;
}

void TestDxfReader::wholeDrawing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, section);
    QFETCH(bool, end);
    // QBuffer reads from the array it is given and does not own it, so text must outlive the
    // buffer.
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    DxfParser parser;
    parser.parse(&buffer, 0.025);
    // problem() stays empty in all rows, even for a cut-off drawing or a text that is none. A
    // caller has to ask these two flags to tell a whole drawing from a part of one.
    QCOMPARE(parser.sawSection(), section);
    QCOMPARE(parser.sawEnd(), end);
    QVERIFY(parser.problem().isEmpty());
}

void TestDxfReader::fileWrittenByADxfLibrary()
{
    // A full R2000 file in millimetres: header, tables, a block whose line is
    // a definition (not cut), every entity kind, and a text and a block
    // reference that are not cut.
    QFile file(QStringLiteral(DXF_TEST_DATA "/ezdxf_entities.dxf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    DxfParser parser;
    const DxfElementList elements = parser.parse(&file, 0.025);
    QVERIFY2(parser.problem().isEmpty(), qPrintable(parser.problem()));
    QCOMPARE(summary(parser.leftOut()), QStringLiteral("INSERT 1, TEXT 1"));
    QCOMPARE(parser.unitScale(), 1.0);
    QVector<int> kinds;
    for (const auto &e : elements)
        kinds << e->kind();
    // A failed QCOMPARE leaves the function, so this also guarantees that the indices 0 to 5 used
    // below exist.
    QCOMPARE(kinds, QVector<int>({DxfElement::Line, DxfElement::Circle, DxfElement::Arc, DxfElement::Ellipse,
                                  DxfElement::Polyline, DxfElement::Spline}));
    QCOMPARE(elements[0]->lines(), QVector<QLineF>({QLineF(10, 5, 30, 5)}));
    // Circle about (50, 50) r 10: every end on it, closed.
    for (const QPointF &p : ends(elements[1]->lines()))
        QVERIFY(qAbs(std::hypot(p.x() - 50, p.y() - 50) - 10) < 1e-9);
    QCOMPARE(elements[1]->lines().constLast().p2(), QPointF(60, 50));
    // The arc 0 to 90 ends on its end point.
    QVERIFY(near(elements[2]->lines().constLast().p2(), QPointF(0, 10)));
    // The half ellipse with its major axis along Y ends on the far end of it.
    QVERIFY(near(elements[3]->lines().first().p1(), QPointF(100, 120)));
    QVERIFY(near(elements[3]->lines().constLast().p2(), QPointF(100, 80)));
    // The closed square with a bulge of 0.5 on its first span: an arc from
    // (0, 0) to (10, 0) below it, then three straight sides.
    const QVector<QLineF> square = elements[4]->lines();
    // Three chords are the straight sides; more than four in all means that the bulged span was
    // cut into at least two.
    QVERIFY(square.size() > 4);
    QCOMPARE(square.first().p1(), QPointF(0, 0));
    // With the three sides last, the fourth chord from the end is the last one of the arc.
    QVERIFY(near(square[square.size() - 4].p2(), QPointF(10, 0)));
    // A bulge of 0.5 on a chord of 10 reaches 0.5 * 10 / 2 = 2.5 below it. The index picks a chord
    // near the arc's middle: if the arc has 11 even chords, size() is 14 and chord 6 ends 7/11 of
    // the way along, at y of about -2.3.
    QVERIFY(square[square.size() / 2 - 1].y2() < -2);
    QCOMPARE(square.mid(square.size() - 3),
             QVector<QLineF>({QLineF(10, 0, 10, 10), QLineF(10, 10, 0, 10), QLineF(0, 10, 0, 0)}));
    // The clamped cubic of seven control points: from the first to the last.
    QCOMPARE(elements[5]->lines().first().p1(), QPointF(0, 0));
    QCOMPARE(elements[5]->lines().constLast().p2(), QPointF(60, 0));
}

void TestDxfReader::extendedDataAfterVerticesKeepsThem()
{
    // 80 vertices on a circle of radius 50 about (100, 100), followed by
    // extended data (groups 1000 to 1070): vertex 60 onward stay on it.
    const DxfElementList elements = parseFile(QStringLiteral("ezdxf_polyline_xdata.dxf"));
    QCOMPARE(int(elements.size()), 1);
    const QVector<QLineF> &lines = elements[0]->lines();
    // As many chords as vertices means the polyline is closed; open, it would have 79. The chord
    // ends checked below therefore cover every vertex.
    QCOMPARE(lines.size(), 80);
    for (const QLineF &l : lines)
        QVERIFY2(qAbs(std::hypot(l.x2() - 100, l.y2() - 100) - 50) < 1e-9, qPrintable(QString::number(l.x2())));
}

void TestDxfReader::sectionsAndUnits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("elements");
    // What is left out, as summary() gives it.
    QTest::addColumn<QString>("leftOut");

    // Stops after the code 70, so that each row supplies the value line, the unit. The entities
    // text then starts by closing the header section.
    const QByteArray header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n";
    const QByteArray entities = "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + line(1, 2, 3, 2) + "0\nENDSEC\n0\nEOF\n";
    QTest::newRow("no units") << header + "0\n" + entities << QStringList{"LINE 1,2>3,2"} << QString();
    // One unit is 25.4 mm, and the line from (1, 2) to (3, 2) is scaled in both coordinates: 25.4,
    // 50.8 and 76.2.
    QTest::newRow("inches") << header + "1\n" + entities << QStringList{"LINE 25.4,50.8>76.2,50.8"} << QString();
    QTest::newRow("feet") << header + "2\n" + entities << QStringList{"LINE 304.8,609.6>914.4,609.6"} << QString();
    QTest::newRow("millimetres") << header + "4\n" + entities << QStringList{"LINE 1,2>3,2"} << QString();
    QTest::newRow("centimetres") << header + "5\n" + entities << QStringList{"LINE 10,20>30,20"} << QString();
    QTest::newRow("metres") << header + "6\n" + entities << QStringList{"LINE 1000,2000>3000,2000"} << QString();
    // Entities of a block are its definition; references and dimensions
    // in the drawing are counted, those inside blocks are not.
    QTest::newRow("a block's entities are not read")
        << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n" + line(0, 0, 5, 5) + "0\nINSERT\n2\nC\n0\nENDBLK\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n10\n9\n20\n9\n0\nDIMENSION\n2\n*D0\n"
               + line(1, 1, 2, 1) + "0\nINSERT\n2\nB\n0\nENDSEC\n0\nEOF\n"
        << QStringList{"LINE 1,1>2,1"} << "INSERT 2, DIMENSION 1";
    // Group 2 names a section only as part of the SECTION entity. Taken from the TEXT, the name
    // BLOCKS would make the LINE after it a block's content and lose it.
    QTest::newRow("a section named BLOCKS only by its group 2")
        << "0\nSECTION\n2\nENTITIES\n0\nTEXT\n2\nBLOCKS\n" + line(1, 1, 2, 1) + "0\nENDSEC\n0\nEOF\n"
        << QStringList{"LINE 1,1>2,1"} << "TEXT 1";
    // Paper space as CAD programs write it: the frame of a layout's block
    // and its viewports carry group 67 too, and are no entities of their
    // own; the entities of the active sheet stand in ENTITIES, those of the
    // others in their layout's block. A vertex's 67 is the polyline's
    // business, and the model polyline is cut.
    const QByteArray sheetVertices = "0\nVERTEX\n67\n1\n10\n0\n20\n0\n0\nVERTEX\n67\n1\n10\n5\n20\n0\n0\nSEQEND\n67\n1\n";
    const QByteArray modelVertices = "0\nVERTEX\n67\n1\n10\n0\n20\n0\n0\nVERTEX\n10\n5\n20\n5\n0\nSEQEND\n";
    // The five are the LINE in the block *Paper_Space0 and, in ENTITIES, the LINE, TEXT, INSERT
    // and first POLYLINE. Viewports, block frames and vertices add nothing, and the TEXT and
    // INSERT do not appear under their own names as well.
    QTest::newRow("paper space")
        << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n67\n1\n2\n*Paper_Space\n0\nENDBLK\n67\n1\n"
           "0\nBLOCK\n67\n1\n2\n*Paper_Space0\n0\nVIEWPORT\n67\n1\n0\nLINE\n67\n1\n10\n0\n20\n0\n11\n9\n21\n0\n"
           "0\nENDBLK\n67\n1\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nVIEWPORT\n67\n1\n"
           "0\nLINE\n67\n1\n10\n0\n20\n0\n11\n9\n21\n0\n0\nTEXT\n67\n1\n1\nA3\n0\nINSERT\n67\n1\n2\nB\n"
           "0\nPOLYLINE\n67\n1\n70\n0\n" + sheetVertices + "0\nPOLYLINE\n67\n0\n70\n0\n" + modelVertices
           + line(1, 1, 2, 1) + "0\nENDSEC\n0\nEOF\n"
        << QStringList{"LWPOLYLINE 0,0>5,5", "LINE 1,1>2,1"} << "paper 5";
    // Only entities are counted: not the records of tables and objects.
    QTest::newRow("tables and objects")
        << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n" + line(1, 1, 2, 1) + "0\nENDSEC\n"
           "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n0\nLAYOUT\n0\nENDSEC\n0\nEOF\n"
        << QStringList{"LINE 1,1>2,1"} << QString();
}

void TestDxfReader::sectionsAndUnits()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, elements);
    QFETCH(QString, leftOut);
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    DxfParser parser;
    QCOMPARE(describe(parser.parse(&buffer, 0.025)), elements);
    // A row that expects no elements or counts could also be met by a refused drawing, so a
    // problem is ruled out first.
    QVERIFY2(parser.problem().isEmpty(), qPrintable(parser.problem()));
    QCOMPARE(summary(parser.leftOut()), leftOut);
}

void TestDxfReader::problemNamesTheEntity_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("problem");
    // The entity by its handle, else by the line of the file it starts on.
    QTest::newRow("by handle")
        << line(0, 0, 1, 1) + entity("ARC", {{5, "1C4"}, {10, "0"}, {20, "0"}, {40, "nan"}}) + "0\nEOF\n"
        << "the ARC with handle 1C4 cannot be cut as drawn: its radius (group 40) is no finite number (\"nan\")";
    QTest::newRow("by line, after comments and CR LF ends")
        << QByteArray("999\r\nwritten by hand\r\n0\r\nLINE\r\n10\r\n1\r\n20\r\n1\r\n11\r\n2\r\n0\r\nEOF\r\n")
        << "the LINE at line 3 of the file cannot be cut as drawn: the Y of its end point (group 21) is missing";
    QTest::newRow("units that are not converted")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n13\n0\nENDSEC\n") + line(0, 0, 1, 1) + "0\nEOF\n"
        << "the drawing's unit (header variable $INSUNITS, code 13) is not one that is converted; save the drawing "
           "in millimetres, centimetres, metres, inches or feet, or without units";
    QTest::newRow("units that are no number")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\nmm\n0\nENDSEC\n0\nEOF\n")
        << "the drawing's unit (header variable $INSUNITS, code mm) is not one that is converted";
}

void TestDxfReader::problemNamesTheEntity()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, problem);
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    DxfParser parser;
    parser.parse(&buffer, 0.025);
    // The expected text is only the beginning of the message, so a row may stop early, as the one
    // with the code mm does.
    QVERIFY2(parser.problem().startsWith(problem), qPrintable(parser.problem()));
}

// Q_OBJECT in a .cpp file needs the generated meta-object code included after the class, which the
// next line does.
QCNC_TEST(TestDxfReader)
#include "TestDxfReader.moc"
