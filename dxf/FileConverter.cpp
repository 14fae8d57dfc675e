#include "dxf/FileConverter.h"

#include "dxf/DxfEntities.h"
#include "dxf/GcodeGenerator.h"
#include "program/ProgramHelpers.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>

namespace dxf {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("dxf::FileConverter", text);
}

// Why the settings give no valid program whatever the drawing holds.
QString settingsProblem(const GcodeToolSettings *settings)
{
    if (!settings)
        return tr("there are no conversion settings (a drawing is opened through a task)");
    if (settings->toolKind() != 0)
        return tr("there is no tool of kind %1").arg(settings->toolKind());
    if (settings->bladeAxis().isEmpty())
        return tr("there is no blade axis letter (the task names no executive node)");
    if (settings->zByAxis() && settings->zAxis().isEmpty())
        return tr("there is no letter of the axis that lifts the blade");
    return QString();
}

} // namespace

DxfToGcode::DxfToGcode(QIODevice *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
}

DxfToGcode::~DxfToGcode() = default;

void DxfToGcode::readElements(const GcodeToolSettings *settings)
{
    DxfParser parser;
    m_elements = parser.parse(m_device, usableTolerance(settings ? settings->arcTolerance() : 0));
}

QString DxfToGcode::convert(const GcodeToolSettings *settings, const QString &name)
{
    const QString problem = settingsProblem(settings);
    if (!problem.isEmpty())
        throw problem;
    if (DxfParser::isBinary(m_device))
        throw tr("binary DXF files are not read; save the drawing as ASCII DXF");
    readElements(settings);
    GcodeGenerator generator(settings);
    QString text = generator.generate(m_elements, name);
    if (!generator.problem().isEmpty())
        throw generator.problem();
    return text;
}

FileConverter::FileConverter(QIODevice *device)
    : m_device(device)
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
    try {
        DxfToGcode converter(device);
        return converter.convert(settings, header);
    } catch (const QString &cause) {
        const auto *file = qobject_cast<QFileDevice *>(device);
        throw tr("Can't convert the drawing %1: %2").arg(file ? QFileInfo(file->fileName()).fileName() : QString(), cause);
    }
}

FileConverterFactory fileConverterFactory()
{
    return []() { return std::make_unique<FileConverter>(); };
}

} // namespace dxf
