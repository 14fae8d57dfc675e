/*
 * Owns a parsed program's toolpath and maps each program line to the segments it produced. The
 * line index holds, per line, the last segment existing after that line, so a line's own segments
 * follow from comparing its entry with the one before. lineHasSegments() and SegmentRange both
 * rest on that rule.
 */
#include "program/GCodeModel.h"

#include "core/Format.h"

#include <QDebug>

#include <limits>

GCodeModel::GCodeModel()
    : QObject(nullptr)
    , m_geometry(new GCodeGeometry())
{
}

GCodeModel::~GCodeModel()
{
    delete m_geometry;
}

// Checking for the same pointer first keeps the geometry from being deleted while it is still the
// current one.
void GCodeModel::setGeometry(GCodeGeometry *geometry)
{
    if (geometry == m_geometry)
        return;
    GCodeGeometry *old = m_geometry;
    m_geometry = geometry;
    delete old;
}

int GCodeModel::lineEndSegment(int line) const
{
    if (line < 0 || line >= m_lineIndex.count())
        return -1;
    return m_lineIndex[line];
}

bool GCodeModel::lineHasSegments(int line) const
{
    if (line < 0 || line >= m_lineIndex.count() || m_lineIndex[line] == -1)
        return false;
    return line == 0 || m_lineIndex[line] != m_lineIndex[line - 1];
}

SubprogramLookup GCodeModel::findSubprogram(int number) const
{
    for (const SubprogramEntry &entry : m_subprograms) {
        if (entry.number == number)
            return {entry.number, entry.line, entry.endLine, true};
    }
    return {};
}

qint64 GCodeModel::memUsage() const
{
    return (m_geometry ? m_geometry->memUsage() : 0) + 20 + 4 * qint64(m_lineIndex.capacity());
}

void GCodeModel::dumpInfo() const
{
    qDebug() << "[gcode_model]"
             << "GCodeModel" << this << ":";
    if (m_geometry)
        m_geometry->dumpInfo();
    qDebug() << "[gcode_model]"
             << "memUsage" << formatByteSize(int(qMin<qint64>(memUsage(), std::numeric_limits<int>::max())));
}

void GCodeModel::moveAllToThread(QThread *thread)
{
    moveToThread(thread);
    if (m_geometry)
        m_geometry->moveAllToThread(thread);
}

SegmentRange::SegmentRange(const GCodeModel &model, int line)
{
    const auto &index = model.lineIndex();
    if (line < 0 || line >= index.count() || index[line] == -1)
        return;
    if (line == 0) {
        last = index[0];
        valid = true;
        return;
    }
    if (index[line] == index[line - 1])
        return;
    first = index[line - 1] + 1;
    last = index[line];
    valid = true;
}
