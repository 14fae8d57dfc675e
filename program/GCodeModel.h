#pragma once

#include "program/GCodeGeometry.h"
#include "program/SequentialStorage.h"
#include "program/SubprogramsProcessor.h"

#include <QObject>

class QThread;

// A subprogram found by number.
struct SubprogramLookup
{
    qint32 number = 0;
    qint32 firstLine = 0;
    qint32 endLine = 0;
    bool found = false;
};

// A parsed program: its toolpath geometry, the index from program line to the
// segments the line produced, and the table of its subprograms. The 3D view,
// the start-from-line preamble, the subprogram binder, the radius correction
// and the height map read it.
class GCodeModel : public QObject
{
    Q_OBJECT
public:
    GCodeModel();
    ~GCodeModel() override;

    GCodeGeometry *geometry() { return m_geometry; }
    const GCodeGeometry *geometry() const { return m_geometry; }
    // Takes the geometry and deletes the previous one (nothing for the same one).
    void setGeometry(GCodeGeometry *geometry);

    void setLineIndex(sequential_storage<qint32> &&index) { m_lineIndex = std::move(index); }
    void setSubprograms(sequential_storage<SubprogramEntry> &&table) { m_subprograms = std::move(table); }
    const sequential_storage<qint32> &lineIndex() const { return m_lineIndex; }
    const sequential_storage<SubprogramEntry> &subprograms() const { return m_subprograms; }

    // The last segment that existed once the line was processed; -1 when
    // none did, and for a line out of range.
    int lineEndSegment(int line) const;
    // The line produced at least one segment.
    bool lineHasSegments(int line) const;
    // The first subprogram with the number.
    SubprogramLookup findSubprogram(int number) const;

    qint64 memUsage() const;
    void dumpInfo() const;

    // Moves the model, its geometry and their event objects to the thread:
    // a model built in a worker thread is handed to the GUI thread this way.
    void moveAllToThread(QThread *thread);

private:
    GCodeGeometry *m_geometry;
    sequential_storage<qint32> m_lineIndex{4194304};
    sequential_storage<SubprogramEntry> m_subprograms{1398101};
};

// The segments of one program line: first .. last, valid when the line
// produced any.
struct SegmentRange
{
    SegmentRange(const GCodeModel &model, int line);

    int first = 0;
    int last = 0;
    bool valid = false;
};
