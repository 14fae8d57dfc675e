/*
 * Turns one set of probe settings into the text of a probing program. The constructor reads the
 * settings once, so later edits need a new generator. generate() joins the start block and one
 * block per grid point. ProbeProgram measures both kinds of block with lineCount() to map program
 * lines back to grid points, so the number of lines in a point block must not depend on its
 * coordinates.
 */
#include "probing/ProgramGenerator.h"

#include "core/Format.h"
#include "program/HeightMapData.h"

#include <QLatin1String>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QLatin1String lineEnd("\r\n");

QString coordinate(double value)
{
    return formatGcodeNumber(value);
}

// A point count as the grid takes it: truncated, never below zero.
int count(double value)
{
    // The negated test also catches NaN, which value < 1.0 would let through to the cast.
    if (!(value >= 1.0))
        return 0;
    // Capped before the cast, because converting a double beyond int's range is undefined.
    if (value >= double(HeightMapData::maxGridPoints))
        return int(HeightMapData::maxGridPoints);
    return int(value);
}

} // namespace

// The steps are computed from the area and the counts, so those members must stay declared before
// them. A width of 10 with gridX 3.9 gives 3 columns 5 apart.
ProgramGenerator::ProgramGenerator(const ProbeSettings &settings)
    : m_feed(settings.feed.value())
    , m_area(settings.area.value())
    , m_zTop(settings.zTop.value())
    , m_zBottom(settings.zBottom.value())
    , m_coordType(settings.coordType.value())
    , m_refPointX(settings.refPointX.value())
    , m_refPointY(settings.refPointY.value())
    , m_columns(count(settings.gridX.value()))
    , m_rows(count(settings.gridY.value()))
    // The truncated counts: the points lie where the map's columns and rows are.
    , m_stepX(m_columns > 1 ? m_area.width() / (m_columns - 1) : 0.0)
    , m_stepY(m_rows > 1 ? m_area.height() / (m_rows - 1) : 0.0)
{
    // The map holds no grid of more points than this; neither does the program.
    if (qint64(m_columns) * m_rows > HeightMapData::maxGridPoints) {
        // With zero counts generate() writes the start block alone.
        m_columns = 0;
        m_rows = 0;
    }
}

QString ProgramGenerator::probeCommands() const
{
    // The retract comes last, so that the next move in X and Y starts at Z top.
    return QStringLiteral("G38.2Z%1").arg(coordinate(m_zBottom)) + lineEnd
           + QStringLiteral("G0Z%1").arg(coordinate(m_zTop)) + lineEnd;
}

QString ProgramGenerator::probeProgramStart() const
{
    return QStringLiteral("G21G90F%1G0Z%2").arg(m_feed).arg(coordinate(m_zTop)) + lineEnd + moveToStartCommand();
}

QString ProgramGenerator::moveToStartCommand() const
{
    // G53 holds for its own line only, so the probe and the retract still use work coordinates.
    // The G54 line makes this start block five lines instead of four.
    if (m_coordType == 1) {
        return QStringLiteral("G53G0X%1Y%2").arg(coordinate(m_refPointX), coordinate(m_refPointY)) + lineEnd
               + probeCommands() + QStringLiteral("G54") + lineEnd;
    }
    return QStringLiteral("G0X%1Y%2").arg(coordinate(m_refPointX), coordinate(m_refPointY)) + lineEnd
           + probeCommands();
}

QString ProgramGenerator::moveToPointCommand(double x, double y) const
{
    const QString move = m_coordType == 1 ? QStringLiteral("G53G0X%1Y%2") : QStringLiteral("G0X%1Y%2");
    return move.arg(coordinate(x), coordinate(y)) + lineEnd + probeCommands();
}

const QString &ProgramGenerator::generate()
{
    qDebug() << "[probe_prog]"
             << "Generating probe program..." << *this;
    const QString start = probeProgramStart();
    const QString last = moveToPointCommand(m_area.x() + m_area.width(), m_area.y() + m_area.height());
    m_result.clear();
    m_result.reserve(int(std::min<qint64>(qint64(m_columns) * m_rows * last.size() + start.size(),
                                          std::numeric_limits<int>::max() / 2)));
    m_result += start;
    for (int r = 0; r < m_rows; ++r) {
        const double y = r * m_stepY + m_area.y();
        for (int i = 0; i < m_columns; ++i) {
            // With 4 columns, row 1 runs 3, 2, 1, 0. ProbeProgram::pointOfLine() repeats this
            // formula, so change both together.
            const int c = r % 2 == 0 ? i : m_columns - 1 - i;
            m_result += moveToPointCommand(c * m_stepX + m_area.x(), y);
        }
    }
    qDebug() << "[probe_prog]"
             << "Generating probe program done" << *this;
    return m_result;
}

int ProgramGenerator::lineCount(const QString &text)
{
    // The split leaves an empty piece after the final CR LF, hence the minus one; empty text gives
    // 0.
    return text.split(lineEnd).size() - 1;
}

QDebug operator<<(QDebug debug, const ProgramGenerator &generator)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ProgramGenerator(area " << generator.m_area << ", grid " << generator.m_columns << " x "
                    << generator.m_rows << ", z " << generator.m_zBottom << ".." << generator.m_zTop << ", feed "
                    << generator.m_feed << ", coordinates " << generator.m_coordType << ", reference "
                    << generator.m_refPointX << ", " << generator.m_refPointY << ")";
    return debug;
}
