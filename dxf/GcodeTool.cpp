#include "dxf/GcodeTool.h"

#include "core/Format.h"
#include "dxf/DxfElement.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("dxf::FileConverter", text);
}

} // namespace

// --- output and number forms ---------------------------------------------------

GcodeTool::GcodeTool(const GcodeToolSettings *settings)
    : m_settings(settings)
    , m_bladeAxis(settings->bladeAxis().toUtf8())
    , m_zAxis(settings->zAxis().toUtf8())
{
}

QByteArray GcodeTool::takeOutput()
{
    QByteArray out;
    out.swap(m_out);
    return out;
}

void GcodeTool::setProblem(const QString &problem)
{
    if (m_problem.isEmpty())
        m_problem = problem;
}

void GcodeTool::number(double value)
{
    // Such a program is refused; what it holds is never sent.
    if (!std::isfinite(value) || std::abs(value) >= 1e17)
        setProblem(translated("a coordinate is not a finite number"));
    // UTF-8 as the rest of the text: the mark of a number that could not be
    // written stays what it is (in Latin-1 it would be "?", the status request).
    m_out += formatGcodeNumber(value, GcodeUnits::Millimetres).toUtf8();
}

void GcodeTool::feedWord(double feed, const char *kind)
{
    if (!(feed > 0) || !std::isfinite(feed))
        setProblem(translated("the %1 F%2 is not above 0").arg(translated(kind), QString::number(feed, 'g', 6)));
    m_out += 'F';
    number(feed);
}

// --- the blade -----------------------------------------------------------------

std::unique_ptr<GcodeTool> createTanBladeGcodeTool(const GcodeToolSettings *settings)
{
    if (!settings || settings->toolKind() != 0)
        return nullptr;
    return std::make_unique<TanBladeGcodeTool>(settings);
}

void TanBladeGcodeTool::raise()
{
    m_raised = true;
    if (!m_settings->zByAxis()) {
        text(m_settings->raiseCommand());
        text('\n');
        return;
    }
    text("G0 ");
    output() += m_zAxis;
    number(m_settings->safeZ());
    text(" \n");
}

void TanBladeGcodeTool::plunge()
{
    m_raised = false;
    if (!m_settings->zByAxis()) {
        text(m_settings->lowerCommand());
        text('\n');
        return;
    }
    text("G1 ");
    output() += m_zAxis;
    number(m_settings->surfaceZ() - m_settings->cutDepth());
    text(' ');
    if (m_feedMode != DivingFeed) {
        feedWord(m_settings->divingRate(), QT_TRANSLATE_NOOP("dxf::FileConverter", "diving feed"));
        m_feedMode = DivingFeed;
    }
    text('\n');
}

void TanBladeGcodeTool::cut(double x, double y, bool withAngle, double angle)
{
    if (m_raised)
        plunge();
    text("G1 X");
    number(x);
    text(" Y");
    number(y);
    text(' ');
    if (withAngle) {
        output() += m_bladeAxis;
        number(angle);
        m_bladeAngle = angle;
    }
    text(' ');
    if (m_feedMode != CutFeed) {
        feedWord(m_settings->cutFeedRate(), QT_TRANSLATE_NOOP("dxf::FileConverter", "cutting feed"));
        m_feedMode = CutFeed;
    }
    text('\n');
    m_position = QPointF(x, y);
}

void TanBladeGcodeTool::cutTo(double x, double y, double angle)
{
    // Not a number counts as an angle, so that it shows.
    cut(x, y, angle != 0 || std::isnan(angle), angle);
}

void TanBladeGcodeTool::turnBlade(double angle)
{
    m_bladeAngle = angle;
    text("G1 ");
    output() += m_bladeAxis;
    number(angle);
    text(' ');
    if (m_feedMode != TurnFeed) {
        feedWord(m_settings->turnRate(), QT_TRANSLATE_NOOP("dxf::FileConverter", "turning feed"));
        m_feedMode = TurnFeed;
    }
    text(" \n");
}

void TanBladeGcodeTool::turn(double angle)
{
    if (!m_raised)
        raise();
    turnBlade(angle);
}

double TanBladeGcodeTool::angleDelta(const QPointF &target) const
{
    const double direction =
        std::atan2(target.y() - m_position.y(), target.x() - m_position.x()) * 57.29577951308232;
    const double a = m_bladeAngle;
    const double k = 360.0 * std::trunc(a / 360.0);
    const double candidates[] = {direction + k - a, direction + k + 360.0 - a, direction + k - 360.0 - a};
    double best = candidates[0];
    for (double candidate : candidates) {
        if (std::abs(candidate) < std::abs(best))
            best = candidate;
    }
    return best;
}

void TanBladeGcodeTool::turnTowards(const QPointF &target)
{
    const double delta = angleDelta(target);
    const double size = std::abs(delta);
    // A turn the angle's three decimals do not show (a CAD residue off an
    // axis) is no turn: it would write the angle the blade stands at.
    if (size < 0.0005)
        return;
    m_bladeAngle += delta;
    if (size > m_settings->activationAngle())
        turn(m_bladeAngle);
    else if (size > 0)
        turnBlade(m_bladeAngle);
}

double TanBladeGcodeTool::angleBetween(double a, double b)
{
    constexpr double toRadians = 0.017453292519943295769;
    const double ra = a * toRadians;
    const double rb = b * toRadians;
    // Opposite directions give a sum a rounding below -1, which acos would
    // turn into "not a number", a turn no activation angle ever lifts for.
    const double cosine = std::clamp(std::cos(ra) * std::cos(rb) + std::sin(ra) * std::sin(rb), -1.0, 1.0);
    return std::acos(cosine) * 57.29577951308232;
}

void TanBladeGcodeTool::rapidTo(double x, double y)
{
    if (!m_raised)
        raise();
    turnTowards(QPointF(x, y));
    text("G0 X");
    number(x);
    text(" Y");
    number(y);
    text('\n');
    m_position = QPointF(x, y);
    m_positionKnown = true;
}

namespace {

bool writtenAlike(double a, double b)
{
    char first[gcodeNumberCapacity];
    char second[gcodeNumberCapacity];
    const int length = writeGcodeNumber(first, a);
    return length == writeGcodeNumber(second, b) && std::equal(first, first + length, second);
}

// Whether the blade would go nowhere: such a span is left out. Apart by
// less than a thousandth on both axes, two points may still be written
// alike (10.0005 and 10.0012 are both "10.001"): a cut between them would
// repeat the coordinates it stands at.
bool tooShort(const QPointF &from, const QPointF &to)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    if (std::hypot(dx, dy) < dxf::shortestSpan)
        return true;
    return std::abs(dx) < 0.001 && std::abs(dy) < 0.001 && writtenAlike(from.x(), to.x())
        && writtenAlike(from.y(), to.y());
}

} // namespace

void TanBladeGcodeTool::segment(const QLineF &line)
{
    if (tooShort(line.p1(), line.p2()))
        return;
    if (!m_positionKnown || m_position != line.p1())
        rapidTo(line.x1(), line.y1());
    turnTowards(line.p2());
    cutTo(line.x2(), line.y2(), 0);
}

void TanBladeGcodeTool::polyline(const QVector<QLineF> &lines)
{
    // The spans too short to cut are left out: each is measured from the
    // last point cut, the polyline's start before the first cut, so that
    // short spans add up to a cut wherever they reach a cut's length.
    if (lines.isEmpty())
        return;
    const QPointF start = lines.first().p1();
    bool started = false;
    for (const QLineF &line : lines) {
        const QPointF end = line.p2();
        if (tooShort(started ? m_position : start, end))
            continue;
        if (!started) {
            started = true;
            if (!m_positionKnown || m_position != start)
                rapidTo(start.x(), start.y());
        }
        const double target = m_bladeAngle + angleDelta(end);
        const double deviation = angleBetween(m_bladeAngle, target);
        if (deviation > m_settings->activationAngle()) {
            turn(target);
            cutTo(end.x(), end.y(), 0);
        } else {
            // An angle of exactly 0 writes no angle word, unless the blade
            // stands elsewhere: then it must turn back to 0, or it would cut
            // this span at its old angle.
            cut(end.x(), end.y(), target != 0 || target != m_bladeAngle, target);
        }
    }
}

void TanBladeGcodeTool::element(DxfElement *element, const QPointF &offset)
{
    const QVector<QLineF> &lines = element->translatedLines(offset);
    if (element->kind() == DxfElement::Line && !lines.isEmpty())
        segment(lines.first());
    else
        polyline(lines);
    element->releaseLines();
}

void TanBladeGcodeTool::start()
{
    text("G0 ");
    output() += m_bladeAxis;
    number(0);
    text('\n');
}

void TanBladeGcodeTool::finish()
{
    if (!m_raised)
        raise();
    rapidTo(0, 0);
    text("G0 ");
    output() += m_bladeAxis;
    number(0);
    text('\n');
}
