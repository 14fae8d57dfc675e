#include "core/AsyncTask.h"
#include "core/Format.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "probing/ProbeProgram.h"
#include "probing/ProgramHeightMapModifier.h"
#include "program/HeightMapData.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/HeightMapInterpolator.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/EventDrain.h"
#include "program/GcodeLineLexer.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QPoint>
#include <QRegularExpression>
#include <QVector3D>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>

// The rewriting of a program under a height map, on the toolpath the 3D view
// parses: which lines are cut and raised, which are copied, and how the
// pieces are written.
class TestProgramRewrite : public QObject
{
    Q_OBJECT
private slots:
    void rewrites_data();
    void rewrites();
    void followsTheSurfaceFromCopiedLines_data();
    void followsTheSurfaceFromCopiedLines();
    void parkedZStaysUntilAMoveNamesIt_data();
    void parkedZStaysUntilAMoveNamesIt();
    void originMovesAreRefused_data();
    void originMovesAreRefused();
    void unknownPlacesAndNumbersAreRefused_data();
    void unknownPlacesAndNumbersAreRefused();
    void unprobedPointsAreRefused_data();
    void unprobedPointsAreRefused();
    void unusableMapsAreNotApplied_data();
    void unusableMapsAreNotApplied();
    void machineMapFollowsTheWorkOffset();
    void placesFollowTheProgramsSystem();
    void heightsFollowCatmullRom();
    void abortStopsInsideALine();
    void piecesBeyondTheBoundAreRefusedBeforeTheyAreMade();
    void copyIsBuiltOnceAndSwapped();
    void editedLines_data();
    void editedLines();
};

namespace {

// A 3 x 3 map over the area, interpolated every 5 mm over 20 x 20 mm.
void defineMap(HeightMapData &map, const QRectF &area, int coordType, const std::function<double(int, int)> &height)
{
    ProbeSettings &s = map.probeSettings();
    s.area.setValue(area);
    s.gridX.setValue(3);
    s.gridY.setValue(3);
    s.coordType.setValue(coordType);
    map.drawSettings().interpolationStepX.setValue(5);
    map.drawSettings().interpolationStepY.setValue(5);
    testsupport::drainPostedEvents();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            map.setValue(r, c, height(r, c));
    }
}

QString rewrite(const QString &program, const HeightMapData &map, const QPointF &workOffset = QPointF(),
                const ProgramHeightMapModifier::StoredPlaces &stored = {}, QString *refusal = nullptr)
{
    visfixture::Fixture f;
    if (!f.data.setText(program).isNull() || !f.vis->isLoaded())
        return QStringLiteral("<not loaded>");
    return ProgramHeightMapModifier::modify(f.data, *f.vis->model(), map, workOffset, nullptr, refusal, stored);
}

QString lineOf(const ProgramData &data, int index)
{
    const QStringView *line = data.lineCount() > index ? data.line(index) : nullptr;
    return line ? line->toString() : QStringLiteral("<%1 lines>").arg(data.lineCount());
}

QString firstLine(const ProgramData &data)
{
    return lineOf(data, 0);
}

QString crlf(const QStringList &lines)
{
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// Catmull-Rom in its Hermite form, written apart from the interpolator's:
// the curve through p1 and p2 with the tangents (p2 - p0) / 2 and (p3 - p1) / 2.
double hermite(double p0, double p1, double p2, double p3, double t)
{
    const double m1 = (p2 - p0) / 2.0;
    const double m2 = (p3 - p1) / 2.0;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2;
}

// The map's height at (x, y): the border points repeat, a point beyond the
// last column or row reads as on it, NaN counts as 0.
double referenceHeight(const HeightMapData &map, double x, double y)
{
    const QRectF area = map.probeSettings().area.value();
    const int columns = map.values().columnCount();
    const int rows = map.values().rowCount();
    const double sx = area.width() / (columns - 1);
    const double sy = area.height() / (rows - 1);
    const auto split = [](double u, int count, int &cell, double &fraction) {
        if (u >= count - 1) {
            cell = count - 2;
            fraction = 1.0;
        } else {
            cell = int(std::trunc(u));
            fraction = u - cell;
        }
    };
    int i = 0;
    int j = 0;
    double s = 0.0;
    double t = 0.0;
    split((x - area.x()) / sx, columns, i, s);
    split((y - area.y()) / sy, rows, j, t);
    const auto at = [&](int r, int c) {
        const double v = map.values().value(std::clamp(r, 0, rows - 1), std::clamp(c, 0, columns - 1));
        return std::isnan(v) ? 0.0 : v;
    };
    double across[4];
    for (int k = 0; k < 4; ++k) {
        const int r = j - 1 + k;
        across[k] = hermite(at(r, i - 1), at(r, i), at(r, i + 1), at(r, i + 2), s);
    }
    return hermite(across[0], across[1], across[2], across[3], t);
}

// Cancelled from its n-th look at the flag on: the work cannot tell it from
// an Abort that came while it ran.
class CancelledAtLook : public AsyncTask
{
public:
    explicit CancelledAtLook(int n) : m_n(n) {}
    void start() override {}
    bool isCancelled() const override { return ++m_looks >= m_n; }
    int looks() const { return m_looks; }

private:
    int m_n;
    mutable std::atomic<int> m_looks{0};
};

// A G-code program with its 3D data in a holder whose probing program holds
// the map, as the panel and the window have them.
struct ModifierRig
{
    testsupport::TestMainProvider provider;
    visfixture::RecordingInterface ui;
    QObject window;
    ProbeProgram *probe = new ProbeProgram();
    ActiveProgramHolder holder{probe};
    ProgramWithData *program = nullptr;
    ProgramData *data = nullptr;

    explicit ModifierRig(const QString &text)
    {
        provider.userInterfaceObject = &ui;
        holder.setMainProgram(new ProgramWithData());
        holder.setActiveProgram(nullptr);
        program = holder.activeProgram();
        data = program->programData();
        data->setChildInitializer<VisualizerProgramData>([this](VisualizerProgramData *vis) {
            vis->setDialogParent(&window);
            vis->setVisibleCheck([]() { return true; });
            vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
        });
        data->ensureChild<VisualizerProgramData>();
        data->unload();
        data->setText(text);
        testsupport::drainPostedEvents();
        defineMap(*probe->heightMapData(), QRectF(0, 0, 20, 20), 0, [](int, int) { return 0.1; });
    }
};


// A tilted plate: 0.01 mm per mm along X, 0.012 along Y, 0.45 at X35 Y25;
// probed on a 7 x 6 grid over 60 x 50 mm at the work origin, the moves cut
// every 10 mm.
double tilt(double x, double y)
{
    return 0.01 * x + 0.012 * y - 0.2;
}

void defineTiltedMap(HeightMapData &map)
{
    ProbeSettings &s = map.probeSettings();
    s.area.setValue(QRectF(0, 0, 60, 50));
    s.gridX.setValue(7);
    s.gridY.setValue(6);
    s.coordType.setValue(0);
    map.drawSettings().interpolationStepX.setValue(7);
    map.drawSettings().interpolationStepY.setValue(6);
    testsupport::drainPostedEvents();
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c)
            map.setValue(r, c, tilt(10 * c, 10 * r));
    }
}

// The places a board's tool stops at when it runs a program, in machine
// coordinates, as GRBL moves: G0 and G1 (the other words move nothing
// here), G90 and G91, G20 and G21, G53 for one line's machine coordinates,
// and G28 and G30, which take the axes they name (all when they name none)
// through the named point to the stored position; the work offset is
// fixed. It starts at machine 0.
class BoardModel
{
public:
    explicit BoardModel(const QVector3D &workOffset, const QVector3D &g28 = QVector3D(),
                        const QVector3D &g30 = QVector3D())
        : m_offset(workOffset)
        , m_g28(g28)
        , m_g30(g30)
    {
    }

    void run(const QString &program)
    {
        static const QRegularExpression word(QStringLiteral("([A-Za-z])\\s*([-+]?[0-9]*\\.?[0-9]+)"));
        for (QString line : program.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
            line.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)|;.*")));
            bool machine = false;
            const QVector3D *stored = nullptr;
            bool axis[3] = {false, false, false};
            double value[3] = {0.0, 0.0, 0.0};
            auto it = word.globalMatch(line);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                const QChar letter = m.captured(1).at(0).toUpper();
                const double v = m.captured(2).toDouble();
                if (letter == QLatin1Char('G')) {
                    if (v == 90.0)
                        m_incremental = false;
                    else if (v == 91.0)
                        m_incremental = true;
                    else if (v == 20.0)
                        m_inches = true;
                    else if (v == 21.0)
                        m_inches = false;
                    else if (v == 53.0)
                        machine = true;
                    else if (v == 28.0)
                        stored = &m_g28;
                    else if (v == 30.0)
                        stored = &m_g30;
                } else if (letter >= QLatin1Char('X') && letter <= QLatin1Char('Z')) {
                    const int a = letter.unicode() - 'X';
                    axis[a] = true;
                    value[a] = v * (m_inches ? 25.4 : 1.0);
                }
            }
            if (stored && !axis[0] && !axis[1] && !axis[2]) {
                for (int a = 0; a < 3; ++a)
                    m_position[a] = (*stored)[a];
                m_stops << QVector3D(float(m_position[0]), float(m_position[1]), float(m_position[2]));
                continue;
            }
            if (!axis[0] && !axis[1] && !axis[2])
                continue;
            for (int a = 0; a < 3; ++a) {
                if (!axis[a])
                    continue;
                if (machine)
                    m_position[a] = value[a];
                else if (m_incremental)
                    m_position[a] += value[a];
                else
                    m_position[a] = value[a] + m_offset[a];
            }
            m_stops << QVector3D(float(m_position[0]), float(m_position[1]), float(m_position[2]));
            if (stored) {
                for (int a = 0; a < 3; ++a) {
                    if (axis[a])
                        m_position[a] = (*stored)[a];
                }
                m_stops << QVector3D(float(m_position[0]), float(m_position[1]), float(m_position[2]));
            }
        }
    }

    // Whether the tool stopped at X, Y with its Z at z (machine coordinates).
    bool stoppedAt(const QVector3D &stop) const
    {
        for (const QVector3D &s : m_stops) {
            if ((s - stop).length() < 1e-3f)
                return true;
        }
        return false;
    }

    // The highest Z the tool stopped at.
    double highestZ() const
    {
        double z = -std::numeric_limits<double>::infinity();
        for (const QVector3D &s : m_stops)
            z = std::max(z, double(s.z()));
        return z;
    }

    // The Z of the last stop at X, Y (machine coordinates); NaN when the
    // tool never stopped there.
    double lastZAt(double x, double y) const
    {
        for (int i = m_stops.size() - 1; i >= 0; --i) {
            if (std::fabs(m_stops[i].x() - x) < 1e-3 && std::fabs(m_stops[i].y() - y) < 1e-3)
                return m_stops[i].z();
        }
        return std::numeric_limits<double>::quiet_NaN();
    }

private:
    QVector3D m_offset;
    QVector3D m_g28;
    QVector3D m_g30;
    double m_position[3] = {0.0, 0.0, 0.0};
    bool m_incremental = false;
    bool m_inches = false;
    QList<QVector3D> m_stops;
};
// Empty when the tip's last stop at each place is its programmed Z plus
// the map's height there; else the first place it is not, with the program.
QString offTheSurface(const BoardModel &board, const HeightMapData &map, const QList<QVector3D> &stops,
                      const QString &text)
{
    for (const QVector3D &stop : stops) {
        const double want = stop.z() + referenceHeight(map, stop.x(), stop.y());
        const double got = board.lastZAt(stop.x(), stop.y());
        if (std::fabs(got - want) > 0.001)
            return QStringLiteral("at X%1 Y%2 the tip stops at Z%3, expected %4\n%5")
                .arg(stop.x())
                .arg(stop.y())
                .arg(got, 0, 'f', 4)
                .arg(want, 0, 'f', 4)
                .arg(text);
    }
    return QString();
}

} // namespace

void TestProgramRewrite::rewrites_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("expected");
    // Every case but the first ones starts where its first line puts the
    // machine: G0X0Y0Z0, written whole at the raised height.
    const QString at0 = QStringLiteral("G0X0Y0Z0\n");
    const QString raised0 = QStringLiteral("G0X0Y0Z0.1");
    QTest::newRow("cut by the step and raised")
        << at0 + "G1X10Y0F500" << QStringList{raised0, "G1F500X5Y0Z0.1", "X10Y0Z0.1"};
    QTest::newRow("last piece shorter")
        << at0 + "G1X12Y0F500"
        << QStringList{raised0, "G1F500X5Y0Z0.1", "X10Y0Z0.1", "X12Y0Z0.1"};
    QTest::newRow("Z only: one piece")
        << at0 + "G1X5Y5F100\nZ-1" << QStringList{raised0, "G1F100X5Y5Z0.1", "X5Y5Z-0.9"};
    QTest::newRow("arc becomes chords")
        << at0 + "G1X10Y0F100\nG2X0Y10I-10J0" << QStringList{raised0, "G1F100X5Y0Z0.1", "X10Y0Z0.1"};
    QTest::newRow("plane word of a move dropped")
        << at0 + "G0 G17 X10 Y10" << QStringList{raised0, "G0X5Y5Z0.1", "X10Y10Z0.1"};
    QTest::newRow("plane word without motion word rewritten")
        << at0 + "G17 X10 Y10" << QStringList{raised0, "X5Y5Z0.1", "X10Y10Z0.1"};
    QTest::newRow("spindle and probe copied")
        << at0 + "M3 S1000\nG38.2 Z-5" << QStringList{raised0, "M3 S1000", "G38.2 Z-5"};
    QTest::newRow("inches, to four decimals")
        << "G20\nG0X0Y0Z0\nG1X0.5Y0F10"
        << QStringList{"G20", "G0X0Y0Z0.0039", "G1F10X0.1969Y0Z0.0039", "X0.3937Y0Z0.0039", "X0.5Y0Z0.0039"};
    QTest::newRow("incremental")
        << at0 + "G91\nG1X10F100" << QStringList{raised0, "G91", "G1F100X5Y0Z0", "X5Y0Z0"};
    QTest::newRow("comments stay on copied lines only")
        << at0 + "M3 S1000 (spindle) \nG1X5Y0F100 (cut)"
        << QStringList{raised0, "M3 S1000 (spindle)", "G1F100X5Y0Z0.1"};

    // Where the machine is before the first move is not the toolpath's 0: a
    // move is not given an axis the program has not placed, and the first
    // move from there goes in one piece.
    QTest::newRow("first Z move copied, its X and Y unknown")
        << "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100"
        << QStringList{"G0 Z5", "G0X10Y0Z5.1", "G1F100X10Y0Z-0.9"};
    QTest::newRow("first XY move copied, its Z unknown") << "G0 X10 Y10\nG0 Z2"
                                                       << QStringList{"G0 X10 Y10", "G0X10Y10Z2.1"};
    QTest::newRow("arc from an unknown place copied") << "G0 Z1\nG2 X10 Y0 I5 J0 F100"
                                                     << QStringList{"G0 Z1", "G2 X10 Y0 I5 J0 F100"};

    // Machine coordinates, returns to stored positions and set origins are
    // copied as they stand; the axes they move are unknown afterwards.
    QTest::newRow("G53 Z: Z stays there until a move names it")
        << at0 + "G0X10Y10\nG53 G0 Z-5\nG0 X12 Y10\nG0 Z1"
        << QStringList{raised0, "G0X5Y5Z0.1", "X10Y10Z0.1", "G53 G0 Z-5", "G0 X12 Y10", "G0X12Y10Z1.1"};
    QTest::newRow("G53 park, then back in one piece")
        << at0 + "G53 G0 X-300 Y-200\nG0 X10 Y5\nG1 X15 F100"
        << QStringList{raised0, "G53 G0 X-300 Y-200", "G0X10Y5Z0.1", "G1F100X15Y5Z0.1"};
    QTest::newRow("G28 Z: Z stays there, X and Y known")
        << at0 + "G28 G91 Z0\nG90 G0 X10 Y10\nG0 Z3"
        << QStringList{raised0, "G28 G91 Z0", "G90 G0 X10 Y10", "G0X10Y10Z3.1"};
    QTest::newRow("G30 copied") << at0 + "G30" << QStringList{raised0, "G30"};
    QTest::newRow("tool table G10 L1 copied")
        << at0 + "G10 L1 P1 Z-5\nG1 X5 F100" << QStringList{raised0, "G10 L1 P1 Z-5", "G1F100X5Y0Z0.1"};
    QTest::newRow("a work system chosen before the first move")
        << "G55\nG0X0Y0Z0\nG1 X5 F100" << QStringList{"G55", raised0, "G1F100X5Y0Z0.1"};
    QTest::newRow("the same work system chosen again")
        << "G54\nG0X0Y0Z0\nG54 G1 X5 F100" << QStringList{"G54", raised0, "G54G1F100X5Y0Z0.1"};

    // Modal words on a move do not stop its rewriting.
    QTest::newRow("G90 on a modal move")
        << at0 + "G1 Z-1 F100\nG90 X10 Y0 Z-1"
        << QStringList{raised0, "G1F100X0Y0Z-0.9", "G90X5Y0Z-0.9", "X10Y0Z-0.9"};
    QTest::newRow("units, feed mode and compensation words")
        << at0 + "G21 G94 G40 G1 X10 Y0 F100"
        << QStringList{raised0, "G21G94G40G1F100X5Y0Z0.1", "X10Y0Z0.1"};
    QTest::newRow("G91 on a move")
        << at0 + "G91 G1 X10 F100" << QStringList{raised0, "G91G1F100X5Y0Z0", "X5Y0Z0"};
}

void TestProgramRewrite::rewrites()
{
    QFETCH(QString, program);
    QFETCH(QStringList, expected);
    HeightMapData map;
    defineMap(map, QRectF(0, 0, 20, 20), 0, [](int, int) { return 0.1; });
    const QString text = rewrite(program, map);
    if (QTest::currentDataTag() == QLatin1String("arc becomes chords")) {
        // The arc's chords: G1 lines, no centre words.
        QVERIFY2(text.startsWith(crlf(expected)), qPrintable(text));
        const QStringList arc = text.mid(crlf(expected).size()).split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
        QVERIFY2(arc.size() > 2 && arc.first().startsWith(QLatin1String("G1X")), qPrintable(text));
        for (const QString &line : arc)
            QVERIFY2(!line.contains(QRegularExpression("[IJKR]")) && line.endsWith("Z0.1"), qPrintable(line));
        QVERIFY2(arc.last().startsWith(QLatin1String("X0Y10")), qPrintable(arc.last()));
        return;
    }
    QCOMPARE(text, crlf(expected));
}

void TestProgramRewrite::followsTheSurfaceFromCopiedLines_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("expected");
    // Where the tool stops, in machine coordinates with the work origin at
    // machine Z -20, before the map's height there is added.
    QTest::addColumn<QList<QVector3D>>("stops");
    QTest::newRow("G53 Z, then an incremental plunge and cut")
        << "G21 G90\nG0 X35 Y25 Z5\nG53 G0 Z-5\nG91 G1 Z-6 F100\nG1 X-5\nG90"
        << QStringList{"G21 G90", "G0X35Y25Z5.45", "G53 G0 Z-5", "G91G1F100X0Y0Z-5.55",
                       "G1X-5Y0Z-0.05", "G90"}
        << QList<QVector3D>{{35, 25, -11}, {30, 25, -11}};
    QTest::newRow("G53 Z0, then a plunge and absolute cuts that do not name Z")
        << "G53 G0 Z0\nG0 X40 Y30\nG91 G1 Z-1 F300\nG90\nG1 G90 X0 Y30 F600\nG1 G90 Y0"
        << QStringList{"G53 G0 Z0",
                       "G0 X40 Y30",
                       "G91G1F300X0Y0Z-0.44",
                       "G90",
                       "G91G1F600X-10Y0Z-0.1",
                       "X-10Y0Z-0.1",
                       "X-10Y0Z-0.1",
                       "X-10Y0Z-0.1",
                       "G90",
                       "G91G1X0Y-10Z-0.12",
                       "X0Y-10Z-0.12",
                       "X0Y-10Z-0.12",
                       "G90"}
        << QList<QVector3D>{{40, 30, -1}, {30, 30, -1}, {20, 30, -1}, {0, 30, -1}, {0, 20, -1}, {0, 0, -1}};
    QTest::newRow("an incremental program from where it starts")
        << "G91\nG1 X10 Y10 Z-1 F100\nG1 X10"
        << QStringList{"G91", "G1F100X10Y10Z-0.98", "G1X10Y0Z0.1"}
        << QList<QVector3D>{{10, 10, -1}, {20, 10, -1}};
    QTest::newRow("after G53 Z a move that names Z goes there whole")
        << "G0 X35 Y25 Z5\nG53 G0 Z-5\nG0 Z1\nG1 X45 F100"
        << QStringList{"G0X35Y25Z5.45", "G53 G0 Z-5", "G0X35Y25Z1.45", "G1F100X45Y25Z1.55"}
        << QList<QVector3D>{{35, 25, -19}, {45, 25, -19}};
    // Heights at the toolpath's X and Y are not those under the tool once X
    // and Y went where the toolpath does not follow: incremental moves are
    // copied then, and their Z keeps the height it held.
    QTest::newRow("after G28 Z moves that do not name Z are copied")
        << "G0 X35 Y25 Z5\nG28 G91 Z0\nG1 X-5 F100\nG90 G0 X30 Y25\nG1 Z-1"
        << QStringList{"G0X35Y25Z5.45", "G28 G91 Z0", "G1 X-5 F100", "G90 G0 X30 Y25",
                       "G1X30Y25Z-0.6"}
        << QList<QVector3D>{{30, 25, -21}};
    QTest::newRow("after G53 X Y incremental moves are copied")
        << "G0 X35 Y25 Z5\nG53 G0 X0 Y0\nG91 G1 Z-6 F100\nG90 G0 X35 Y25\nG1 Z-2"
        << QStringList{"G0X35Y25Z5.45", "G53 G0 X0 Y0", "G91 G1 Z-6 F100", "G90G0X35Y25Z-0.55",
                       "G1X35Y25Z-1.55"}
        << QList<QVector3D>{{35, 25, -22}};
    // Many short incremental pieces whose rise rounds away alone: their
    // sum still reaches the surface.
    QTest::newRow("rounding of incremental pieces does not add up")
        << "G0 X10 Y10 Z0\nG91\nG1 X0.04 F100\nX0.04\nX0.04\nX0.04\nX0.04\nX0.04\nX0.04\nX0.04\nX0.04\nX0.04"
        << QStringList{} << QList<QVector3D>{{10.4f, 10, -20}};
}

void TestProgramRewrite::followsTheSurfaceFromCopiedLines()
{
    QFETCH(QString, program);
    QFETCH(QStringList, expected);
    QFETCH(QList<QVector3D>, stops);
    HeightMapData map;
    defineTiltedMap(map);
    // The heights the tests below expect are the map's own.
    QVERIFY(std::fabs(referenceHeight(map, 35, 25) - 0.45) < 1e-9);
    QVERIFY(std::fabs(referenceHeight(map, 30, 25) - tilt(30, 25)) < 1e-9);
    const QString text = rewrite(program, map);
    if (!expected.isEmpty())
        QCOMPARE(text, crlf(expected));
    BoardModel board(QVector3D(0, 0, -20));
    board.run(text);
    const QString off = offTheSurface(board, map, stops, text);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

void TestProgramRewrite::parkedZStaysUntilAMoveNamesIt_data()
{
    QTest::addColumn<QString>("program");
    // Where the tool stops at the park's height, nothing added (machine
    // coordinates, work origin at machine Z -20, stored positions G28 at
    // machine 0 and G30 at machine Z -2) ...
    QTest::addColumn<QList<QVector3D>>("parked");
    // ... and where it stops under the map: the map's height there is added.
    QTest::addColumn<QList<QVector3D>>("cut");
    // Machine Z 0 is the top of the travel.
    const QString top = QStringLiteral("G0 X35 Y25 Z5\nG53 G0 Z0\n");
    QTest::newRow("G53 Z0, a rapid, then a plunge")
        << top + "G0 X40 Y30\nG1 Z-1 F100\nG1 X30"
        << QList<QVector3D>{{40, 30, 0}} << QList<QVector3D>{{40, 30, -21}, {30, 30, -21}};
    QTest::newRow("G53 Z0, moves in G91 and G90, then a plunge in G91")
        << top + "G91 G0 X5 Y5\nG90 G0 X45\nG91 G1 Z-6 F100\nG1 X-10\nG90"
        << QList<QVector3D>{{40, 30, 0}, {45, 30, 0}} << QList<QVector3D>{{45, 30, -6}, {35, 30, -6}};
    QTest::newRow("G53 Z0, an arc") << top + "G0 X40 Y25\nG2 X30 Y25 I-5 J0 F100\nG1 Z-1"
                                    << QList<QVector3D>{{40, 25, 0}, {30, 25, 0}} << QList<QVector3D>{{30, 25, -21}};
    QTest::newRow("G28 of every axis, then a plunge in G91")
        << "G28\nG91 G1 X40 Y30 Z-1 F100\nG1 X-10\nG90" << QList<QVector3D>{{0, 0, 0}}
        << QList<QVector3D>{{40, 30, -1}, {30, 30, -1}};
    // The toolpath stays at X40 through the return: the heights of the
    // moves after it are those at the stored position's X and Y, where the
    // tool is, not at the toolpath's.
    const QString cutToX40 = QStringLiteral("G0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X40\n");
    QTest::newRow("a move before G28, then a plunge in G91")
        << cutToX40 + "G28\nG91 G1 X40 Y30 Z-1\nG1 X-10\nG90" << QList<QVector3D>{{0, 0, 0}}
        << QList<QVector3D>{{40, 30, -1}, {30, 30, -1}};
    QTest::newRow("a move before G30, then a plunge in G91")
        << cutToX40 + "G30\nG91 G1 X20 Y15 Z-3\nG90" << QList<QVector3D>{{0, 0, -2}}
        << QList<QVector3D>{{20, 15, -5}};
    QTest::newRow("a move before G28, a plunge, then a move in G91")
        << cutToX40 + "G28\nG91 G1 Z-1\nG1 X20 Y10\nG90" << QList<QVector3D>{{0, 0, 0}}
        << QList<QVector3D>{{0, 0, -1}, {20, 10, -1}};
    QTest::newRow("G30 of every axis, then a plunge in G91")
        << "G30\nG91 G1 X20 Y15 Z-3 F100\nG90" << QList<QVector3D>{{0, 0, -2}} << QList<QVector3D>{{20, 15, -5}};
    QTest::newRow("G28 of every axis, a rapid, then a plunge")
        << "G28\nG0 X40 Y30\nG1 Z-1 F100" << QList<QVector3D>{{40, 30, 0}} << QList<QVector3D>{{40, 30, -21}};
    QTest::newRow("G28 of Z keeps X and Y") << "G0 X35 Y25 Z5\nG28 G91 Z0\nG90 G0 X40 Y30\nG91 G1 Z-1 F100\nG90"
                                            << QList<QVector3D>{{35, 25, 0}, {40, 30, 0}}
                                            << QList<QVector3D>{{40, 30, -1}};
    QTest::newRow("from the start, Z where the operator left it")
        << "G0 X40 Y30\nG0 X30\nG91 G1 Z-1 F100\nG90" << QList<QVector3D>{{40, 30, 0}, {30, 30, 0}}
        << QList<QVector3D>{{30, 30, -1}};
}

// A parked Z may stand at the top of the travel: no move may take it higher
// on a rising map, and the first move down ends on the surface.
void TestProgramRewrite::parkedZStaysUntilAMoveNamesIt()
{
    QFETCH(QString, program);
    QFETCH(QList<QVector3D>, parked);
    QFETCH(QList<QVector3D>, cut);
    HeightMapData map;
    defineTiltedMap(map);
    // The board's stored positions, in work coordinates.
    ProgramHeightMapModifier::StoredPlaces stored;
    stored.g28 = ProgramHeightMapModifier::Place{0, 0, 20};
    stored.g30 = ProgramHeightMapModifier::Place{0, 0, 18};
    const QString text = rewrite(program, map, QPointF(), stored);
    BoardModel board(QVector3D(0, 0, -20), QVector3D(0, 0, 0), QVector3D(0, 0, -2));
    board.run(text);
    QVERIFY2(board.highestZ() <= 1e-6, qPrintable(QStringLiteral("the tip rose to Z%1\n%2").arg(board.highestZ()).arg(text)));
    for (const QVector3D &stop : parked)
        QVERIFY2(board.stoppedAt(stop), qPrintable(QStringLiteral("no stop at X%1 Y%2 Z%3\n%4")
                                                       .arg(stop.x())
                                                       .arg(stop.y())
                                                       .arg(stop.z())
                                                       .arg(text)));
    const QString off = offTheSurface(board, map, cut, text);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

void TestProgramRewrite::originMovesAreRefused_data()
{
    QTest::addColumn<QString>("program");
    // The line named, 1 first; 0: the program is rewritten.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("why");
    const QString origin = QStringLiteral("moves the work origin");
    const QString system = QStringLiteral("selects another work coordinate system");
    const QString moves = QStringLiteral("G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X10\n");
    QTest::newRow("G92 after moves") << moves + "G92 X0 Y0\nG1 X10" << 5 << origin;
    QTest::newRow("G92.1 at the start") << "G92.1\n" + moves << 1 << origin;
    QTest::newRow("G10 L2") << moves + "G10 L2 P1 X0\nG1 X20" << 5 << origin;
    QTest::newRow("G10 L20") << moves + "G10 L20 P1 X0 Y0\nG1 X20" << 5 << origin;
    QTest::newRow("G10 L20 words run together") << moves + "g10l20p0z0" << 5 << origin;
    QTest::newRow("G10 L20 before any move") << "G10 L20 P1 X0 Y0\n" + moves << 1 << origin;
    QTest::newRow("G92 on a move line") << moves + "G92 X0 G1 X5" << 5 << origin;
    QTest::newRow("another system after moves") << "G54\n" + moves + "G55\nG1 X20" << 6 << system;
    QTest::newRow("another system on a move") << "G54\n" + moves + "G56 G1 X20" << 6 << system;
    QTest::newRow("a system after moves, none chosen before") << moves + "G54\nG1 X20" << 5 << system;
    QTest::newRow("the same system again") << "G54\n" + moves + "G54 G1 X20" << 0 << QString();
    QTest::newRow("another system before any move") << "G54\nG55\n" + moves << 0 << QString();
    QTest::newRow("in a comment") << moves + "(G92 X0) G1 X5" << 0 << QString();
}

void TestProgramRewrite::originMovesAreRefused()
{
    QFETCH(QString, program);
    QFETCH(int, line);
    QFETCH(QString, why);
    HeightMapData map;
    defineMap(map, QRectF(0, 0, 20, 20), 0, [](int, int) { return 0.1; });
    visfixture::Fixture f;
    QVERIFY(f.data.setText(program).isNull() && f.vis->isLoaded());
    QString refusal = QStringLiteral("<none>");
    const QString text = ProgramHeightMapModifier::modify(f.data, *f.vis->model(), map, QPointF(), nullptr, &refusal);
    if (line == 0) {
        QCOMPARE(refusal, QStringLiteral("<none>"));
        QVERIFY2(text.contains(QLatin1String("Z-0.9")), qPrintable(text));
        return;
    }
    const QString named = program.split(QLatin1Char('\n')).at(line - 1);
    QVERIFY2(refusal.startsWith(QStringLiteral("line %1 (\"%2\") %3").arg(line).arg(named, why)), qPrintable(refusal));
    QVERIFY2(refusal.endsWith(QLatin1String("the map would no longer lie under the tool.")), qPrintable(refusal));
    QVERIFY2(text.isEmpty(), qPrintable(text));

    // Applied through the modifier, the program keeps its own lines and the
    // refusal goes to whoever asked.
    ModifierRig rig(program);
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &rig.holder);
    QVERIFY(modifier);
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    modifier->apply(true);
    QVERIFY(!modifier->isApplied());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), refusal);
    QCOMPARE(lineOf(*rig.data, line - 1), named);
}

void TestProgramRewrite::unknownPlacesAndNumbersAreRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("storedKnown");
    QTest::addColumn<double>("height"); // of every point of the map
    // The line named, 1 first; 0: the program is rewritten.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("why");
    const QString cut = QStringLiteral("G0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X10\n");
    const QString where = QStringLiteral("takes Z down while X and Y stand where line 5 (\"%1\") took them");
    // The board has not answered "$#": where the return took X and Y is not
    // known, so the heights of the plunge after it are not.
    QTest::newRow("G28 without its stored position, then a plunge")
        << cut + "G28\nG91 G1 X5 Y5 Z-1\nG90" << false << 0.1 << 6 << where.arg("G28");
    QTest::newRow("G30 without its stored position, then a plunge")
        << cut + "G30\nG91 G1 Z-1\nG90" << false << 0.1 << 6 << where.arg("G30");
    QTest::newRow("G53 in X and Y, then a plunge in G91")
        << cut + "G53 G0 X5 Y5 Z0\nG91 G1 Z-1\nG90" << true << 0.1 << 6 << where.arg("G53 G0 X5 Y5 Z0");
    QTest::newRow("the stored position known") << cut + "G28\nG91 G1 X5 Y5 Z-1\nG90" << true << 0.1 << 0 << QString();
    // Down from a park on a map that rises faster than the move goes down:
    // the first pieces would climb towards the top of the travel.
    QTest::newRow("a plunge that would climb") << "G28\nG91 G1 X20 Z-0.5\nG90" << true << -1.0 << 2
                                               << QStringLiteral("goes down from where Z stands parked");
    // Once written as "Z0" on every line, rapids included.
    QTest::newRow("a height of 1e308") << QStringLiteral("G0 X0 Y0 Z5\nG0 X5\nG1 Z-1 F100") << true << 1e308 << 1
                                       << QStringLiteral("would get a coordinate under the map that is not a finite "
                                                         "number");
}

void TestProgramRewrite::unknownPlacesAndNumbersAreRefused()
{
    QFETCH(QString, program);
    QFETCH(bool, storedKnown);
    QFETCH(double, height);
    QFETCH(int, line);
    QFETCH(QString, why);
    HeightMapData map;
    // A negative height: a map that rises to the right, from 0 at X 0 to
    // that much above it at X 20.
    defineMap(map, QRectF(0, 0, 20, 20), 0, [height](int, int c) { return height < 0 ? -height * c / 2.0 : height; });
    ProgramHeightMapModifier::StoredPlaces stored;
    if (storedKnown) {
        stored.g28 = ProgramHeightMapModifier::Place{0, 0, 10};
        stored.g30 = ProgramHeightMapModifier::Place{0, 0, 8};
    }
    QString refusal = QStringLiteral("<none>");
    const QString text = rewrite(program, map, QPointF(), stored, &refusal);
    if (line == 0) {
        QCOMPARE(refusal, QStringLiteral("<none>"));
        QVERIFY(!text.isEmpty());
        return;
    }
    const QString named = program.split(QLatin1Char('\n')).at(line - 1);
    QVERIFY2(refusal.startsWith(QStringLiteral("line %1 (\"%2\") %3").arg(line).arg(named, why)), qPrintable(refusal));
    QVERIFY2(text.isEmpty(), qPrintable(text));
    QVERIFY(!text.contains(QChar(unwritableNumberMark)));
}

void TestProgramRewrite::unprobedPointsAreRefused_data()
{
    QTest::addColumn<QList<QPoint>>("unprobed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("reason");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QList<QPoint> all;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            all << QPoint(c, r);
    }
    QTest::newRow("none probed") << all << nan << "none of its points has a height: it has not been probed.";
    // The Points table shows the last row of the grid on top.
    QTest::newRow("one corner") << QList<QPoint>{QPoint(2, 0)} << nan
                                << "these points of the Points table have no height: row 3 column 3 (X 20.000 Y "
                                   "0.000). Probe them or enter their heights.";
    QTest::newRow("two points") << QList<QPoint>{QPoint(0, 2), QPoint(1, 1)} << nan
                                << "these points of the Points table have no height: row 2 column 2 (X 10.000 Y "
                                   "10.000), row 1 column 1 (X 0.000 Y 20.000). Probe them or enter their heights.";
    QTest::newRow("an endless height") << QList<QPoint>{QPoint(1, 1)} << std::numeric_limits<double>::infinity()
                                       << "these points of the Points table have no height: row 2 column 2 (X 10.000 "
                                          "Y 10.000). Probe them or enter their heights.";
    all.removeLast();
    QTest::newRow("all but one")
        << all << nan
        << "these points of the Points table have no height: row 3 column 1 (X 0.000 Y 0.000), row 3 column 2 (X 10.000 "
           "Y 0.000), row 3 column 3 (X 20.000 Y 0.000), row 2 column 1 (X 0.000 Y 10.000), row 2 column 2 (X 10.000 "
           "Y 10.000), row 2 column 3 (X 20.000 Y 10.000), row 1 column 1 (X 0.000 Y 20.000), row 1 column 2 (X "
           "10.000 Y 20.000). Probe them or enter their heights.";
}

void TestProgramRewrite::unprobedPointsAreRefused()
{
    QFETCH(QList<QPoint>, unprobed);
    QFETCH(double, value);
    QFETCH(QString, reason);
    const QString program = QStringLiteral("G0X0Y0Z0\nG1 Z-1 F100\nG1 X20 Y20");
    ModifierRig rig(program);
    HeightMapData &map = *rig.probe->heightMapData();
    for (const QPoint &p : unprobed)
        map.setValue(p.y(), p.x(), value);
    testsupport::drainPostedEvents();
    QCOMPARE(ProgramHeightMapModifier::unusableReason(map), reason);
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &rig.holder);
    QVERIFY(modifier);
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    modifier->apply(true);
    QVERIFY(!modifier->isApplied());
    QVERIFY(!modifier->modifiedData());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), reason);
    QCOMPARE(lineOf(*rig.data, 1), QStringLiteral("G1 Z-1 F100"));

    // Given its heights, the same map is applied.
    for (const QPoint &p : unprobed)
        map.setValue(p.y(), p.x(), 0.1);
    testsupport::drainPostedEvents();
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(lineOf(*rig.data, 1), QStringLiteral("G1F100X0Y0Z-0.9"));
}

void TestProgramRewrite::unusableMapsAreNotApplied_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<double>("steps");
    QTest::newRow("width 0") << QRectF(0, 0, 0, 20) << 5.0;
    QTest::newRow("height 0") << QRectF(0, 0, 20, 0) << 5.0;
    QTest::newRow("negative width") << QRectF(20, 0, -20, 20) << 5.0;
    QTest::newRow("one interpolation point") << QRectF(0, 0, 20, 20) << 1.0;
}

void TestProgramRewrite::unusableMapsAreNotApplied()
{
    QFETCH(QRectF, area);
    QFETCH(double, steps);
    ModifierRig rig(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500"));
    HeightMapData &map = *rig.probe->heightMapData();
    map.probeSettings().area.setValue(area);
    map.drawSettings().interpolationStepX.setValue(steps);
    testsupport::drainPostedEvents();
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &rig.holder);
    QVERIFY(modifier);
    QVERIFY(!ProgramHeightMapModifier::unusableReason(map).isEmpty());
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    modifier->apply(true);
    QVERIFY(!modifier->isApplied());
    QVERIFY(!modifier->modifiedData());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), ProgramHeightMapModifier::unusableReason(map));
    QCOMPARE(firstLine(*rig.data), QStringLiteral("G0X0Y0Z0"));

    // The rewriting itself, handed such a map, cuts nothing without end: a
    // step of 0 leaves the moves whole.
    const QString text = rewrite(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500"), map);
    QVERIFY2(text.count(QLatin1String("\r\n")) <= 12, qPrintable(text.left(200)));
}

void TestProgramRewrite::machineMapFollowsTheWorkOffset()
{
    // The same sloped surface, once probed in work coordinates and once in
    // machine coordinates with the work origin at machine (100, 50).
    const auto slope = [](int r, int c) { return 0.1 * c - 0.05 * r; };
    HeightMapData work;
    defineMap(work, QRectF(0, 0, 20, 20), 0, slope);
    HeightMapData machine;
    defineMap(machine, QRectF(100, 50, 20, 20), 1, slope);
    const QString program = QStringLiteral("G0X0Y0Z0\nG1X20Y20F100\nX3Y17");
    const QString expected = rewrite(program, work);
    QVERIFY(expected.contains(QLatin1String("Z0.1")));
    QCOMPARE(rewrite(program, machine, QPointF(100, 50)), expected);
    QVERIFY(rewrite(program, machine, QPointF()) != expected);
}


// The board stands in G54 (work origin at machine (0, 0, -20)) when the map
// is applied; the program selects G55 (at machine (10, 5, -20)). Where G28
// takes the tool and where a map probed in machine coordinates lies are
// those of G55 for its lines, not of the board's G54.
void TestProgramRewrite::placesFollowTheProgramsSystem()
{
    ProgramHeightMapModifier::StoredPlaces stored;
    // G28 at machine 0, in the work coordinates of the board's G54.
    stored.g28 = ProgramHeightMapModifier::Place{0, 0, 20};
    stored.currentOffset = ProgramHeightMapModifier::Place{0, 0, -20};
    stored.systemOffsets = {{gcode(54), ProgramHeightMapModifier::Place{0, 0, -20}},
                            {gcode(55), ProgramHeightMapModifier::Place{10, 5, -20}}};

    // After the return the tool stands at G55's (-10, -5): the plunge down
    // to (30, 25) in G55, machine (40, 30), ends on the map's surface there.
    HeightMapData map;
    defineTiltedMap(map);
    const QString text = rewrite(QStringLiteral("G55\nG28\nG91 G1 X40 Y30 Z-1 F100\nG90"), map, QPointF(), stored);
    BoardModel board(QVector3D(10, 5, -20), QVector3D(0, 0, 0));
    board.run(text);
    const double z = board.lastZAt(40, 30);
    QVERIFY2(std::fabs(z - (-1.0 + tilt(30, 25))) < 0.001, qPrintable(QStringLiteral("Z%1\n%2").arg(z).arg(text)));

    // A map probed in machine coordinates lies under G55's origin: work
    // (0, 0) is machine (10, 5).
    HeightMapData machine;
    defineMap(machine, QRectF(0, 0, 60, 50), 1, [](int r, int c) { return tilt(30 * c, 25 * r); });
    const QString cut = QStringLiteral("G0 X0 Y0 Z0\nG1 X10 Y0 F500");
    const QString placed = rewrite(QStringLiteral("G55\n") + cut, machine, QPointF(), stored);
    // As on a board standing in G55 itself.
    const QString inG55 = rewrite(cut, machine, QPointF(10, 5));
    QCOMPARE(placed, QStringLiteral("G55\r\n") + inG55);
    QVERIFY(inG55 != rewrite(cut, machine, QPointF()));

    // A system whose offset the board did not report: the map cannot be placed.
    QString refusal;
    QCOMPARE(rewrite(QStringLiteral("G56\nG0 X0 Y0 Z0\nG1 X10 Y0 F500"), machine, QPointF(), stored, &refusal),
             QString());
    QVERIFY2(refusal.contains(QStringLiteral("line 2")) && refusal.contains(QStringLiteral("has not reported")),
             qPrintable(refusal));
}

void TestProgramRewrite::heightsFollowCatmullRom()
{
    // A random 7 x 5 map with one point not probed, over an area away from
    // the origin; points inside, beyond the last column and row (read as on
    // them) and below the corner (extrapolated).
    QRandomGenerator random(4711);
    HeightMapData map;
    ProbeSettings &s = map.probeSettings();
    s.area.setValue(QRectF(-12.5, 7.25, 60, 32));
    s.gridX.setValue(7);
    s.gridY.setValue(5);
    testsupport::drainPostedEvents();
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 7; ++c)
            map.setValue(r, c, random.bounded(2.0) - 1.0);
    }
    map.setValue(2, 3, std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(map.values().columnCount(), 7);
    QCOMPARE(map.values().rowCount(), 5);
    const QRectF area = s.area.value();
    const double origin[2] = {area.x(), area.y()};
    // As the rewriting sets it up: NaN counts as height 0.
    const HeightMapInterpolator interpolator(origin, &map.values(), 7, 5, area.width(), area.height(), true);
    QVERIFY(interpolator.isValid());
    double largest = 0.0;
    for (int k = 0; k < 1000; ++k) {
        const double x = area.x() - 3.0 + random.bounded(area.width() + 6.0);
        const double y = area.y() - 2.0 + random.bounded(area.height() + 4.0);
        const double expected = referenceHeight(map, x, y);
        const double got = interpolator.value(x, y);
        QVERIFY2(std::fabs(got - expected) <= 1e-9,
                 qPrintable(QStringLiteral("(%1, %2): %3, expected %4").arg(x).arg(y).arg(got).arg(expected)));
        largest = std::max(largest, std::fabs(expected));
    }
    // The heights were not all flat zeros.
    QVERIFY(largest > 0.1);
    // At the grid points the surface passes through the probed heights.
    QCOMPARE(interpolator.value(area.x() + 10, area.y() + 8), map.values().value(1, 1));
    QCOMPARE(interpolator.value(area.right(), area.bottom()), map.values().value(4, 6));
}

void TestProgramRewrite::abortStopsInsideALine()
{
    // One move cut into 4,000,000 pieces of 0.0001 mm: an Abort that comes
    // while it is being cut stops the cutting and writes none of it.
    HeightMapData map;
    defineMap(map, QRectF(0, 0, 1, 1), 0, [](int, int) { return 0.0; });
    map.drawSettings().interpolationStepX.setValue(10001);
    map.drawSettings().interpolationStepY.setValue(10001);
    testsupport::drainPostedEvents();
    visfixture::Fixture f;
    QVERIFY(f.data.setText(QStringLiteral("G0X0Y0Z0\nG1X400Y0F100")).isNull());
    QVERIFY(f.vis->isLoaded());
    // The first line takes three looks (before it, after its cutting, after
    // its raising); the long line is not cancelled when it starts, and is
    // from the next look on.
    CancelledAtLook task(5);
    const QString text = ProgramHeightMapModifier::modify(f.data, *f.vis->model(), map, QPointF(), &task);
    QCOMPARE(text, QStringLiteral("G0X0Y0Z0\r\n"));
    // Besides the look before the line and the two after its cutting, the
    // cutting itself asked: it stopped at the first look after the Abort.
    QVERIFY2(task.looks() > 6, qPrintable(QString::number(task.looks())));
}

void TestProgramRewrite::piecesBeyondTheBoundAreRefusedBeforeTheyAreMade()
{
    // An area of 0.001 x 0.001 mm interpolated at 1000 x 1000 points under
    // one 141 mm move: 141 million pieces of a millionth of a millimetre,
    // which took 5.8 GB before the allocation failed.
    const QString program = QStringLiteral("G0X0Y0Z0\nG1X100Y100F100");
    const auto fineMap = [](HeightMapData &map) {
        ProbeSettings &s = map.probeSettings();
        s.area.setValue(QRectF(0, 0, 0.001, 0.001));
        s.gridX.setValue(3);
        s.gridY.setValue(3);
        map.drawSettings().interpolationStepX.setValue(1000);
        map.drawSettings().interpolationStepY.setValue(1000);
        testsupport::drainPostedEvents();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                map.setValue(r, c, 0.0);
        }
        testsupport::drainPostedEvents();
    };
    HeightMapData map;
    fineMap(map);
    QCOMPARE(ProgramHeightMapModifier::unusableReason(map), QString());
    visfixture::Fixture f;
    QVERIFY(f.data.setText(program).isNull() && f.vis->isLoaded());
    // Never cancelled; it counts how often the work asks.
    CancelledAtLook task(std::numeric_limits<int>::max());
    QString refusal;
    const QString text = ProgramHeightMapModifier::modify(f.data, *f.vis->model(), map, QPointF(), &task, &refusal);
    QVERIFY2(text.isEmpty(), qPrintable(text.left(200)));
    QVERIFY2(refusal.startsWith(QStringLiteral("at line 2 (\"G1X100Y100F100\") its interpolation step of 1.001e-06 x "
                                               "1.001e-06 mm cuts the program into more than 5000000 pieces.")),
             qPrintable(refusal));
    // Counted before any was made: the cutting, which asks every 65536
    // pieces, never asked.
    QVERIFY2(task.looks() < 8, qPrintable(QString::number(task.looks())));

    // Applied as the panel applies it, the program keeps its own lines and
    // the reason goes to whoever asked.
    ModifierRig rig(program);
    fineMap(*rig.probe->heightMapData());
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &rig.holder);
    QVERIFY(modifier);
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    modifier->apply(true);
    QVERIFY(!modifier->isApplied());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), refusal);
    QCOMPARE(lineOf(*rig.data, 1), QStringLiteral("G1X100Y100F100"));
}

void TestProgramRewrite::copyIsBuiltOnceAndSwapped()
{
    ModifierRig rig(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500"));
    ProbeProgram *probe = rig.probe;
    ActiveProgramHolder &holder = rig.holder;
    ProgramData *data = rig.data;
    QVERIFY(rig.program && rig.program != probe);

    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &holder);
    QVERIFY(modifier);
    QCOMPARE(ProgramHeightMapModifier::forProgram(nullptr, &holder), modifier);
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1X10Y0F500"));
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1F500X5Y0Z0.1"));
    QPointer<ProgramData> copy = modifier->modifiedData();
    QVERIFY(copy);
    // Applying the same map again builds nothing.
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(modifier->modifiedData(), copy.data());
    // Withdrawn, the program's own lines are back and the copy is kept.
    modifier->apply(false);
    QVERIFY(!modifier->isApplied());
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1X10Y0F500"));
    QCOMPARE(modifier->modifiedData(), copy.data());
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QCOMPARE(modifier->modifiedData(), copy.data());
    // Other interpolation steps cut the moves elsewhere: the stale copy goes
    // and the program is compensated anew at once, never left with its own
    // lines while the map is to be used.
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    probe->heightMapData()->drawSettings().interpolationStepX.setValue(3);
    testsupport::drainPostedEvents();
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QVERIFY(!copy);
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1F500X10Y0Z0.1"));
    QCOMPARE(refused.count(), 0);
    // Unloading the program's data drops the copy.
    modifier->apply(false);
    data->unload();
    testsupport::drainPostedEvents();
    QVERIFY(!modifier->modifiedData());
    // The probing program is never modified.
    holder.setProbeMode(true);
    QVERIFY(!ProgramHeightMapModifier::forProgram(nullptr, &holder));
}

void TestProgramRewrite::editedLines_data()
{
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("edit");
    QTest::newRow("changed while withdrawn") << false << "change";
    QTest::newRow("inserted while withdrawn") << false << "insert";
    QTest::newRow("removed while withdrawn") << false << "remove";
    QTest::newRow("changed while applied") << true << "change";
    QTest::newRow("inserted while applied") << true << "insert";
    QTest::newRow("unloaded while applied") << true << "unload";
    QTest::newRow("unloaded while withdrawn") << false << "unload";
}

void TestProgramRewrite::editedLines()
{
    QFETCH(bool, applied);
    QFETCH(QString, edit);
    const QString program = QStringLiteral("G0X0Y0Z0\nG1X10Y0F500\nX0");
    ModifierRig rig(program);
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(nullptr, &rig.holder);
    QVERIFY(modifier);
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QPointer<ProgramData> copy = modifier->modifiedData();
    QVERIFY(copy);
    if (!applied)
        modifier->apply(false);
    if (edit == QLatin1String("change"))
        rig.data->setLineText(2, QStringLiteral("X1"));
    else if (edit == QLatin1String("insert"))
        rig.data->insertLines(2, 1);
    else if (edit == QLatin1String("remove"))
        rig.data->removeLines(2, 1);
    else
        rig.data->unload();
    testsupport::drainPostedEvents();
    // Edits of the compensated lines keep the copy they were made in; the
    // program's own lines edited make it stale; an unload always drops it.
    const bool kept = applied && edit != QLatin1String("unload");
    QCOMPARE(bool(copy), kept);
    QCOMPARE(modifier->modifiedData(), kept ? copy.data() : nullptr);
    QCOMPARE(modifier->isApplied(), kept);
    if (kept)
        return;
    if (edit == QLatin1String("unload")) {
        // The program is loaded again, as when its file is opened anew.
        rig.data->setText(program);
        testsupport::drainPostedEvents();
    }
    // Applied again, the copy is built anew from the lines as they are.
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    QVERIFY(modifier->modifiedData());
    QCOMPARE(lineOf(*rig.data, 1), QStringLiteral("G1F500X5Y0Z0.1"));
}

QCNC_TEST(TestProgramRewrite)
#include "TestProgramRewrite.moc"
