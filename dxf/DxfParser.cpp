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
        return std::make_unique<DxfPolyline>();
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
    m_vertexCounter = 0;
    if (!device)
        return {};
    QTextStream stream(device);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        const int code = stream.readLine().trimmed().toInt(nullptr, 10);
        const QString value = stream.readLine().simplified();
        handle(code, value, tolerance);
    }
    // An entity the file ends in the middle of is not cut.
    m_current.reset();
    return std::move(m_elements);
}

void DxfParser::finishCurrent()
{
    if (m_current) {
        m_current->read(m_groups);
        m_elements.push_back(std::move(m_current));
    }
    m_groups = DxfGroups();
    m_vertexCounter = 0;
}

void DxfParser::handle(int code, const QString &value, double tolerance)
{
    if (code == 999)
        return;
    if (code == 0 || code == 9) {
        finishCurrent();
        m_current = DxfElementFactory::create(value, tolerance);
        return;
    }
    if (!m_current)
        return;
    const DxfElement::Kind kind = m_current->kind();
    if (kind == DxfElement::Polyline || kind == DxfElement::Spline) {
        const int countCode = kind == DxfElement::Polyline ? 90 : 73;
        if (code == countCode) {
            m_vertexCounter = 0;
        } else if (code == 10 || code == 20) {
            while (m_groups.vertices.size() <= m_vertexCounter)
                m_groups.vertices.append(QPointF(-1, -1));
            QPointF &v = m_groups.vertices[m_vertexCounter];
            if (code == 10) {
                v.setX(value.toDouble());
            } else {
                v.setY(value.toDouble());
                ++m_vertexCounter;
            }
            return;
        }
    }
    m_groups.values.insert(code, value);
}
