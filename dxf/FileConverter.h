#pragma once

#include "dxf/DxfParser.h"
#include "program/DxfConverter.h"

#include <QObject>

#include <functional>

class QIODevice;

namespace dxf {

// Reads a drawing from a device and writes its G-code program. Lives for one
// conversion; runs on the caller's thread.
class DxfToGcode : public QObject
{
    Q_OBJECT
public:
    explicit DxfToGcode(QIODevice *device, QObject *parent = nullptr);
    ~DxfToGcode() override;

    // Reads the elements with the settings' tolerance, replacing those read
    // before.
    void readElements(const GcodeToolSettings *settings);
    // The program; throws the cause (a QString, without the file name) when
    // the drawing gives no valid program (see FileConverter::convert).
    QString convert(const GcodeToolSettings *settings, const QString &name);

    const DxfElementList &elements() const { return m_elements; }

    // What the last conversion left out of the drawing and the operator
    // should know ("1 block insert (INSERT), 2 TEXT entities and 1
    // paper-space entity"); empty when it cut everything drawn.
    QString leftOut() const { return m_leftOut; }

private:
    QIODevice *m_device;
    DxfElementList m_elements;
    QString m_leftOut;
};

// Told, after a drawing was converted, what the program leaves out of it
// (a whole sentence naming the file); not called when nothing is left out.
using LeftOutHandler = std::function<void(const QString &text)>;

// The converter the program loader hands a drawing file to: an ASCII DXF
// drawing becomes a complete G-code program for the tangential blade.
class FileConverter : public QObject, public IFileConverter
{
    Q_OBJECT
public:
    // The device is the loader's, opened for reading; not owned.
    explicit FileConverter(QIODevice *device = nullptr, LeftOutHandler leftOut = {});

    // A file name the loader converts: the suffix ".dxf" in any letter case.
    static bool canConvert(const QString &fileName);

    // The program under the title `name` ("Converted from part.dxf"). Throws
    // "Can't convert the drawing <file>: <cause>" (a QString) when the
    // drawing gives no valid program. From the settings: no blade axis
    // letter (a task without an executive node), a head lifted by commands
    // without a raise or a lower command, a feed not above 0 (each cause
    // names what to choose or set). From the file: empty, no DXF drawing,
    // cut off before its end marker, binary, nothing to cut, more segments
    // than a drawing may have, an entity that cannot be cut as drawn (named
    // with what is wrong with it), units that are not converted. From the
    // program: a coordinate that is not a finite number. A drawing that
    // holds nothing to cut but what is not cut says what that is. A drawing
    // converted without some of its entities (block inserts, dimensions,
    // paper-space entities, kinds that are not cut) tells the handler which
    // and how many.
    QString convert(const GcodeToolSettings *settings, const QString &name);
    QString convert(QIODevice *device, const GcodeToolSettings *settings, const QString &header) override;

private:
    QIODevice *m_device;
    LeftOutHandler m_leftOut;
};

// A new converter for each drawing the program data reads, each telling
// the handler what it leaves out.
FileConverterFactory fileConverterFactory(LeftOutHandler leftOut = {});

} // namespace dxf
