#pragma once

#include "dxf/DxfElement.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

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

// What a drawing holds that is not cut, counted so that the operator can be
// told: nothing of the drawing is left out without a word.
struct DxfLeftOut
{
    // Block references ("INSERT").
    int inserts = 0;
    // "DIMENSION", and the newer "ARC_DIMENSION" and "LARGE_RADIAL_DIMENSION".
    int dimensions = 0;
    // POLYLINEs that are surfaces (flags 16 and 64), not outlines.
    int polygonMeshes = 0;
    int polyfaceMeshes = 0;
    // Entities of a paper-space layout (group 67 = 1), whatever their kind.
    int paperSpace = 0;
    // The other kinds that are not cut ("TEXT", "HATCH", "POINT", ...), by
    // name in the order the drawing first holds them, with their counts.
    QVector<QPair<QString, int>> kinds;

    int total() const;
    bool isEmpty() const { return total() == 0; }
};

// Reads the group code / value pairs of an ASCII drawing and collects the
// entities that are cut, in file order, up to the end marker (0 EOF).
//
// Only the model is cut: its lines and curves (the kinds the factory makes)
// in the ENTITIES section, or outside any section in a file without them.
// The entities of the BLOCKS section are definitions, not geometry: they are
// not read. Block references and dimensions, which place such definitions in
// the drawing, are not cut either, nor are the entities of a paper-space
// layout (group 67 = 1, in ENTITIES or in a layout's block), POLYLINE meshes
// and every other kind (text, hatches, points, 2D solids, surfaces, ...):
// each is counted in leftOut(). The parts of another entity (VERTEX, ATTRIB,
// SEQEND), the frame of a block (BLOCK, ENDBLK) and viewports (VIEWPORT, a
// window onto the model, which draws nothing of its own) are not counted.
// Everything else (tables, objects, header variables but the drawing's
// units) is skipped.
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
    // What the drawing read last holds that is not cut.
    const DxfLeftOut &leftOut() const { return m_leftOut; }
    // Millimetres per unit of the drawing read last.
    double unitScale() const { return m_scale; }

    // Whether the device holds a binary drawing (read: peeked, not consumed).
    static bool isBinary(QIODevice *device);

private:
    // False once reading must stop.
    bool handle(int code, const QString &value);
    void finishCurrent();
    void startEntity(const QString &name);
    // Counts the finished entity, which is not cut.
    void leaveOut();
    void readUnits(const QString &value);

    DxfElementList m_elements;
    // The element of the entity being read, when it is one that is cut.
    std::unique_ptr<DxfElement> m_current;
    // The entity being read, whatever its kind; empty when the pairs belong
    // to none that is cut or counted (a table record, an object, a part of
    // another entity).
    QString m_currentName;
    // It is a block's: a definition.
    bool m_inBlock = false;
    // Its group 67 puts it in paper space.
    bool m_paperSpace = false;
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
    DxfLeftOut m_leftOut;
    bool m_sawSection = false;
    bool m_sawEnd = false;
    QString m_problem;
};
