/*
 * Turns an ASCII DXF drawing into a G-code program, or refuses it with a cause the operator can
 * act on. A conversion checks the settings first, then the file, then what was parsed and last
 * what the generator wrote, and the later stages rely on the earlier ones having passed. Causes
 * travel as thrown QStrings without a file name until FileConverter::convert adds it. Skipped
 * entities alone do not stop a conversion: their description is kept and given to a handler once
 * the program exists.
 */
#include "dxf/FileConverter.h"

#include "dxf/DxfEntities.h"
#include "dxf/GcodeGenerator.h"
#include "program/ProgramHelpers.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>

#include <cmath>

namespace dxf {

namespace {

// The free functions below belong to no QObject class, so they look their texts up in
// FileConverter's translation context through this helper.
QString tr(const char *text)
{
    return QCoreApplication::translate("dxf::FileConverter", text);
}

// "1 block insert (INSERT), 2 TEXT entities and 3 paper-space entities";
// empty for none.
QString leftOutText(const DxfLeftOut &leftOut)
{
    QStringList parts;
    // Adds nothing for a count of 0, so kinds that do not occur leave no gap in the list.
    const auto count = [&parts](int n, const QString &one, const QString &many) {
        if (n == 1)
            parts << one;
        else if (n > 1)
            parts << many.arg(n);
    };
    count(leftOut.inserts, tr("1 block insert (INSERT)"), tr("%1 block inserts (INSERT)"));
    count(leftOut.dimensions, tr("1 dimension (DIMENSION)"), tr("%1 dimensions (DIMENSION)"));
    count(leftOut.polygonMeshes, tr("1 polygon mesh (POLYLINE)"), tr("%1 polygon meshes (POLYLINE)"));
    count(leftOut.polyfaceMeshes, tr("1 polyface mesh (POLYLINE)"), tr("%1 polyface meshes (POLYLINE)"));
    for (const auto &kind : leftOut.kinds) {
        // Both values go into one arg call, which replaces them in a single pass: a "%1" inside an
        // entity name stays as it is. That overload takes only strings, hence the number is
        // converted first.
        parts << (kind.second == 1 ? tr("1 %1 entity").arg(kind.first)
                                   : tr("%1 %2 entities").arg(QString::number(kind.second), kind.first));
    }
    count(leftOut.paperSpace, tr("1 paper-space entity"), tr("%1 paper-space entities"));
    // Returns an empty text for no parts and the part itself for one; takeLast below needs a list
    // that is not empty.
    if (parts.size() < 2)
        return parts.join(QString());
    // The last part is set apart for the "and": parts A, B and C become "A, B and C", while A and
    // B become "A and B".
    const QString last = parts.takeLast();
    return tr("%1 and %2").arg(parts.join(tr(", ")), last);
}

// Why the settings give no valid program whatever the drawing holds. The
// causes name what the operator chooses or sets: the task's head and the
// options of its settings page.
QString settingsProblem(const GcodeToolSettings *settings)
{
    // Tested first, because the checks below read through the pointer.
    if (!settings)
        return tr("there are no conversion settings (a drawing is opened through a task)");
    // Kind 0 is the only one createTanBladeGcodeTool makes a tool for; past this check the
    // generator has one.
    if (settings->toolKind() != 0)
        return tr("there is no tool of kind %1").arg(settings->toolKind());
    if (settings->bladeAxis().isEmpty())
        return tr("there is no blade axis letter (the task names no executive node)");
    if (settings->zByAxis() && settings->zAxis().isEmpty())
        return tr("there is no letter of the axis that lifts the blade");
    // Without a command the program would move with the blade in the work
    // wherever it should lift it.
    if (!settings->zByAxis() && settings->raiseCommand().trimmed().isEmpty())
        return tr("the blade cannot be lifted: the task's head has no raise command (the deactivation "
                  "binding of its pneumatic driver); choose a head with one, or set it in the head's settings");
    if (!settings->zByAxis() && settings->lowerCommand().trimmed().isEmpty())
        return tr("the blade cannot be lowered: the task's head has no lower command (the activation "
                  "binding of its pneumatic driver); choose a head with one, or set it in the head's settings");
    if (settings->turnRate() <= 0)
        return tr("there is no turning feed for the blade: choose a head with a rotary axis for the blade "
                  "for the task (its rate is then taken from the head's work profile), or set the task's "
                  "\"Tool rotation rate\"");
    if (settings->cutFeedRate() <= 0)
        return tr("there is no cutting feed for the blade: set the task's \"Feed rate\", or the XY feed rate "
                  "of its head's work profile");
    // Asked only for a Z axis, since a blade lowered by command gets no diving feed word. The
    // comparison is negated so that a rate that is not a number is refused too.
    if (settings->zByAxis() && !(settings->divingRate() > 0 && std::isfinite(settings->divingRate())))
        return tr("there is no diving feed for the blade: set the task's \"Diving rate\"");
    return QString();
}

// Why what was read is no drawing to cut.
QString drawingProblem(const DxfParser &parser, const DxfElementList &elements, bool empty)
{
    // The parser's own finding comes first, as it is more exact than the general causes below.
    if (!parser.problem().isEmpty())
        return parser.problem();
    if (empty)
        return tr("the file is empty");
    // Neither a section nor an end marker means some other kind of file; a section without the end
    // marker is reported below as cut off.
    if (!parser.sawSection() && !parser.sawEnd())
        return tr("the file is not a DXF drawing");
    if (!parser.sawEnd())
        return tr("the drawing is cut off: the file ends before its end marker (EOF)");
    // Something to cut: an element that reaches a cut's length away from
    // where it starts (the blade leaves shorter moves out).
    for (const auto &element : elements) {
        const QVector<QLineF> &lines = element->lines();
        if (lines.isEmpty())
            continue;
        const QPointF start = lines.first().p1();
        for (const QLineF &line : lines) {
            // Measured from the element's start, not span by span: ends 0.0003 and then 0.0006 mm
            // away count as a cut at the second. The negated comparison also lets a length that is
            // not a number through, so that the generator reports the bad coordinate instead of
            // this function saying there is nothing to cut.
            if (!(QLineF(start, line.p2()).length() < shortestSpan))
                return QString();
        }
    }
    const QString nothing = tr("the drawing holds nothing to cut (no LINE, ARC, CIRCLE, ELLIPSE, LWPOLYLINE, "
                               "POLYLINE or SPLINE with a length)");
    const DxfLeftOut &leftOut = parser.leftOut();
    if (leftOut.isEmpty())
        return nothing;
    return (leftOut.total() == 1
                ? tr("%1 beside its %2, which is not cut; to cut what is left out, redraw it as lines, arcs, "
                     "circles, ellipses, polylines or splines in the model space of the CAD program (explode "
                     "blocks, dimensions and text)")
                : tr("%1 beside its %2, which are not cut; to cut what is left out, redraw it as lines, arcs, "
                     "circles, ellipses, polylines or splines in the model space of the CAD program (explode "
                     "blocks, dimensions and text)"))
        .arg(nothing, leftOutText(leftOut));
}

} // namespace

DxfToGcode::DxfToGcode(QIODevice *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
}

DxfToGcode::~DxfToGcode() = default;

// Only reads: unlike convert, it throws no cause for a drawing that cannot be cut. Without
// settings a tolerance of 0 is handed to usableTolerance.
void DxfToGcode::readElements(const GcodeToolSettings *settings)
{
    DxfParser parser;
    m_elements = parser.parse(m_device, usableTolerance(settings ? settings->arcTolerance() : 0));
    m_leftOut = leftOutText(parser.leftOut());
}

QString DxfToGcode::convert(const GcodeToolSettings *settings, const QString &name)
{
    // Must precede the parsing, which reads the tolerance through the settings pointer.
    const QString problem = settingsProblem(settings);
    if (!problem.isEmpty())
        throw problem;
    if (DxfParser::isBinary(m_device))
        throw tr("binary DXF files are not read; save the drawing as ASCII DXF");
    // Asked before parsing, because reading moves the device to its end and a full file would then
    // look empty too.
    const bool empty = !m_device || m_device->atEnd();
    DxfParser parser;
    m_elements = parser.parse(m_device, usableTolerance(settings->arcTolerance()));
    m_leftOut = leftOutText(parser.leftOut());
    const QString drawing = drawingProblem(parser, m_elements, empty);
    if (!drawing.isEmpty()) {
        // A refused drawing leaves no elements behind for elements() to hand out.
        m_elements.clear();
        throw drawing;
    }
    GcodeGenerator generator(settings);
    // The generator consumes the elements, so elements() is empty after a successful conversion.
    QString text = generator.generate(m_elements, name);
    // Feeds and coordinates are judged while they are written, so this can be asked only after
    // generate; the finished text is then dropped.
    if (!generator.problem().isEmpty())
        throw generator.problem();
    return text;
}

FileConverter::FileConverter(QIODevice *device, LeftOutHandler leftOut)
    : m_device(device)
    , m_leftOut(std::move(leftOut))
{
}

bool FileConverter::canConvert(const QString &fileName)
{
    return isDxfFile(fileName);
}

QString FileConverter::convert(const GcodeToolSettings *settings, const QString &name)
{
    return convert(m_device, settings, name);
}

QString FileConverter::convert(QIODevice *device, const GcodeToolSettings *settings, const QString &header)
{
    // Only a file device has a name to report; for another device, such as a buffer, the messages
    // carry an empty name.
    const auto *file = qobject_cast<QFileDevice *>(device);
    const QString name = file ? QFileInfo(file->fileName()).fileName() : QString();
    QString program;
    QString leftOut;
    try {
        DxfToGcode converter(device);
        program = converter.convert(settings, header);
        leftOut = converter.leftOut();
    } catch (const QString &cause) {
        // Only QString causes are caught and reworded; exceptions of other types pass through
        // unchanged.
        throw tr("Can't convert the drawing %1: %2").arg(name, cause);
    }
    // Reached only when the conversion succeeded. An empty handler must be skipped, as calling an
    // empty std::function throws.
    if (!leftOut.isEmpty() && m_leftOut) {
        m_leftOut(tr("The drawing %1 is converted without its %2: only the LINE, ARC, CIRCLE, ELLIPSE, LWPOLYLINE, "
                     "POLYLINE and SPLINE entities of the model are cut. To cut what is left out, redraw it as "
                     "lines, arcs, circles, ellipses, polylines or splines in the model space of the CAD program "
                     "(explode blocks, dimensions and text).")
                      .arg(name, leftOut));
    }
    return program;
}

FileConverterFactory fileConverterFactory(LeftOutHandler leftOut)
{
    // The handler is captured by value, so the factory may outlive the caller's copy. These
    // converters hold no device: it comes with the convert overload that takes one.
    return [leftOut]() { return std::make_unique<FileConverter>(nullptr, leftOut); };
}

} // namespace dxf
