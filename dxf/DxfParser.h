#pragma once

#include "dxf/DxfElement.h"

#include <QObject>

#include <memory>
#include <vector>

class QIODevice;

using DxfElementList = std::vector<std::unique_ptr<DxfElement>>;

// Makes the element for an entity name ("LINE", "CIRCLE", "ARC", "ELLIPSE",
// "LWPOLYLINE", "POLYLINE", "SPLINE", compared case-sensitively); null for
// any other.
class DxfElementFactory : public QObject
{
    Q_OBJECT
public:
    static std::unique_ptr<DxfElement> create(const QString &name, double tolerance);
};

// Reads the group code / value pairs of an ASCII drawing and collects the
// entities that are cut, in file order, up to the end marker (0 EOF).
// Everything else (sections, tables, header variables, other entities with
// their groups) is skipped. An entity ends at the next group 0 or 9, a
// POLYLINE at its SEQEND (its VERTEX entities are its own); one cut off by
// the end of the file is dropped. A code line that is no number counts as
// group 0. Reading stops at the first element that would take the drawing
// past its total of segments (problem() says so). Whether the file was a
// whole drawing is left to the caller: see sawSection() and sawEnd().
class DxfParser : public QObject
{
    Q_OBJECT
public:
    DxfElementList parse(QIODevice *device, double tolerance);

    // Whether the last parse met a SECTION, and the end marker.
    bool sawSection() const { return m_sawSection; }
    bool sawEnd() const { return m_sawEnd; }
    // Why the drawing read last cannot be cut whole (too many segments);
    // empty when it can.
    QString problem() const { return m_problem; }

    // Whether the device holds a binary drawing (read: peeked, not consumed).
    static bool isBinary(QIODevice *device);

private:
    // False once reading must stop.
    bool handle(int code, const QString &value, double tolerance);
    void finishCurrent(double tolerance);

    DxfElementList m_elements;
    std::unique_ptr<DxfElement> m_current;
    DxfGroups m_groups;
    // The current element takes VERTEX entities (a POLYLINE), and one of
    // them is being read.
    bool m_takesVertices = false;
    bool m_inVertex = false;
    qint64 m_segmentsLeft = 0;
    bool m_sawSection = false;
    bool m_sawEnd = false;
    QString m_problem;
};
