#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace dxf {

// The G-code generator's settings for one drawing: made by the task that
// opens the drawing, read only by the converter.
struct DxfOptions
{
    QString rotaryAxisName;
    QString activationCommand;
    QString deactivationCommand;
    QString verticalAxisName;
    bool stepper = false;
    QString rotationDirection = QStringLiteral("clockwise");
    double feedRate = -1.0;
    double turnRate = -1.0;
    double activationAngle = 0.0;
    double workpieceSurfaceZ = 0.0;
    double cutDepth = 0.0;
    double divingRate = 0.0;
    double safeZ = 0.0;
    double arcTolerance = 0.0;
};

// Turns a drawing into the text of a G-code program. The program data asks
// for one converter per read of a drawing file.
class IFileConverter
{
public:
    virtual ~IFileConverter() = default;
    // The whole program, the header first, read from the device. Options may
    // be null when nobody supplied them. Throws the error text (a QString)
    // when the drawing cannot be converted; the load then fails with it.
    virtual QString convert(QIODevice *device, const DxfOptions *options, const QString &header) = 0;
};

using FileConverterFactory = std::function<std::unique_ptr<IFileConverter>()>;

// The converter of a program that has no DXF import: every drawing is
// refused with a message, so that its bytes are never streamed as G-code.
class UnavailableFileConverter : public IFileConverter
{
public:
    QString convert(QIODevice *device, const DxfOptions *options, const QString &header) override;
};

} // namespace dxf
