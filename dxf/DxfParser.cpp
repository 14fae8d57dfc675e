#include "dxf/DxfParser.h"

#include "dxf/DxfEntities.h"

#include <QIODevice>
#include <QTextStream>

std::unique_ptr<DxfElement> DxfElementFactory::create(const QString &name, double tolerance)
{
    if (name == QLatin1String("LINE"))
        return std::make_unique<DxfLine>();
    if (name == QLatin1String("CIRCLE"))
        return std::make_unique<DxfCircle>(DxfElement::Circle, tolerance);
    if (name == QLatin1String("ARC"))
        return std::make_unique<DxfCircle>(DxfElement::Arc, tolerance);
    if (name == QLatin1String("ELLIPSE"))
        return std::make_unique<DxfEllipse>(tolerance);
    if (name == QLatin1String("LWPOLYLINE"))
        return std::make_unique<DxfPolyline>(tolerance, DxfPolyline::Lightweight);
    if (name == QLatin1String("POLYLINE"))
        return std::make_unique<DxfPolyline>(tolerance, DxfPolyline::Heavy);
    if (name == QLatin1String("SPLINE"))
        return std::make_unique<DxfSpline>(tolerance);
    return nullptr;
}

int DxfLeftOut::total() const
{
    int count = inserts + dimensions + polygonMeshes + polyfaceMeshes + paperSpace;
    for (const auto &kind : kinds)
        count += kind.second;
    return count;
}

namespace {

bool isDimension(const QString &name)
{
    return name == QLatin1String("DIMENSION") || name == QLatin1String("ARC_DIMENSION")
        || name == QLatin1String("LARGE_RADIAL_DIMENSION");
}

// Records that are no entity of their own: the parts of the entity before
// them, the frame of a block, and a viewport, a window onto the model that
// draws nothing of its own.
bool isNoEntity(const QString &name)
{
    static const QStringList names{QStringLiteral("VERTEX"), QStringLiteral("SEQEND"), QStringLiteral("ATTRIB"),
                                   QStringLiteral("BLOCK"), QStringLiteral("ENDBLK"), QStringLiteral("VIEWPORT")};
    return names.contains(name);
}

} // namespace

bool DxfParser::isBinary(QIODevice *device)
{
    static const QByteArray sentinel("AutoCAD Binary DXF\r\n\x1a", 21);
    return device && device->peek(sentinel.size()) == sentinel;
}

DxfElementList DxfParser::parse(QIODevice *device, double tolerance)
{
    m_elements.clear();
    m_current.reset();
    m_currentName.clear();
    m_inBlock = false;
    m_paperSpace = false;
    m_currentLine = 0;
    m_groups = DxfGroups();
    m_takesVertices = false;
    m_inVertex = false;
    m_segmentsLeft = dxf::maxDrawingSegments;
    m_tolerance = dxf::usableTolerance(tolerance);
    m_scale = 1;
    m_line = 0;
    m_section.clear();
    m_sectionNamePending = false;
    m_variable.clear();
    m_leftOut = DxfLeftOut();
    m_sawSection = false;
    m_sawEnd = false;
    m_problem.clear();
    if (!device)
        return {};
    QTextStream stream(device);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        m_line += 1;
        const int code = stream.readLine().trimmed().toInt(nullptr, 10);
        // A code the file ends after has no value: the file was cut there,
        // which the missing end marker tells. Handled, the empty value would
        // speak of the drawing instead (a unit code of nothing).
        if (stream.atEnd())
            break;
        const QString value = stream.readLine().simplified();
        const bool more = handle(code, value);
        m_line += 1;
        if (!more)
            break;
    }
    // An entity the file ends in the middle of is not cut.
    m_current.reset();
    return std::move(m_elements);
}

void DxfParser::finishCurrent()
{
    if (m_currentName.isEmpty()) {
        // No entity of the drawing.
    } else if (m_paperSpace) {
        // Not the model: a sheet's frame, its notes, its title block (in
        // ENTITIES for the sheet shown last, in its layout's block for the
        // others).
        ++m_leftOut.paperSpace;
    } else if (m_inBlock) {
        // A block's entities are its definition, drawn only where an INSERT
        // places it.
    } else if (m_current) {
        m_current->setSegmentLimit(m_segmentsLeft);
        m_current->read(m_groups);
        const auto *polyline = qobject_cast<const DxfPolyline *>(m_current.get());
        if (m_current->needsTooManySegments()) {
            m_problem = dxf::tooManySegments(m_tolerance);
        } else if (!m_current->problem().isEmpty()) {
            const QString handle = m_groups.values.value(5);
            const QString entity = handle.isEmpty()
                ? tr("the %1 at line %2 of the file").arg(m_currentName).arg(m_currentLine)
                : tr("the %1 with handle %2").arg(m_currentName, handle.left(20));
            m_problem = tr("%1 cannot be cut as drawn: %2").arg(entity, m_current->problem());
        } else if (polyline && polyline->mesh() == DxfPolyline::PolygonMesh) {
            ++m_leftOut.polygonMeshes;
        } else if (polyline && polyline->mesh() == DxfPolyline::PolyfaceMesh) {
            ++m_leftOut.polyfaceMeshes;
        } else {
            m_current->scale(m_scale);
            m_segmentsLeft -= m_current->lines().size();
            m_elements.push_back(std::move(m_current));
        }
    } else {
        leaveOut();
    }
    m_current.reset();
    m_currentName.clear();
    m_inBlock = false;
    m_paperSpace = false;
    m_groups = DxfGroups();
    m_takesVertices = false;
    m_inVertex = false;
}

void DxfParser::leaveOut()
{
    if (m_currentName == QLatin1String("INSERT")) {
        ++m_leftOut.inserts;
        return;
    }
    if (isDimension(m_currentName)) {
        ++m_leftOut.dimensions;
        return;
    }
    const QString name = m_currentName.left(40);
    for (auto &kind : m_leftOut.kinds) {
        if (kind.first == name) {
            ++kind.second;
            return;
        }
    }
    m_leftOut.kinds.append(qMakePair(name, 1));
}

void DxfParser::startEntity(const QString &name)
{
    // Table records, objects and classes are no entities of the drawing.
    const bool inBlock = m_section == QLatin1String("BLOCKS");
    if (!(inBlock || m_section.isEmpty() || m_section == QLatin1String("ENTITIES")) || isNoEntity(name))
        return;
    m_currentName = name;
    m_currentLine = m_line;
    m_inBlock = inBlock;
    if (inBlock)
        return;
    // Curves are flattened in the drawing's own units, to the tolerance in
    // millimetres.
    m_current = DxfElementFactory::create(name, m_tolerance / m_scale);
    const auto *polyline = qobject_cast<const DxfPolyline *>(m_current.get());
    m_takesVertices = polyline && polyline->takesVertices();
}

void DxfParser::readUnits(const QString &value)
{
    bool ok = false;
    const int code = value.toInt(&ok, 10);
    switch (ok ? code : -1) {
    case 0: // no units given: the numbers are taken as millimetres
    case 4: // millimetres
        m_scale = 1;
        return;
    case 1: // inches
        m_scale = 25.4;
        return;
    case 2: // feet
        m_scale = 304.8;
        return;
    case 5: // centimetres
        m_scale = 10;
        return;
    case 6: // metres
        m_scale = 1000;
        return;
    default:
        if (value.isEmpty()) {
            m_problem = tr("the drawing's unit (header variable $INSUNITS) has no value: the file is damaged");
            return;
        }
        m_problem = tr("the drawing's unit (header variable $INSUNITS, code %1) is not one that is converted; "
                       "save the drawing in millimetres, centimetres, metres, inches or feet, or without units")
                        .arg(value.left(20));
    }
}

bool DxfParser::handle(int code, const QString &value)
{
    if (code == 999)
        return true;
    if (code == 0 && m_takesVertices) {
        if (value == QLatin1String("VERTEX")) {
            m_groups.pairs.append(qMakePair(0, value));
            m_inVertex = true;
            return true;
        }
        // SEQEND ends the polyline; anything else ends it too (a file that
        // left out the SEQEND) and is handled below.
        finishCurrent();
        if (value == QLatin1String("SEQEND"))
            return m_problem.isEmpty();
    }
    if (code == 0 || code == 9) {
        finishCurrent();
        if (!m_problem.isEmpty())
            return false;
        m_variable = code == 9 ? value : QString();
        if (code == 0 && value == QLatin1String("EOF")) {
            m_sawEnd = true;
            return false;
        }
        if (code == 0 && value == QLatin1String("SECTION")) {
            m_sawSection = true;
            m_sectionNamePending = true;
            m_section.clear();
            return true;
        }
        if (code == 0 && value == QLatin1String("ENDSEC")) {
            m_section.clear();
            return true;
        }
        m_sectionNamePending = false;
        if (code == 0)
            startEntity(value);
        return true;
    }
    if (m_sectionNamePending && code == 2) {
        m_section = value;
        m_sectionNamePending = false;
        return true;
    }
    if (m_variable == QLatin1String("$INSUNITS") && code == 70) {
        readUnits(value);
        return m_problem.isEmpty();
    }
    // Group 67 of the entity's own (not of a vertex): its space.
    if (code == 67 && !m_inVertex && !m_currentName.isEmpty()) {
        bool ok = false;
        m_paperSpace = value.toInt(&ok, 10) != 0 && ok;
    }
    if (!m_current)
        return true;
    if (!m_inVertex)
        m_groups.values.insert(code, value);
    m_groups.pairs.append(qMakePair(code, value));
    return true;
}
