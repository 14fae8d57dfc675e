#pragma once

#include "dxf/DxfElement.h"

#include <QObject>

#include <memory>
#include <vector>

class QIODevice;

using DxfElementList = std::vector<std::unique_ptr<DxfElement>>;

// Makes the element for an entity name ("LINE", "CIRCLE", "ARC", "ELLIPSE",
// "LWPOLYLINE", "SPLINE", compared case-sensitively); null for any other.
class DxfElementFactory : public QObject
{
    Q_OBJECT
public:
    static std::unique_ptr<DxfElement> create(const QString &name, double tolerance);
};

// Reads the group code / value pairs of an ASCII drawing and collects the
// entities that are cut, in file order. Everything else (sections, tables,
// header variables, other entities with their groups) is skipped. An entity
// ends at the next group 0 or 9; one cut off by the end of the file is
// dropped. A code line that is no number counts as group 0. Nothing is
// reported: a file that is no drawing gives no elements.
class DxfParser : public QObject
{
    Q_OBJECT
public:
    DxfElementList parse(QIODevice *device, double tolerance);

    // Whether the device holds a binary drawing (read: peeked, not consumed).
    static bool isBinary(QIODevice *device);

private:
    void handle(int code, const QString &value, double tolerance);
    void finishCurrent();

    DxfElementList m_elements;
    std::unique_ptr<DxfElement> m_current;
    DxfGroups m_groups;
    int m_vertexCounter = 0;
};
