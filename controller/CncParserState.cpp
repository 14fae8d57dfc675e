/*
 * Picks five values out of the "$G" answer with one pattern each and passes them to setters that
 * store and signal only a change. Signals go out while parsing is still under way, in the order
 * tool, feed, spindle speed, coordinate system, radius correction, so a receiver of an early one
 * may still read later values from the previous answer. reset() uses the same setters and order.
 */
#include "controller/CncParserState.h"

#include "core/FuzzyCompare.h"

#include <QRegularExpression>

namespace controller {

CncParserState::CncParserState(QObject *parent)
    : QObject(parent)
{
}

void CncParserState::parseParserState(const QString &text)
{
    static const QRegularExpression toolPattern(QStringLiteral("\\bT(\\d+)\\b"));
    // With no word boundary at the end, "F500.5" still matches and gives 500.
    static const QRegularExpression feedPattern(QStringLiteral("\\bF(\\d+)"));
    // The leading ".*" is greedy, so the last S followed by digits or a dot is taken.
    static const QRegularExpression speedPattern(QStringLiteral(".*S([\\d\\.]+)"));
    // Goes by position: the first word after white space, "G54" in "G0 G54 G17".
    static const QRegularExpression coordPattern(QStringLiteral("\\s+(\\S+)"));
    static const QRegularExpression radiusPattern(QStringLiteral("\\bG4(0|1|2)\\b"));

    QRegularExpressionMatch m = toolPattern.match(text);
    if (m.hasMatch())
        setTool(m.captured(1).toInt());
    m = feedPattern.match(text);
    if (m.hasMatch())
        setFeed(m.captured(1).toInt());
    m = speedPattern.match(text);
    if (m.hasMatch())
        setSpindleSpeed(m.captured(1).toDouble()); // 0 when not a number
    m = coordPattern.match(text);
    if (m.hasMatch())
        setCoordSystem(m.captured(1));
    m = radiusPattern.match(text);
    // The captured digit is one less than the enum value: "G41" captures 1 and gives 2, which is
    // G41.
    if (m.hasMatch())
        setRadiusCorrection(RadiusCorrectionMode(m.captured(1).toInt() + 1));
}

void CncParserState::reset()
{
    setTool(0);
    setFeed(0);
    setSpindleSpeed(0.0);
    setCoordSystem(QString());
    setRadiusCorrection(RadiusCorrectionMode::G40);
}

void CncParserState::setTool(int tool)
{
    if (m_tool == tool)
        return;
    m_tool = tool;
    emit toolChanged();
}

void CncParserState::setFeed(int feed)
{
    if (m_feed == feed)
        return;
    m_feed = feed;
    emit feedChanged();
}

void CncParserState::setSpindleSpeed(double speed)
{
    if (isEqual(m_spindleSpeed, speed))
        return;
    m_spindleSpeed = speed;
    emit spindleSpeedChanged();
}

void CncParserState::setCoordSystem(const QString &word)
{
    if (m_coordSystem == word)
        return;
    m_coordSystem = word;
    emit coordSystemChanged();
}

void CncParserState::setRadiusCorrection(RadiusCorrectionMode mode)
{
    if (m_radiusCorrection == mode)
        return;
    m_radiusCorrection = mode;
    emit radiusCorrectionChanged();
}

} // namespace controller
