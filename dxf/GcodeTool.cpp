#include "dxf/GcodeTool.h"

#include "dxf/DxfElement.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("dxf::FileConverter", text);
}

} // namespace

// --- number forms ------------------------------------------------------------

void GcodeTool::setProblem(const QString &problem)
{
    if (m_problem.isEmpty())
        m_problem = problem;
}

QString GcodeTool::integer(int value)
{
    return QString::number(value);
}

QString GcodeTool::general(double value)
{
    if (!std::isfinite(value))
        setProblem(translated("a coordinate is not a finite number"));
    return QString::number(value, 'g', 6);
}

QString GcodeTool::fixed(double value)
{
    if (!std::isfinite(value))
        setProblem(translated("a coordinate is not a finite number"));
    return QString::number(value, 'f', 3);
}

QString GcodeTool::feedWord(int feed, const char *kind)
{
    if (feed <= 0)
        setProblem(translated("the %1 F%2 is not above 0").arg(translated(kind)).arg(feed));
    return QLatin1Char('F') + integer(feed);
}

QString GcodeTool::feedWord(double feed, const char *kind)
{
    if (!(feed > 0) || !std::isfinite(feed))
        setProblem(translated("the %1 F%2 is not above 0").arg(translated(kind), QString::number(feed, 'g', 6)));
    return QLatin1Char('F') + QString::number(feed, 'g', 6);
}

// --- the blade -----------------------------------------------------------------

std::unique_ptr<GcodeTool> createTanBladeGcodeTool(const GcodeToolSettings *settings)
{
    if (!settings || settings->toolKind() != 0)
        return nullptr;
    return std::make_unique<TanBladeGcodeTool>(settings);
}

QString TanBladeGcodeTool::raise()
{
    m_raised = true;
    if (!m_settings->zByAxis())
        return m_settings->raiseCommand() + QLatin1Char('\n');
    return QLatin1String("G0 ") + m_settings->zAxis() + general(m_settings->safeZ()) + QLatin1String(" \n");
}

QString TanBladeGcodeTool::plunge()
{
    m_raised = false;
    if (!m_settings->zByAxis())
        return m_settings->lowerCommand() + QLatin1Char('\n');
    QString feed;
    if (m_feedMode != DivingFeed) {
        feed = feedWord(m_settings->divingRate(), QT_TRANSLATE_NOOP("dxf::FileConverter", "diving feed"));
        m_feedMode = DivingFeed;
    }
    return QLatin1String("G1 ") + m_settings->zAxis() + general(m_settings->surfaceZ() - m_settings->cutDepth())
        + QLatin1Char(' ') + feed + QLatin1Char('\n');
}

QString TanBladeGcodeTool::cut(double x, double y, bool withAngle, double angle)
{
    QString text;
    if (m_raised)
        text = plunge();
    QString feed;
    if (m_feedMode != CutFeed) {
        feed = feedWord(m_settings->cutFeedRate(), QT_TRANSLATE_NOOP("dxf::FileConverter", "cutting feed"));
        m_feedMode = CutFeed;
    }
    QString angleWord;
    if (withAngle) {
        angleWord = m_settings->bladeAxis() + fixed(angle);
        m_bladeAngle = angle;
    }
    text += QLatin1String("G1 X") + fixed(x) + QLatin1String(" Y") + fixed(y) + QLatin1Char(' ') + angleWord
        + QLatin1Char(' ') + feed + QLatin1Char('\n');
    m_position = QPointF(x, y);
    return text;
}

QString TanBladeGcodeTool::cutTo(double x, double y, double angle)
{
    // Not a number counts as an angle, so that it shows.
    return cut(x, y, angle != 0 || std::isnan(angle), angle);
}

QString TanBladeGcodeTool::turnBlade(double angle)
{
    m_bladeAngle = angle;
    QString feed;
    if (m_feedMode != TurnFeed) {
        feed = feedWord(m_settings->turnRate(), QT_TRANSLATE_NOOP("dxf::FileConverter", "turning feed"));
        m_feedMode = TurnFeed;
    }
    return QLatin1String("G1 ") + m_settings->bladeAxis() + fixed(angle) + QLatin1Char(' ') + feed
        + QLatin1String(" \n");
}

QString TanBladeGcodeTool::turn(double angle)
{
    QString text;
    if (!m_raised)
        text = raise();
    return text + turnBlade(angle);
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

QString TanBladeGcodeTool::turnTowards(const QPointF &target)
{
    const double delta = angleDelta(target);
    m_bladeAngle += delta;
    const double size = std::abs(delta);
    if (size > m_settings->activationAngle())
        return turn(m_bladeAngle);
    if (size > 0)
        return turnBlade(m_bladeAngle);
    return QString();
}

double TanBladeGcodeTool::angleBetween(double a, double b)
{
    constexpr double toRadians = 0.017453292519943295769;
    const double ra = a * toRadians;
    const double rb = b * toRadians;
    return std::acos(std::cos(ra) * std::cos(rb) + std::sin(ra) * std::sin(rb)) * 57.29577951308232;
}

QString TanBladeGcodeTool::rapidTo(double x, double y)
{
    QString text;
    if (!m_raised)
        text = raise();
    text += turnTowards(QPointF(x, y));
    text += QLatin1String("G0 X") + general(x) + QLatin1String(" Y") + general(y) + QLatin1Char('\n');
    m_position = QPointF(x, y);
    return text;
}

QString TanBladeGcodeTool::segment(const QLineF &line)
{
    QString text;
    if (m_position != line.p1())
        text = rapidTo(line.x1(), line.y1());
    text += turnTowards(line.p2());
    text += cutTo(line.x2(), line.y2(), 0);
    return text;
}

QString TanBladeGcodeTool::polyline(const QVector<QLineF> &lines)
{
    QString text;
    if (lines.isEmpty())
        return text;
    if (m_position != lines.first().p1())
        text = rapidTo(lines.first().x1(), lines.first().y1());
    for (const QLineF &line : lines) {
        const QPointF end = line.p2();
        const double target = m_bladeAngle + angleDelta(end);
        const double deviation = angleBetween(m_bladeAngle, target);
        if (deviation > m_settings->activationAngle()) {
            text += turn(target);
            text += cutTo(end.x(), end.y(), 0);
        } else {
            // An angle of exactly 0 writes no angle word, unless the blade
            // stands elsewhere: then it must turn back to 0, or it would cut
            // this span at its old angle.
            text += cut(end.x(), end.y(), target != 0 || target != m_bladeAngle, target);
        }
    }
    return text;
}

QString TanBladeGcodeTool::element(DxfElement *element, const QPointF &offset)
{
    const QVector<QLineF> &lines = element->translatedLines(offset);
    QString text;
    if (element->kind() == DxfElement::Line && !lines.isEmpty())
        text = segment(lines.first());
    else
        text = polyline(lines);
    element->releaseLines();
    return text;
}

QString TanBladeGcodeTool::start()
{
    return QLatin1String("G0 ") + m_settings->bladeAxis() + integer(0) + QLatin1Char('\n');
}

QString TanBladeGcodeTool::finish()
{
    QString text;
    if (!m_raised)
        text = raise();
    text += rapidTo(0, 0);
    text += QLatin1String("G0 ") + m_settings->bladeAxis() + integer(0) + QLatin1Char('\n');
    return text;
}
