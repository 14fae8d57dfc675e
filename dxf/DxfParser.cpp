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

bool DxfParser::isBinary(QIODevice *device)
{
    static const QByteArray sentinel("AutoCAD Binary DXF\r\n\x1a", 21);
    return device && device->peek(sentinel.size()) == sentinel;
}

DxfElementList DxfParser::parse(QIODevice *device, double tolerance)
{
    m_elements.clear();
    m_current.reset();
    m_groups = DxfGroups();
    m_takesVertices = false;
    m_inVertex = false;
    m_segmentsLeft = dxf::maxDrawingSegments;
    m_sawSection = false;
    m_sawEnd = false;
    m_problem.clear();
    if (!device)
        return {};
    QTextStream stream(device);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        const int code = stream.readLine().trimmed().toInt(nullptr, 10);
        const QString value = stream.readLine().simplified();
        if (!handle(code, value, tolerance))
            break;
    }
    // An entity the file ends in the middle of is not cut.
    m_current.reset();
    return std::move(m_elements);
}

void DxfParser::finishCurrent(double tolerance)
{
    if (m_current) {
        m_current->setSegmentLimit(m_segmentsLeft);
        m_current->read(m_groups);
        if (!m_current->problem().isEmpty()) {
            m_problem = dxf::tooManySegments(dxf::usableTolerance(tolerance));
        } else {
            m_segmentsLeft -= m_current->lines().size();
            m_elements.push_back(std::move(m_current));
        }
        m_current.reset();
    }
    m_groups = DxfGroups();
    m_takesVertices = false;
    m_inVertex = false;
}

bool DxfParser::handle(int code, const QString &value, double tolerance)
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
        finishCurrent(tolerance);
        if (value == QLatin1String("SEQEND"))
            return m_problem.isEmpty();
    }
    if (code == 0 || code == 9) {
        finishCurrent(tolerance);
        if (!m_problem.isEmpty())
            return false;
        if (code == 0 && value == QLatin1String("EOF")) {
            m_sawEnd = true;
            return false;
        }
        if (code == 0 && value == QLatin1String("SECTION"))
            m_sawSection = true;
        m_current = DxfElementFactory::create(value, tolerance);
        const auto *polyline = qobject_cast<const DxfPolyline *>(m_current.get());
        m_takesVertices = polyline && polyline->takesVertices();
        return true;
    }
    if (!m_current)
        return true;
    if (!m_inVertex)
        m_groups.values.insert(code, value);
    m_groups.pairs.append(qMakePair(code, value));
    return true;
}
