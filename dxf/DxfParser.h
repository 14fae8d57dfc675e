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
//
// The entities of the BLOCKS section are definitions, not geometry: they are
// not read. Block references ("INSERT") and dimensions ("DIMENSION", and the
// newer "ARC_DIMENSION" and "LARGE_RADIAL_DIMENSION"), which place such
// definitions in the drawing, are not cut either; the parser counts them
// (leftOutInserts(), leftOutDimensions()) so that the operator can be told.
// Everything else (tables, header variables but the drawing's units, other
// entities with their groups) is skipped.
//
// The drawing's units (header variable $INSUNITS) are read: a drawing in
// inches, feet, centimetres or metres is scaled to millimetres, and its
// curves are flattened to the tolerance in millimetres; a unitless drawing
// (0) and one in millimetres (4) stay as they are. Any other unit code is
// refused (problem() names it): the program would be cut at a scale nobody
// chose. The header comes before the entities in a drawing.
//
// An entity ends at the next group 0 or 9, a POLYLINE at its SEQEND (its
// VERTEX entities are its own); one cut off by the end of the file is
// dropped. A code line that is no number counts as group 0. Reading stops at
// the first entity that cannot be cut as drawn (problem() names it by its
// type and handle, or its line in the file, and says what is wrong with it),
// and at the first element that would take the drawing past its total of
// segments. Whether the file was a whole drawing is left to the caller: see
// sawSection() and sawEnd().
class DxfParser : public QObject
{
    Q_OBJECT
public:
    DxfElementList parse(QIODevice *device, double tolerance);

    // Whether the last parse met a SECTION, and the end marker.
    bool sawSection() const { return m_sawSection; }
    bool sawEnd() const { return m_sawEnd; }
    // Why the drawing read last cannot be cut whole; empty when it can.
    QString problem() const { return m_problem; }
    // The block references and dimensions of the drawing read last, which
    // are not cut.
    int leftOutInserts() const { return m_leftOutInserts; }
    int leftOutDimensions() const { return m_leftOutDimensions; }
    // Millimetres per unit of the drawing read last.
    double unitScale() const { return m_scale; }

    // Whether the device holds a binary drawing (read: peeked, not consumed).
    static bool isBinary(QIODevice *device);

private:
    // False once reading must stop.
    bool handle(int code, const QString &value);
    void finishCurrent();
    void startEntity(const QString &name);
    void readUnits(const QString &value);

    DxfElementList m_elements;
    std::unique_ptr<DxfElement> m_current;
    QString m_currentName;
    qint64 m_currentLine = 0;
    DxfGroups m_groups;
    // The current element takes VERTEX entities (a POLYLINE), and one of
    // them is being read.
    bool m_takesVertices = false;
    bool m_inVertex = false;
    qint64 m_segmentsLeft = 0;
    // The tolerance in millimetres as the conversion gives it.
    double m_tolerance = 0;
    double m_scale = 1;
    // The line of the file the pair being handled starts on (from 1).
    qint64 m_line = 0;
    // The section the pairs belong to ("ENTITIES", "BLOCKS", ...); empty
    // outside one. A SECTION's name is its next group 2.
    QString m_section;
    bool m_sectionNamePending = false;
    // The header variable whose value groups follow.
    QString m_variable;
    int m_leftOutInserts = 0;
    int m_leftOutDimensions = 0;
    bool m_sawSection = false;
    bool m_sawEnd = false;
    QString m_problem;
};
