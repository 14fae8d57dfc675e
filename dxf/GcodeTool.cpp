#include "dxf/GcodeTool.h"

#include "dxf/DxfElement.h"

#include <QCoreApplication>

#include <charconv>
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

void GcodeTool::integer(int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, int(result.ptr - buffer));
}

// std::to_chars is exact and ignores the C locale, and its general and fixed
// forms are those of printf's %g and %.3f, as Qt's 'g' and 'f' are.
void GcodeTool::general(double value)
{
    if (!std::isfinite(value)) {
        setProblem(translated("a coordinate is not a finite number"));
        m_out += QByteArray::number(value, 'g', 6);
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    m_out.append(buffer, int(result.ptr - buffer));
}

void GcodeTool::fixed(double value)
{
    // Above 1e17 the fixed form is longer than any buffer of ours; no
    // machine reaches there.
    if (!std::isfinite(value) || std::abs(value) >= 1e17) {
        setProblem(translated("a coordinate is not a finite number"));
        m_out += QByteArray::number(value, 'f', 3);
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    m_out.append(buffer, int(result.ptr - buffer));
}

void GcodeTool::feedWord(int feed, const char *kind)
{
    if (feed <= 0)
        setProblem(translated("the %1 F%2 is not above 0").arg(translated(kind)).arg(feed));
    m_out += 'F';
    integer(feed);
}

void GcodeTool::feedWord(double feed, const char *kind)
{
    if (!(feed > 0) || !std::isfinite(feed))
        setProblem(translated("the %1 F%2 is not above 0").arg(translated(kind), QString::number(feed, 'g', 6)));
    m_out += 'F';
    general(feed);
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
    general(m_settings->safeZ());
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
    general(m_settings->surfaceZ() - m_settings->cutDepth());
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
    fixed(x);
    text(" Y");
    fixed(y);
    text(' ');
    if (withAngle) {
        output() += m_bladeAxis;
        fixed(angle);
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
    fixed(angle);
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
    m_bladeAngle += delta;
    const double size = std::abs(delta);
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
    return std::acos(std::cos(ra) * std::cos(rb) + std::sin(ra) * std::sin(rb)) * 57.29577951308232;
}

void TanBladeGcodeTool::rapidTo(double x, double y)
{
    if (!m_raised)
        raise();
    turnTowards(QPointF(x, y));
    text("G0 X");
    general(x);
    text(" Y");
    general(y);
    text('\n');
    m_position = QPointF(x, y);
}

void TanBladeGcodeTool::segment(const QLineF &line)
{
    if (m_position != line.p1())
        rapidTo(line.x1(), line.y1());
    turnTowards(line.p2());
    cutTo(line.x2(), line.y2(), 0);
}

void TanBladeGcodeTool::polyline(const QVector<QLineF> &lines)
{
    if (lines.isEmpty())
        return;
    if (m_position != lines.first().p1())
        rapidTo(lines.first().x1(), lines.first().y1());
    for (const QLineF &line : lines) {
        const QPointF end = line.p2();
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
    integer(0);
    text('\n');
}

void TanBladeGcodeTool::finish()
{
    if (!m_raised)
        raise();
    rapidTo(0, 0);
    text("G0 ");
    output() += m_bladeAxis;
    integer(0);
    text('\n');
}
